// Code-page tables built from iconv (the system's tables on Windows; byte to
// UTF-16) and the simple case mapping of values/unicode. iconv stops with EILSEQ on bytes a code page leaves undefined;
// those map to the code point of the same value when the code page does not
// already use it (the C1 controls for 0x80..0x9F), otherwise to U+F700 + byte,
// so that every byte survives a round trip through UTF-16.
#include "values/code_page.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

#include "values/text_locale.h"
#include "values/unicode/unicode_chars.h"

namespace kesto::values::codepage {
namespace {

constexpr char16_t kUndefined = 0xFFFF;
constexpr int kCacheSize = 8;

#ifdef _WIN32
// Decodes every single byte with the system's tables. False when the code
// page is unknown or has lead bytes of multi-byte characters.
bool decodeBytes(int32_t codePage, char16_t* toWide) {
    CPINFO info;
    if (!GetCPInfo(static_cast<UINT>(codePage), &info) || info.MaxCharSize != 1) return false;
    for (int b = 0; b < 256; ++b) {
        const char in = static_cast<char>(b);
        wchar_t out[2];
        const int n = MultiByteToWideChar(static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, &in, 1, out, 2);
        toWide[b] = n == 1 ? static_cast<char16_t>(out[0]) : kUndefined;
    }
    return true;
}

#else
// Windows code page numbers that iconv knows under another name.
void iconvName(int32_t codePage, char* out, std::size_t size) {
    if (codePage >= 28591 && codePage <= 28606) {
        std::snprintf(out, size, "ISO-8859-%d", static_cast<int>(codePage - 28590));
    } else if (codePage == 20866) {
        std::snprintf(out, size, "KOI8-R");
    } else if (codePage == 21866) {
        std::snprintf(out, size, "KOI8-U");
    } else if (codePage == 10000) {
        std::snprintf(out, size, "MACINTOSH");
    } else {
        std::snprintf(out, size, "CP%d", static_cast<int>(codePage));
    }
}

// Decodes every single byte. False when the code page is unknown or has
// multi-byte sequences (a byte that is only the start of a character).
bool decodeBytes(int32_t codePage, char16_t* toWide) {
    char name[32];
    iconvName(codePage, name, sizeof name);
    iconv_t cd = iconv_open("UTF-16LE", name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    bool singleByte = true;
    for (int b = 0; b < 256 && singleByte; ++b) {
        char in = static_cast<char>(b);
        unsigned char out[8];
        char* inp = &in;
        char* outp = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset shift state
        std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        // Converters that compose base letters with following marks (1255,
        // 1258) hold the letter back until flushed.
        if (r != static_cast<std::size_t>(-1)) r = iconv(cd, nullptr, nullptr, &outp, &outLeft);
        std::size_t produced = sizeof out - outLeft;
        if (r == static_cast<std::size_t>(-1) && errno == EINVAL) {
            singleByte = false;
        } else if (r == static_cast<std::size_t>(-1) || produced != 2) {
            toWide[b] = kUndefined;  // undefined byte, or more than one unit
        } else {
            toWide[b] = static_cast<char16_t>(out[0] | (out[1] << 8));
        }
    }
    iconv_close(cd);
    return singleByte;
}
#endif

bool unitUsed(const char16_t* toWide, char16_t unit) {
    for (int b = 0; b < 256; ++b)
        if (toWide[b] == unit) return true;
    return false;
}

void substituteUndefined(char16_t* toWide) {
    for (int b = 0; b < 256; ++b) {
        if (toWide[b] != kUndefined) continue;
        char16_t same = static_cast<char16_t>(b);
        toWide[b] = unitUsed(toWide, same) ? static_cast<char16_t>(0xF700 + b) : same;
    }
}

void buildReverse(Table& t) {
    t.highCount = 0;
    t.asciiIdentity = true;
    for (int b = 0; b < 256; ++b) {
        char16_t u = t.toWide[b];
        if (b < 0x80 && u != b) t.asciiIdentity = false;
        if (u < 0x80 && u == b) continue;  // found by the fast path
        // Insertion into the sorted list; the first byte of a unit wins.
        int i = t.highCount;
        bool duplicate = false;
        for (int j = 0; j < t.highCount; ++j)
            if (t.highUnits[j] == u) duplicate = true;
        if (duplicate) continue;
        while (i > 0 && t.highUnits[i - 1] > u) {
            t.highUnits[i] = t.highUnits[i - 1];
            t.highBytes[i] = t.highBytes[i - 1];
            --i;
        }
        t.highUnits[i] = u;
        t.highBytes[i] = static_cast<uint8_t>(b);
        ++t.highCount;
    }
}

// Upper/lower case through the simple (locale-independent) mapping; a
// byte whose counterpart is not in the code page stays as it is.
void buildCaseTables(Table& t) {
    for (int b = 0; b < 256; ++b) {
        int32_t u = t.toWide[b];
        auto counterpart = [&](int32_t mapped) {
            if (mapped == u || mapped > 0xFFFF) return static_cast<uint8_t>(b);
            uint8_t r = t.byteOf(static_cast<char16_t>(mapped));
            return r == '?' && mapped != '?' ? static_cast<uint8_t>(b) : r;
        };
        t.upper[b] = counterpart(unicode::toUpper(u));
        t.lower[b] = counterpart(unicode::toLower(u));
    }
}

bool buildTable(int32_t codePage, Table& t) {
    t.codePage = codePage;
    if (!decodeBytes(codePage, t.toWide)) return false;
    for (int b = 0; b < 256; ++b) t.defined[b] = t.toWide[b] != kUndefined;
    substituteUndefined(t.toWide);
    buildReverse(t);
    buildCaseTables(t);
    return true;
}

struct CacheEntry {
    int32_t codePage = -1;
    bool valid = false;
};

// Static storage: the tables outlive every text and need no allocation.
Table tables[kCacheSize];
CacheEntry entries[kCacheSize];
int nextSlot = 0;
int lastHit = -1;

int32_t resolve(int32_t codePage) {
    return codePage == 0 || codePage == 3 ? textlocale::systemCodePage() : codePage;
}

}  // namespace

uint8_t Table::byteOf(char16_t unit) const {
    if (unit < 0x80 && asciiIdentity) return static_cast<uint8_t>(unit);
    int lo = 0, hi = highCount - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (highUnits[mid] == unit) return highBytes[mid];
        if (highUnits[mid] < unit) lo = mid + 1;
        else hi = mid - 1;
    }
    return '?';
}

const Table* tableFor(int32_t codePage) {
    codePage = resolve(codePage);
    if (lastHit >= 0 && entries[lastHit].codePage == codePage)
        return entries[lastHit].valid ? &tables[lastHit] : nullptr;
    for (int i = 0; i < kCacheSize; ++i) {
        if (entries[i].codePage == codePage) {
            lastHit = i;
            return entries[i].valid ? &tables[i] : nullptr;
        }
    }
    // Unknown code pages are remembered too, so that iconv is asked once.
    int slot = nextSlot;
    nextSlot = (nextSlot + 1) % kCacheSize;
    entries[slot].codePage = codePage;
    entries[slot].valid = buildTable(codePage, tables[slot]);
    lastHit = slot;
    return entries[slot].valid ? &tables[slot] : nullptr;
}

const Table* currentTable() { return tableFor(textlocale::codePage()); }

int32_t bytesToWide(const Table* table, const uint8_t* src, int32_t n, char16_t* dst) {
    if (!table || n <= 0) return 0;
    for (int32_t i = 0; i < n; ++i) dst[i] = table->toWide[src[i]];
    return n;
}

int32_t wideToBytes(const Table* table, const char16_t* src, int32_t n, char* dst, int32_t capacity) {
    if (!table) return 0;
    int32_t out = 0;
    for (int32_t i = 0; i < n && out < capacity; ++i) {
        char16_t u = src[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
            dst[out++] = '?';  // a character outside the BMP has no byte
            ++i;
            continue;
        }
        dst[out++] = static_cast<char>(table->byteOf(u));  // lone surrogates have no byte either
    }
    return out;
}

}  // namespace kesto::values::codepage
