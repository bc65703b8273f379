// The container locator of kesto-runtime: a 16-byte record in initialised
// data, "KES" + five zero bytes, then u32 address and u32 size, which the
// embedder fills in a copy of the executable. On ELF the address is the file
// offset of the `.kesprg` data; the run-time reads it through /proc/self/exe.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kesto::container {

inline constexpr uint32_t kLocatorSize = 16;
// Follows the locator record so that the embedder can tell the real locator
// from a chance "KES" + zeros elsewhere in .data.
inline constexpr uint32_t kLocatorSignatureSize = 16;
// The full 32-byte pattern the embedder looks for; address and size are the
// bytes at 8..15 and are ignored when matching.
void locatorPattern(uint8_t out[kLocatorSize + kLocatorSignatureSize]);

struct LocatorValue {
    uint32_t address = 0;
    uint32_t size = 0;
};
// What the locator of this process currently holds.
LocatorValue ownLocator();

// Reads this process's container: size bytes at the recorded file offset of
// /proc/self/exe, or, when no container starts there (the file was stripped
// after embedding, which moves the section), the `.kesprg` section of that
// size that the section table names. False with a one-line error when
// nothing is embedded or the bytes cannot be read. The bytes are not
// validated here.
bool readOwnContainer(std::vector<uint8_t>& out, std::string& error);

}  // namespace kesto::container
