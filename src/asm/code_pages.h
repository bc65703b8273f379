// Single-byte code pages as the source format uses them: each byte's Unicode
// character and the way back. Only mappings that go both ways are used, so a
// text converted into a code page and out again is the same text, and a byte
// the code page leaves undefined is never produced from a character.
#pragma once
#include <cstdint>
#include <optional>

namespace kesto::kasm {

class CodePage {
public:
    // Code pages without a known table map only the printable ASCII range.
    explicit CodePage(uint32_t number);
    std::optional<uint8_t> encode(uint32_t codePoint) const;
    std::optional<uint32_t> decode(uint8_t byte) const;
    bool known() const { return known_; }

private:
    uint32_t toUnicode_[256];  // 0xFFFFFFFF: undefined
    bool known_ = false;
};

// Cached per code page number; valid for the life of the process.
const CodePage& codePage(uint32_t number);

}  // namespace kesto::kasm
