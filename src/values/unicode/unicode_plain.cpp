// Unicode services without ICU: the C library's wide-character case tables
// (simple, locale-independent mapping, as ICU's) and, in place of a
// collator, an order of case-folded code points with the exact code points
// breaking ties. That order differs from a locale's for accented letters and
// punctuation; the browser's own collator replaces it when one is registered.
#include <cwctype>

#include "values/unicode/unicode_chars.h"

namespace kesto::values::unicode {
namespace {

Collator registered = nullptr;

// A lone surrogate or an out-of-range value maps to itself.
bool mappable(int32_t cp) { return cp >= 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF); }

int32_t caseFolded(char16_t c) { return foldCase(c); }

}  // namespace

int32_t toUpper(int32_t cp) { return mappable(cp) ? int32_t(std::towupper(wint_t(cp))) : cp; }
int32_t toLower(int32_t cp) { return mappable(cp) ? int32_t(std::towlower(wint_t(cp))) : cp; }
int32_t foldCase(int32_t cp) { return toLower(toUpper(cp)); }

int32_t nextUtf8(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return uint8_t(s[k]); };
    const uint8_t lead = byte(i);
    int32_t need = 0, cp = 0, min = 0;
    if (lead < 0x80) return ++i, lead;
    if (lead >= 0xC2 && lead <= 0xDF) need = 1, cp = lead & 0x1F, min = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) need = 2, cp = lead & 0x0F, min = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) need = 3, cp = lead & 0x07, min = 0x10000;
    else return ++i, -1;
    for (int32_t k = 1; k <= need; ++k) {
        if (i + size_t(k) >= s.size() || (byte(i + size_t(k)) & 0xC0) != 0x80) return ++i, -1;
        cp = (cp << 6) | (byte(i + size_t(k)) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return ++i, -1;
    i += size_t(need) + 1;
    return cp;
}

void setCollator(Collator collator) { registered = collator; }

Order collate(const char16_t* a, int32_t an, const char16_t* b, int32_t bn, const char* localeId) {
    if (registered) return registered(a, an, b, bn, localeId);
    const int32_t n = an < bn ? an : bn;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t fa = caseFolded(a[k]), fb = caseFolded(b[k]);
        if (fa != fb) return fa < fb ? Order::Less : Order::Greater;
    }
    if (an != bn) return an < bn ? Order::Less : Order::Greater;
    for (int32_t k = 0; k < n; ++k)
        if (a[k] != b[k]) return a[k] < b[k] ? Order::Less : Order::Greater;
    return Order::Equal;
}

}  // namespace kesto::values::unicode
