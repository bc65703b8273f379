// ELF header and section table reading and writing.
#include "container/elf_layout.h"

#include <cstring>

#include "container/format.h"

namespace kesto::container::elf {

bool looksLikeElf(std::span<const uint8_t> file) {
    return file.size() >= 4 && std::memcmp(file.data(), "\x7f" "ELF", 4) == 0;
}

uint32_t sectionHeaderSize(bool is64) { return is64 ? 64 : 40; }

static bool fits(uint64_t offset, uint64_t size, uint64_t total) { return offset <= total && size <= total - offset; }

bool parseHeader(std::span<const uint8_t> file, Header& h, std::string& error) {
    const uint8_t* p = file.data();
    if (file.size() < 52) return error = "ELF header is truncated", false;
    if (p[4] != 1 && p[4] != 2) return error = "ELF class " + std::to_string(p[4]) + " is unknown", false;
    if (p[5] != 1) return error = "only little-endian ELF files are supported", false;
    h.is64 = p[4] == 2;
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
    if (h.shentsize < sectionHeaderSize(h.is64))
        return error = "ELF section header size " + std::to_string(h.shentsize) + " is too small", false;
    if (!fits(h.shoff, h.shentsize, file.size())) return error = "ELF section header table lies outside the file", false;
    h.shnum = shnum;
    h.shstrndx = shstrndx;
    h.extendedCount = shnum == 0;
    h.extendedStrndx = shstrndx == 0xffff;
    if (h.extendedCount || h.extendedStrndx) {
        SectionHeader first = readSection(file, h, 0);
        if (h.extendedCount) h.shnum = first.size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(first.size);
        if (h.extendedStrndx) h.shstrndx = first.link;
    }
    if (h.shnum > (file.size() - h.shoff) / h.shentsize)
        return error = "ELF section header table (" + std::to_string(h.shnum) + " entries) runs past the end of the file",
               false;
    if (h.shstrndx >= h.shnum) return error = "ELF section-name table index is out of range", false;
    SectionHeader names = readSection(file, h, h.shstrndx);
    std::span<const uint8_t> data;
    if (names.type == kShtNobits || !sectionData(file, names, data))
        return error = "ELF section-name table lies outside the file", false;
    return true;
}

SectionHeader readSection(std::span<const uint8_t> file, const Header& h, uint32_t i) {
    const uint8_t* p = file.data() + h.shoff + static_cast<uint64_t>(i) * h.shentsize;
    SectionHeader s;
    s.name = readU32(p);
    s.type = readU32(p + 4);
    if (h.is64) {
        s.flags = readU64(p + 8);
        s.addr = readU64(p + 16);
        s.offset = readU64(p + 24);
        s.size = readU64(p + 32);
        s.link = readU32(p + 40);
        s.info = readU32(p + 44);
        s.addralign = readU64(p + 48);
        s.entsize = readU64(p + 56);
    } else {
        s.flags = readU32(p + 8);
        s.addr = readU32(p + 12);
        s.offset = readU32(p + 16);
        s.size = readU32(p + 20);
        s.link = readU32(p + 24);
        s.info = readU32(p + 28);
        s.addralign = readU32(p + 32);
        s.entsize = readU32(p + 36);
    }
    return s;
}

void writeSection(uint8_t* p, bool is64, const SectionHeader& s) {
    writeU32(p, s.name);
    writeU32(p + 4, s.type);
    if (is64) {
        writeU64(p + 8, s.flags);
        writeU64(p + 16, s.addr);
        writeU64(p + 24, s.offset);
        writeU64(p + 32, s.size);
        writeU32(p + 40, s.link);
        writeU32(p + 44, s.info);
        writeU64(p + 48, s.addralign);
        writeU64(p + 56, s.entsize);
    } else {
        writeU32(p + 8, static_cast<uint32_t>(s.flags));
        writeU32(p + 12, static_cast<uint32_t>(s.addr));
        writeU32(p + 16, static_cast<uint32_t>(s.offset));
        writeU32(p + 20, static_cast<uint32_t>(s.size));
        writeU32(p + 24, s.link);
        writeU32(p + 28, s.info);
        writeU32(p + 32, static_cast<uint32_t>(s.addralign));
        writeU32(p + 36, static_cast<uint32_t>(s.entsize));
    }
}

bool sectionData(std::span<const uint8_t> file, const SectionHeader& s, std::span<const uint8_t>& out) {
    if (!fits(s.offset, s.size, file.size())) return false;
    out = file.subspan(s.offset, s.size);
    return true;
}

std::string_view sectionName(std::span<const uint8_t> file, const Header& h, uint32_t nameOffset) {
    std::span<const uint8_t> names;
    sectionData(file, readSection(file, h, h.shstrndx), names);  // checked by parseHeader
    if (nameOffset >= names.size()) return {};
    const char* start = reinterpret_cast<const char*>(names.data()) + nameOffset;
    const void* nul = std::memchr(start, 0, names.size() - nameOffset);
    if (!nul) return {};
    return std::string_view(start, static_cast<const char*>(nul) - start);
}

int64_t findSection(std::span<const uint8_t> file, const Header& h, std::string_view name) {
    for (uint32_t i = 0; i < h.shnum; ++i)
        if (sectionName(file, h, readSection(file, h, i).name) == name) return i;
    return -1;
}

}  // namespace kesto::container::elf
