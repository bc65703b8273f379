// Locating the `.kesprg` section in PE and ELF files.
#include "container/executable.h"

#include <cstring>

#include "container/elf_layout.h"
#include "container/format.h"

namespace kesto::container {

namespace {

constexpr uint32_t kPeSectionHeaderSize = 40;
constexpr uint32_t kCoffHeaderSize = 20;

// Needs at least 0x40 bytes, which looksLikePe checks before calling it.
uint32_t peHeaderOffset(std::span<const uint8_t> file) { return readU32(file.data() + 0x3c); }

bool fail(std::string& error, const std::string& what) {
    error = what;
    return false;
}

}  // namespace

std::string_view fileKindName(FileKind kind) {
    switch (kind) {
        case FileKind::Raw: return "raw container";
        case FileKind::Pe32: return "PE32 executable";
        case FileKind::Pe32Plus: return "PE32+ executable";
        case FileKind::Elf32: return "ELF32 executable";
        case FileKind::Elf64: return "ELF64 executable";
    }
    // Reached only for a value outside the enumeration.
    return "?";
}

bool looksLikePe(std::span<const uint8_t> file) {
    if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') return false;
    // Held in 64 bits so that pe + 4 cannot wrap: an offset of 0xfffffffe would otherwise give 2
    // and pass the size test.
    uint64_t pe = peHeaderOffset(file);
    return pe + 4 <= file.size() && std::memcmp(file.data() + pe, "PE\0\0", 4) == 0;
}

bool looksLikeElf(std::span<const uint8_t> file) { return elf::looksLikeElf(file); }

// Walks from the signature to the COFF header, the optional header and the section table. Each
// position follows from the one before, so each is checked against the file size before it is
// read. The first section with the right name decides the result.
bool findPeProgramSection(std::span<const uint8_t> file, ProgramSection& out, std::string& error) {
    if (!looksLikePe(file)) return fail(error, "not a PE executable");
    uint64_t coff = peHeaderOffset(file) + 4;
    if (coff + kCoffHeaderSize > file.size()) return fail(error, "PE file header is truncated");
    uint32_t sections = readU16(file.data() + coff + 2);
    uint32_t optionalSize = readU16(file.data() + coff + 16);
    uint64_t optional = coff + kCoffHeaderSize;
    // At least 2 bytes are needed for the magic read next.
    if (optionalSize < 2 || optional + optionalSize > file.size())
        return fail(error, "PE optional header is missing or truncated");
    uint16_t magic = readU16(file.data() + optional);
    if (magic != 0x10b && magic != 0x20b) return fail(error, "PE optional header magic is unknown");
    // The table follows the optional header directly, so its start depends on the size stored in
    // the file and not on the PE32 or PE32+ kind.
    uint64_t table = optional + optionalSize;
    if (table + static_cast<uint64_t>(sections) * kPeSectionHeaderSize > file.size())
        return fail(error, "PE section table runs past the end of the file");
    for (uint32_t i = 0; i < sections; ++i) {
        const uint8_t* s = file.data() + table + i * kPeSectionHeaderSize;
        // The ninth byte stays 0 and ends a name that fills all 8 bytes.
        char name[9] = {};
        std::memcpy(name, s, 8);
        if (kProgramSectionName != name) continue;
        // Virtual size 1000 with raw size 1024 gives a container of 1000 bytes; virtual size 5000
        // with raw size 1024 gives 1024.
        uint32_t virtualSize = readU32(s + 8);
        uint32_t rawSize = readU32(s + 16);
        uint32_t rawPointer = readU32(s + 20);
        // The whole raw size must lie in the file, even when the container uses less of it.
        if (static_cast<uint64_t>(rawPointer) + rawSize > file.size())
            return fail(error, "section .kesprg runs past the end of the file");
        out.kind = magic == 0x20b ? FileKind::Pe32Plus : FileKind::Pe32;
        out.offset = rawPointer;
        // The container is the first virtual-size bytes; the rest is padding
        // to the file alignment. A virtual size of 0 leaves only the raw size.
        out.size = virtualSize == 0 || virtualSize > rawSize ? rawSize : virtualSize;
        return true;
    }
    return fail(error, "executable has no .kesprg section");
}

bool findElfProgramSection(std::span<const uint8_t> file, ProgramSection& out, std::string& error) {
    if (!elf::looksLikeElf(file)) return fail(error, "not an ELF file");
    elf::Header h;
    if (!elf::parseHeader(file, h, error)) return false;
    int64_t i = elf::findSection(file, h, kProgramSectionName);
    if (i < 0) return fail(error, "executable has no .kesprg section");
    elf::SectionHeader s = elf::readSection(file, h, static_cast<uint32_t>(i));
    std::span<const uint8_t> data;
    // Tested apart from the bounds, because sectionData ignores the type and would accept a NOBITS
    // section whose numbers happen to fit.
    if (s.type == elf::kShtNobits) return fail(error, "section .kesprg has no data in the file");
    if (!elf::sectionData(file, s, data)) return fail(error, "section .kesprg runs past the end of the file");
    out.kind = h.is64 ? FileKind::Elf64 : FileKind::Elf32;
    out.offset = s.offset;
    out.size = s.size;
    return true;
}

// Once a signature matches, that format's answer is final: a PE or ELF file without a usable
// section is an error and is not retried as raw. A file that starts with MZ but lacks the PE
// signature does end up as raw, and so does an empty one, with size 0.
bool findProgramSection(std::span<const uint8_t> file, ProgramSection& out, std::string& error) {
    if (looksLikePe(file)) return findPeProgramSection(file, out, error);
    if (looksLikeElf(file)) return findElfProgramSection(file, out, error);
    out = {FileKind::Raw, 0, file.size()};
    return true;
}

}  // namespace kesto::container
