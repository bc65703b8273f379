// Finds the program container inside an executable: the `.kesprg` section of
// a PE32 / PE32+ image or of an ELF32 / ELF64 file. Every header field is
// checked against the file before use. A file that is neither is taken as a
// raw container.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kesto::container {

inline constexpr std::string_view kProgramSectionName = ".kesprg";

enum class FileKind { Raw, Pe32, Pe32Plus, Elf32, Elf64 };
std::string_view fileKindName(FileKind kind);  // "raw container", "PE32", ...

struct ProgramSection {
    FileKind kind = FileKind::Raw;
    uint64_t offset = 0;  // file offset of the container
    uint64_t size = 0;
};

// Fills out and returns true when the file is a raw container or an
// executable with a usable `.kesprg` section. False, with a one-line error,
// for an executable that is malformed or carries no program.
bool findProgramSection(std::span<const uint8_t> file, ProgramSection& out, std::string& error);

// The same for one format; false also when the file is not of that format.
bool findPeProgramSection(std::span<const uint8_t> file, ProgramSection& out, std::string& error);
bool findElfProgramSection(std::span<const uint8_t> file, ProgramSection& out, std::string& error);

bool looksLikePe(std::span<const uint8_t> file);
bool looksLikeElf(std::span<const uint8_t> file);

}  // namespace kesto::container
