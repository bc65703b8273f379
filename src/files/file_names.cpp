// Name conversion and comparison, built on the code-page tables and ICU.
#include "files/file_names.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#endif

#include "values/code_page.h"
#include "host/utf8.h"

namespace kesto::files {
namespace {

// Next code point of a UTF-8 string, or -1 for a malformed sequence (one
// byte is consumed then).
int32_t nextCodePoint(std::string_view s, size_t& i) {
#ifdef _WIN32
    return host::nextUtf8(s.data(), s.size(), i);
#else
    int32_t pos = int32_t(i);
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, int32_t(s.size()), c);
    i = size_t(pos);
    return c < 0 ? -1 : c;
#endif
}

#ifdef _WIN32
// Case folding as the file system compares names: each unit of the basic
// plane by the system's upper-case table.
int32_t foldCase(int32_t cp) {
    if (cp > 0xFFFF) return cp;
    wchar_t w = static_cast<wchar_t>(cp);
    CharUpperBuffW(&w, 1);
    return w;
}
#else
int32_t foldCase(int32_t cp) { return u_foldCase(cp, U_FOLD_CASE_DEFAULT); }
#endif

}  // namespace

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
        const int32_t cp = nextCodePoint(utf8, i);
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
        const int32_t cp = nextCodePoint(utf8, i);
        // A malformed byte keeps its own identity so that it only matches itself.
        const int32_t f = cp < 0 ? 0xDC00 + uint8_t(utf8[i - 1]) : foldCase(cp);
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
    if (a == b) return true;
    return foldedName(a) == foldedName(b);
}

bool listsBefore(std::string_view a, std::string_view b) {
    const std::u16string fa = foldedName(a), fb = foldedName(b);
    if (fa != fb) return fa < fb;
    return a < b;
}

}  // namespace kesto::files
