// Appending a container to a copy of the Windows run-time as one more
// section `.kesprg`: initialised, readable, discardable data after the last
// section, its virtual size the container size, its raw data padded to the
// file alignment. The image size grows to cover it, and the locator in the
// run-time's data gets the section's relative virtual address and size.
#include <algorithm>
#include <cstring>

#include "container/embed.h"
#include "container/executable.h"
#include "container/format.h"
#include "container/locator.h"

namespace kesto::container {
namespace {

constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kProgramSectionFlags = 0x00000040u   // initialised data
                                        | 0x02000000u   // discardable
                                        | 0x40000000u;  // readable

bool fail(std::string& error, const std::string& what) {
    error = what;
    return false;
}

uint64_t alignUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

struct PeLayout {
    uint32_t coff = 0;      // file offset of the COFF header
    uint32_t optional = 0;  // of the optional header
    uint32_t sections = 0;  // of the section table
    uint16_t count = 0;
    uint32_t sectionAlignment = 0, fileAlignment = 0, headersSize = 0;
};

bool readLayout(std::span<const uint8_t> file, PeLayout& pe, std::string& error) {
    if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') return fail(error, "run-time is not a PE file");
    const uint32_t signature = readU32(&file[0x3C]);
    if (uint64_t(signature) + 24 > file.size() || std::memcmp(&file[signature], "PE\0\0", 4) != 0)
        return fail(error, "run-time has no PE signature");
    pe.coff = signature + 4;
    pe.count = readU16(&file[pe.coff + 2]);
    const uint16_t optionalSize = readU16(&file[pe.coff + 16]);
    pe.optional = pe.coff + 20;
    pe.sections = pe.optional + optionalSize;
    if (optionalSize < 96 || uint64_t(pe.sections) + uint64_t(pe.count) * kSectionHeaderSize > file.size())
        return fail(error, "run-time has a truncated PE header");
    if (readU16(&file[pe.optional]) != 0x10B) return fail(error, "run-time is not a 32-bit PE image");
    pe.sectionAlignment = readU32(&file[pe.optional + 32]);
    pe.fileAlignment = readU32(&file[pe.optional + 36]);
    pe.headersSize = readU32(&file[pe.optional + 60]);
    if (pe.sectionAlignment == 0 || pe.fileAlignment == 0 || pe.headersSize > file.size())
        return fail(error, "run-time has a malformed PE optional header");
    return true;
}

// File offset of the one locator record.
bool findLocator(std::span<const uint8_t> file, uint64_t& at, std::string& error) {
    uint8_t pattern[kLocatorSize + kLocatorSignatureSize];
    locatorPattern(pattern);
    int found = 0;
    for (std::size_t i = 0; i + sizeof pattern <= file.size(); ++i) {
        const uint8_t* p = file.data() + i;
        if (std::memcmp(p, pattern, 8) == 0 &&
            std::memcmp(p + kLocatorSize, pattern + kLocatorSize, kLocatorSignatureSize) == 0) {
            at = i;
            ++found;
        }
    }
    if (found == 0) return fail(error, "run-time has no container locator");
    if (found > 1) return fail(error, "run-time has more than one container locator");
    return true;
}

}  // namespace

bool frameContainerPe(std::span<const uint8_t> runtime, uint64_t containerSize, EmbedFrame& frame,
                      std::string& error) {
    PeLayout pe;
    if (!readLayout(runtime, pe, error)) return false;
    uint64_t virtualEnd = 0;
    for (uint32_t k = 0; k < pe.count; ++k) {
        const uint8_t* s = &runtime[pe.sections + k * kSectionHeaderSize];
        if (std::memcmp(s, kProgramSectionName.data(), kProgramSectionName.size()) == 0 && s[7] == 0)
            return fail(error, "run-time already carries a program");
        const uint64_t end = uint64_t(readU32(s + 12)) + std::max(readU32(s + 8), readU32(s + 16));
        virtualEnd = std::max(virtualEnd, end);
    }
    const uint64_t header = pe.sections + uint64_t(pe.count) * kSectionHeaderSize;
    if (header + kSectionHeaderSize > pe.headersSize)
        return fail(error, "run-time has no room for another section header");
    for (uint64_t i = header; i < header + kSectionHeaderSize; ++i)
        if (runtime[i] != 0) return fail(error, "run-time has data where the new section header goes");
    uint64_t locator = 0;
    if (!findLocator(runtime, locator, error)) return false;

    const uint64_t address = alignUp(virtualEnd, pe.sectionAlignment);
    const uint64_t rawOffset = alignUp(runtime.size(), pe.fileAlignment);
    const uint64_t rawSize = alignUp(containerSize, pe.fileAlignment);
    const uint64_t imageSize = alignUp(address + containerSize, pe.sectionAlignment);
    if (containerSize == 0 || imageSize > UINT32_MAX || rawOffset + rawSize > UINT32_MAX)
        return fail(error, "program does not fit a 32-bit PE image");

    std::vector<uint8_t>& out = frame.head;
    out.assign(runtime.begin(), runtime.end());
    out.resize(rawOffset, 0);
    frame.tail.assign(rawSize - containerSize, 0);  // the raw data padded to the file alignment

    uint8_t* s = &out[header];
    std::memcpy(s, kProgramSectionName.data(), kProgramSectionName.size());
    writeU32(s + 8, uint32_t(containerSize));
    writeU32(s + 12, uint32_t(address));
    writeU32(s + 16, uint32_t(rawSize));
    writeU32(s + 20, uint32_t(rawOffset));
    writeU32(s + 36, kProgramSectionFlags);
    writeU16(&out[pe.coff + 2], uint16_t(pe.count + 1));
    const uint32_t initialised = readU32(&out[pe.optional + 8]);
    writeU32(&out[pe.optional + 8], uint32_t(initialised + rawSize));
    writeU32(&out[pe.optional + 56], uint32_t(imageSize));
    writeU32(&out[pe.optional + 64], 0);  // no checksum: the loader checks none for programs

    writeU32(&out[locator + 8], uint32_t(address));
    writeU32(&out[locator + 12], uint32_t(containerSize));
    return true;
}

}  // namespace kesto::container
