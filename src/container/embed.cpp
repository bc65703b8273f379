// Appending a container to a copy of the run-time as section `.kesprg`:
//   [original file][pad][container][old names + "\0.kesprg\0"][pad][headers+1]
// The old section-name table stays where it was but is no longer referenced.
#include "container/embed.h"

#include <algorithm>
#include <cstring>

#include "container/elf_layout.h"
#include "container/executable.h"
#include "container/format.h"
#include "container/locator.h"
#include "container/program_file.h"
#include "host/atomic_file.h"

namespace kesto::container {

namespace {

bool fail(std::string& error, const std::string& what) {
    error = what;
    return false;
}

void padTo(std::vector<uint8_t>& out, std::size_t alignment) {
    while (out.size() % alignment) out.push_back(0);
}

// File offset of the one locator record inside .data.
bool findLocator(std::span<const uint8_t> file, const elf::Header& h, uint64_t& at, std::string& error) {
    int64_t data = elf::findSection(file, h, ".data");
    if (data < 0) return fail(error, "run-time has no .data section");
    elf::SectionHeader s = elf::readSection(file, h, static_cast<uint32_t>(data));
    std::span<const uint8_t> bytes;
    if (s.type == elf::kShtNobits || !elf::sectionData(file, s, bytes))
        return fail(error, "run-time .data section lies outside the file");
    uint8_t pattern[kLocatorSize + kLocatorSignatureSize];
    locatorPattern(pattern);
    int found = 0;
    for (std::size_t i = 0; i + sizeof pattern <= bytes.size(); ++i) {
        const uint8_t* p = bytes.data() + i;
        if (std::memcmp(p, pattern, 8) == 0 && std::memcmp(p + kLocatorSize, pattern + kLocatorSize, kLocatorSignatureSize) == 0) {
            at = s.offset + i;
            ++found;
        }
    }
    if (found == 0) return fail(error, "run-time has no container locator in .data");
    if (found > 1) return fail(error, "run-time has more than one container locator");
    return true;
}

void setHeaderWords(std::vector<uint8_t>& out, const elf::Header& h, uint64_t shoff, uint32_t shnum) {
    if (h.is64) {
        writeU64(&out[0x28], shoff);
        if (!h.extendedCount) writeU16(&out[0x3C], static_cast<uint16_t>(shnum));
    } else {
        writeU32(&out[0x20], static_cast<uint32_t>(shoff));
        if (!h.extendedCount) writeU16(&out[0x30], static_cast<uint16_t>(shnum));
    }
}

}  // namespace

bool embedContainer(std::span<const uint8_t> runtime, std::span<const uint8_t> container, std::vector<uint8_t>& out,
                    std::string& error) {
    if (!elf::looksLikeElf(runtime)) return fail(error, "run-time is not an ELF file");
    elf::Header h;
    if (!elf::parseHeader(runtime, h, error)) return false;
    if (elf::findSection(runtime, h, kProgramSectionName) >= 0) return fail(error, "run-time already carries a program");
    if (!h.extendedCount && h.shnum + 1 >= 0xff00) return fail(error, "run-time has too many sections");
    uint64_t locator = 0;
    if (!findLocator(runtime, h, locator, error)) return false;

    out.assign(runtime.begin(), runtime.end());
    padTo(out, 16);
    uint64_t containerOffset = out.size();
    out.insert(out.end(), container.begin(), container.end());

    elf::SectionHeader names = elf::readSection(runtime, h, h.shstrndx);
    std::span<const uint8_t> oldNames;
    elf::sectionData(runtime, names, oldNames);  // checked by parseHeader
    uint64_t namesOffset = out.size();
    out.insert(out.end(), oldNames.begin(), oldNames.end());
    // A NUL first: a section whose name offset pointed just past the old
    // table must not come to be called ".kesprg".
    out.push_back(0);
    uint32_t nameAt = static_cast<uint32_t>(oldNames.size() + 1);
    out.insert(out.end(), kProgramSectionName.begin(), kProgramSectionName.end());
    out.push_back(0);

    padTo(out, 8);
    uint64_t shoff = out.size();
    auto table = runtime.subspan(h.shoff, static_cast<std::size_t>(h.shnum) * h.shentsize);
    out.insert(out.end(), table.begin(), table.end());
    out.resize(out.size() + h.shentsize, 0);
    if (!h.is64 && out.size() > UINT32_MAX) return fail(error, "program is too large for an ELF32 run-time");
    if (containerOffset > UINT32_MAX || container.size() > UINT32_MAX)
        return fail(error, "program does not fit the 32-bit locator");

    names.offset = namesOffset;
    names.size = oldNames.size() + 1 + kProgramSectionName.size() + 1;
    elf::writeSection(&out[shoff + static_cast<uint64_t>(h.shstrndx) * h.shentsize], h.is64, names);
    elf::SectionHeader program;
    program.name = nameAt;
    program.type = elf::kShtProgbits;
    program.offset = containerOffset;
    program.size = container.size();
    program.addralign = 1;
    elf::writeSection(&out[shoff + static_cast<uint64_t>(h.shnum) * h.shentsize], h.is64, program);
    if (h.extendedCount) {  // the count lives in section 0's size field
        elf::SectionHeader zero = elf::readSection(runtime, h, 0);
        zero.size = h.shnum + 1;
        elf::writeSection(&out[shoff], h.is64, zero);
    }
    setHeaderWords(out, h, shoff, h.shnum + 1);

    // A damaged name table (a name running off its end, an offset past it)
    // could let an old section take the new name; only the new one may.
    elf::Header check;
    if (!elf::parseHeader(out, check, error) || elf::findSection(out, check, kProgramSectionName) != h.shnum)
        return fail(error, "run-time has a malformed section-name table");

    writeU32(&out[locator + 8], static_cast<uint32_t>(containerOffset));
    writeU32(&out[locator + 12], static_cast<uint32_t>(container.size()));
    return true;
}

bool embedContainerFile(const std::string& runtimePath, std::span<const uint8_t> container, const std::string& outPath,
                        std::string& error) {
    std::vector<uint8_t> runtime;
    if (!readWholeFile(runtimePath, runtime, error)) return false;
    std::vector<uint8_t> program;
    const bool made = looksLikePe(runtime) ? embedContainerPe(runtime, container, program, error)
                                           : embedContainer(runtime, container, program, error);
    if (!made) return fail(error, runtimePath + ": " + error);
    return host::writeFileAtomically(outPath, program, error, 0777);
}

}  // namespace kesto::container
