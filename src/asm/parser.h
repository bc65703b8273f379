// Parser of the program source format: tokens -> SourceFile. Statement
// sugar is removed here (see syntax.h); names stay unresolved.
#pragma once
#include <memory>
#include <string_view>

#include "asm/diagnostics.h"
#include "asm/syntax.h"

namespace kesto::kasm {

// Elements nested deeper than this are refused: an error, not a stack
// overflow. The disassembler refuses containers it could not write within it.
inline constexpr int kMaxNesting = 400;

// Parses a whole source. On errors the result is partial and diags holds
// the first error (parsing stops there).
SourceFile parseSource(std::string_view source, Diagnostics& diags);

// Reads a source one top item at a time, so that a caller can handle each
// item and drop it: next() parses the next item, setting the declarations of
// the file in `file` and appending the item (or items) to file.items; false
// at the end or at an error (reported).
class SourceReader {
public:
    SourceReader(std::string_view source, Diagnostics& diags);
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;
    bool next(SourceFile& file);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Type ids of the structural elements that the sugar produces.
namespace types {
inline constexpr int32_t kGroup = 1, kIf = 2, kIfCond = 3, kThen = 4, kElse = 5, kWhile = 6, kWhileCond = 7,
                         kLoopBody = 8, kBreak = 9, kMinus = 10, kCase = 11, kCaseExpr = 12, kCaseOn = 13,
                         kCaseEqu = 14, kDefault = 15, kNum = 16, kDigit0 = 17, kPoint = 27, kExponent = 28,
                         kFunction = 47, kIParam = 53, kOParam = 54, kList = 56, kTextConst = 64, kReturn = 73,
                         kRepeat = 247, kRepeatNum = 248, kListSize = 255, kListIndex = 256, kListStep = 257;
}

// Variable types by keyword and the data section of their values.
struct VarType {
    std::string_view keyword;
    int32_t type;
    int32_t section;
};
inline constexpr VarType kVarTypes[9] = {
    {"number", 43, kReal},  {"icon", 44, kIcons},    {"sound", 45, kSounds},
    {"music", 46, kMusic},  {"map", 48, kMaps},      {"sprite", 49, kSprites},
    {"text", 51, kText},    {"logic", 63, kBool},    {"picture", 246, kPictures},
};
const VarType* varTypeByKeyword(std::string_view kw);
const VarType* varTypeById(int32_t type);

// Section keywords used by `item` and `data`.
struct SectionName {
    std::string_view keyword;
    int32_t section;
};
inline constexpr SectionName kSectionNames[11] = {
    {"import", kImport}, {"real", kReal},     {"text", kText},       {"bool", kBool},
    {"icon", kIcons},    {"map", kMaps},      {"picture", kPictures}, {"sprite", kSprites},
    {"sound", kSounds},  {"music", kMusic},   {"palette", kPalette},
};
const SectionName* sectionByKeyword(std::string_view kw);
std::string_view sectionKeyword(int32_t section);  // empty for forests and unused sections

// The character a digit element stands for ('\0' for other types).
char digitChar(int32_t type);
int32_t digitType(char c);  // -1 when c is not a digit-element character

}  // namespace kesto::kasm
