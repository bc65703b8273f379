// Name conversion and comparison, built on the code-page tables and the
// case folding of values/unicode.
#include "files/file_names.h"

#include "values/code_page.h"
#include "values/unicode/unicode_chars.h"
#include "host/utf8.h"

namespace kesto::files {

#ifdef _WIN32
// The system's ANSI calls take the program's own bytes.
std::string toSystemName(const char* bytes, int32_t n) { return std::string(bytes, size_t(n > 0 ? n : 0)); }

values::Text fromSystemName(std::string_view name) { return values::Text::fromChars(name.data(), int32_t(name.size())); }
#else
std::string toSystemName(const char* bytes, int32_t n) {
    const values::codepage::Table* table = values::codepage::currentTable();
    std::string out;
    out.reserve(size_t(n > 0 ? n : 0));
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t b = uint8_t(bytes[i]);
        if (!table || b < 0x80) out += char(b);
        else host::appendUtf8(out, table->toWide[b]);
    }
    return out;
}

values::Text fromSystemName(std::string_view utf8) {
    const values::codepage::Table* table = values::codepage::currentTable();
    std::string bytes;
    bytes.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const int32_t cp = values::unicode::nextUtf8(utf8, i);
        if (cp < 0) bytes += '?';
        else if (cp < 0x80) bytes += char(cp);
        else if (!table || cp > 0xFFFF) bytes += '?';
        else bytes += char(table->byteOf(char16_t(cp)));
    }
    return values::Text::fromChars(bytes.data(), int32_t(bytes.size()));
}
#endif

std::u16string foldedName(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const int32_t cp = values::unicode::nextUtf8(utf8, i);
        // A malformed byte keeps its own identity so that it only matches itself.
        const int32_t f = cp < 0 ? 0xDC00 + uint8_t(utf8[i - 1]) : values::unicode::foldCase(cp);
        if (f > 0xFFFF) {
            out += char16_t(0xD7C0 + (f >> 10));
            out += char16_t(0xDC00 | (f & 0x3FF));
        } else {
            out += char16_t(f);
        }
    }
    return out;
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    // Identical bytes fold identically, so the two conversions can be skipped.
    if (a == b) return true;
    return foldedName(a) == foldedName(b);
}

bool listsBefore(std::string_view a, std::string_view b) {
    const std::u16string fa = foldedName(a), fb = foldedName(b);
    // The comparison goes by UTF-16 unit, not by language rules.
    if (fa != fb) return fa < fb;
    // Names differing only in case still need a fixed order: "A.txt" comes before "a.txt" because
    // 0x41 is less than 0x61.
    return a < b;
}

}  // namespace kesto::files
