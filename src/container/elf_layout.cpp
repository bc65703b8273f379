// ELF header and section table reading and writing.
#include "container/elf_layout.h"

#include <cstring>

#include "container/format.h"

namespace kesto::container::elf {

bool looksLikeElf(std::span<const uint8_t> file) {
    return file.size() >= 4 && std::memcmp(file.data(), "\x7f" "ELF", 4) == 0;
}

uint32_t sectionHeaderSize(bool is64) { return is64 ? 64 : 40; }

// Compares by subtraction so that a huge size cannot wrap the sum. With offset 100, total 200 and
// size 2^64 - 50 the sum would wrap to 50 and pass, while size <= 100 refuses it.
static bool fits(uint64_t offset, uint64_t size, uint64_t total) { return offset <= total && size <= total - offset; }

// Checks each part of the file before the next read depends on it. The caller must not use h after
// a false return, as it may be partly filled.
bool parseHeader(std::span<const uint8_t> file, Header& h, std::string& error) {
    const uint8_t* p = file.data();
    if (file.size() < 52) return error = "ELF header is truncated", false;
    if (p[4] != 1 && p[4] != 2) return error = "ELF class " + std::to_string(p[4]) + " is unknown", false;
    if (p[5] != 1) return error = "only little-endian ELF files are supported", false;
    h.is64 = p[4] == 2;
    // 52 bytes cover the ELF32 header and the class byte; the ELF64 fields read below reach up to
    // byte 64.
    if (h.is64 && file.size() < 64) return error = "ELF header is truncated", false;
    uint32_t shnum, shstrndx;
    if (h.is64) {
        h.shoff = readU64(p + 0x28);
        h.shentsize = readU16(p + 0x3A);
        shnum = readU16(p + 0x3C);
        shstrndx = readU16(p + 0x3E);
    } else {
        h.shoff = readU32(p + 0x20);
        h.shentsize = readU16(p + 0x2E);
        shnum = readU16(p + 0x30);
        shstrndx = readU16(p + 0x32);
    }
    if (h.shoff == 0) return error = "ELF file has no section header table", false;
    // Larger entries are accepted, because the table is walked in steps of shentsize and only the
    // known fields are read.
    if (h.shentsize < sectionHeaderSize(h.is64))
        return error = "ELF section header size " + std::to_string(h.shentsize) + " is too small", false;
    // Makes entry 0 readable for the escapes below, and keeps file.size() - h.shoff from going
    // negative.
    if (!fits(h.shoff, h.shentsize, file.size())) return error = "ELF section header table lies outside the file", false;
    h.shnum = shnum;
    h.shstrndx = shstrndx;
    h.extendedCount = shnum == 0;
    h.extendedStrndx = shstrndx == 0xffff;
    if (h.extendedCount || h.extendedStrndx) {
        SectionHeader first = readSection(file, h, 0);
        // A count beyond 32 bits is held at the maximum. Plain truncation would turn 0x100000001
        // into 1, which could pass the table check.
        if (h.extendedCount) h.shnum = first.size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(first.size);
        if (h.extendedStrndx) h.shstrndx = first.link;
    }
    // With 400 bytes from shoff on and 64-byte entries, 6 entries fit and a count of 7 is refused.
    if (h.shnum > (file.size() - h.shoff) / h.shentsize)
        return error = "ELF section header table (" + std::to_string(h.shnum) + " entries) runs past the end of the file",
               false;
    // This also refuses a table whose final count is 0.
    if (h.shstrndx >= h.shnum) return error = "ELF section-name table index is out of range", false;
    SectionHeader names = readSection(file, h, h.shstrndx);
    std::span<const uint8_t> data;
    // A NOBITS section occupies no file bytes, so its offset and size cannot be used to find
    // names.
    if (names.type == kShtNobits || !sectionData(file, names, data))
        return error = "ELF section-name table lies outside the file", false;
    return true;
}

namespace {
// Where each section-header field lies in the two ELF classes: the 4-byte
// words keep their size, the address-sized fields widen to 8 bytes in ELF64.
struct WordField {
    // Pointers to members let readSection and writeSection share one offset table, so the two
    // cannot drift apart.
    uint32_t SectionHeader::*field;
    uint32_t at32, at64;
};
struct AddressField {
    uint64_t SectionHeader::*field;
    uint32_t at32, at64;
};
constexpr WordField kWordFields[] = {
    {&SectionHeader::name, 0, 0},
    {&SectionHeader::type, 4, 4},
    {&SectionHeader::link, 24, 40},
    {&SectionHeader::info, 28, 44},
};
constexpr AddressField kAddressFields[] = {
    {&SectionHeader::flags, 8, 8},   {&SectionHeader::addr, 12, 16},      {&SectionHeader::offset, 16, 24},
    {&SectionHeader::size, 20, 32},  {&SectionHeader::addralign, 32, 48}, {&SectionHeader::entsize, 36, 56},
};
}  // namespace

// Does no bounds check: i must be below h.shnum of a header that parseHeader accepted. Only
// parseHeader itself calls it earlier, once the entry is known to lie inside the file.
SectionHeader readSection(std::span<const uint8_t> file, const Header& h, uint32_t i) {
    const uint8_t* p = file.data() + h.shoff + static_cast<uint64_t>(i) * h.shentsize;
    SectionHeader s;
    for (const WordField& f : kWordFields) s.*f.field = readU32(p + (h.is64 ? f.at64 : f.at32));
    for (const AddressField& f : kAddressFields) s.*f.field = h.is64 ? readU64(p + f.at64) : readU32(p + f.at32);
    return s;
}

// Fills the 40 or 64 standard bytes and leaves any extra bytes of a longer entry alone. For ELF32
// the wide fields are cut to 32 bits, so the caller must make sure they fit.
void writeSection(uint8_t* p, bool is64, const SectionHeader& s) {
    for (const WordField& f : kWordFields) writeU32(p + (is64 ? f.at64 : f.at32), s.*f.field);
    for (const AddressField& f : kAddressFields) {
        if (is64)
            writeU64(p + f.at64, s.*f.field);
        else
            writeU32(p + f.at32, static_cast<uint32_t>(s.*f.field));
    }
}

// Looks only at offset and size, so callers rule out NOBITS themselves. On false, out is left
// unchanged.
bool sectionData(std::span<const uint8_t> file, const SectionHeader& s, std::span<const uint8_t>& out) {
    if (!fits(s.offset, s.size, file.size())) return false;
    out = file.subspan(s.offset, s.size);
    return true;
}

std::string_view sectionName(std::span<const uint8_t> file, const Header& h, uint32_t nameOffset) {
    std::span<const uint8_t> names;
    sectionData(file, readSection(file, h, h.shstrndx), names);  // checked by parseHeader
    return nameInTable(names, nameOffset);
}

std::string_view nameInTable(std::span<const uint8_t> names, uint32_t nameOffset) {
    if (nameOffset >= names.size()) return {};
    const char* start = reinterpret_cast<const char*>(names.data()) + nameOffset;
    const void* nul = std::memchr(start, 0, names.size() - nameOffset);
    if (!nul) return {};
    return std::string_view(start, static_cast<const char*>(nul) - start);
}

// The 64-bit result holds every 32-bit index and still leaves -1 free for not found.
int64_t findSection(std::span<const uint8_t> file, const Header& h, std::string_view name) {
    for (uint32_t i = 0; i < h.shnum; ++i)
        if (sectionName(file, h, readSection(file, h, i).name) == name) return i;
    return -1;
}

}  // namespace kesto::container::elf
