// The embedder: makes a stand-alone program from a copy of the kesto-runtime
// ELF file and a container. The container is appended as a non-allocated
// section `.kesprg`, followed by the extended section-name table and a new
// section header table, and the locator in .data is filled with the
// section's file offset and size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kesto::container {

// What surrounds the container in the executable made from a run-time: the
// run-time with its headers and locator filled in, padded to where the
// container starts, and what follows the container. An executable is head,
// container, tail; the container itself is never held here, so that one in
// a file can be copied through a piece at a time.
struct EmbedFrame {
    std::vector<uint8_t> head;
    std::vector<uint8_t> tail;
};
bool frameContainer(std::span<const uint8_t> runtimeElf, uint64_t containerSize, EmbedFrame& frame,
                    std::string& error);
// The same for the Windows run-time, a PE32 image (pe_embed.cpp).
bool frameContainerPe(std::span<const uint8_t> runtimePe, uint64_t containerSize, EmbedFrame& frame,
                      std::string& error);

// The whole executable in memory.
bool embedContainer(std::span<const uint8_t> runtimeElf, std::span<const uint8_t> container,
                    std::vector<uint8_t>& out, std::string& error);
bool embedContainerPe(std::span<const uint8_t> runtimePe, std::span<const uint8_t> container,
                      std::vector<uint8_t>& out, std::string& error);

// The container goes through the file in pieces of this size.
inline constexpr std::size_t kEmbedPiece = std::size_t(2) << 20;

// Reads runtimePath, embeds container (as PE or ELF, after what the run-time
// is) and writes an executable outPath, whole or not at all. released, when
// given, is called after each piece of the container is written: a mapped
// container lets go of the pages read so far.
bool embedContainerFile(const std::string& runtimePath, std::span<const uint8_t> container,
                        const std::string& outPath, std::string& error, const std::function<void()>& released = {});

}  // namespace kesto::container
