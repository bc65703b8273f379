// The embedder: makes a stand-alone program from a copy of the kesto-runtime
// ELF file and a container. The container is appended as a non-allocated
// section `.kesprg`, followed by the extended section-name table and a new
// section header table, and the locator in .data is filled with the
// section's file offset and size.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kesto::container {

bool embedContainer(std::span<const uint8_t> runtimeElf, std::span<const uint8_t> container,
                    std::vector<uint8_t>& out, std::string& error);
// The same for the Windows run-time, a PE32 image (pe_embed.cpp).
bool embedContainerPe(std::span<const uint8_t> runtimePe, std::span<const uint8_t> container,
                      std::vector<uint8_t>& out, std::string& error);

// Reads runtimePath, embeds container (as PE or ELF, after what the run-time
// is) and writes an executable outPath.
bool embedContainerFile(const std::string& runtimePath, std::span<const uint8_t> container,
                        const std::string& outPath, std::string& error);

}  // namespace kesto::container
