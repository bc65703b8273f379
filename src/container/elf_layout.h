// Little-endian ELF32/ELF64 header and section-table access shared by the
// section finder and the embedder. parseElfHeader checks that the whole
// section header table and the section-name table lie inside the file.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kesto::container::elf {

inline constexpr uint32_t kShtNobits = 8;
inline constexpr uint32_t kShtProgbits = 1;
inline constexpr uint64_t kShfAlloc = 2;
inline constexpr uint64_t kShfWrite = 1;

struct Header {
    bool is64 = false;
    uint64_t shoff = 0;
    uint32_t shentsize = 0;
    uint32_t shnum = 0;     // after the extended-numbering escape
    uint32_t shstrndx = 0;  // likewise
    bool extendedCount = false;  // e_shnum 0: the count lives in section 0
    bool extendedStrndx = false; // e_shstrndx 0xffff: it lives in section 0
};

struct SectionHeader {
    uint32_t name = 0;
    uint32_t type = 0;
    uint64_t flags = 0;
    uint64_t addr = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t link = 0;
    uint32_t info = 0;
    uint64_t addralign = 0;
    uint64_t entsize = 0;
};

bool looksLikeElf(std::span<const uint8_t> file);
bool parseHeader(std::span<const uint8_t> file, Header& out, std::string& error);
uint32_t sectionHeaderSize(bool is64);
SectionHeader readSection(std::span<const uint8_t> file, const Header& h, uint32_t i);
void writeSection(uint8_t* at, bool is64, const SectionHeader& s);
// The NUL-terminated name at offset nameOffset of the section-name table;
// empty when it does not lie inside that table.
std::string_view nameInTable(std::span<const uint8_t> names, uint32_t nameOffset);
std::string_view sectionName(std::span<const uint8_t> file, const Header& h, uint32_t nameOffset);
// Index of the first section called name, or -1.
int64_t findSection(std::span<const uint8_t> file, const Header& h, std::string_view name);
// Data of a section that occupies file bytes; false when it runs past the file.
bool sectionData(std::span<const uint8_t> file, const SectionHeader& s, std::span<const uint8_t>& out);

}  // namespace kesto::container::elf
