// Single-byte ANSI code pages: byte <-> UTF-16 tables and the per-code-page
// upper/lower-case tables that text conversion and case mapping use. Tables
// are built once per code page from iconv and ICU and kept in static storage.
#pragma once
#include <cstdint>

namespace kesto::values::codepage {

struct Table {
    int32_t codePage;
    char16_t toWide[256];
    uint8_t upper[256];
    uint8_t lower[256];
    // Reverse map, sorted by unit, for the characters above 0x7F.
    char16_t highUnits[256];
    uint8_t highBytes[256];
    int32_t highCount;
    bool asciiIdentity;  // bytes 0..0x7F map to U+0000..U+007F
    bool defined[256];   // the code page itself gives the byte a character

    // The byte of a UTF-16 unit, or '?' when the code page has none.
    uint8_t byteOf(char16_t unit) const;
};

// Table of a code page (0 and 3 stand for the system code page); null when
// it is not a single-byte code page that can be converted.
const Table* tableFor(int32_t codePage);
// Table of the current code page.
const Table* currentTable();

// Converts n bytes into dst (room for n units); returns n, or 0 without a
// table.
int32_t bytesToWide(const Table* table, const uint8_t* src, int32_t n, char16_t* dst);
// Converts n units into at most capacity bytes of dst: one byte per
// character, a surrogate pair giving one '?'. Returns the bytes written (0
// without a table).
int32_t wideToBytes(const Table* table, const char16_t* src, int32_t n, char* dst, int32_t capacity);

}  // namespace kesto::values::codepage
