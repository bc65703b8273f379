// Unicode services on Windows: the system's simple case mapping of the
// basic plane and its locale-aware comparison for the user's locale.
#include <windows.h>

#include "host/utf8.h"
#include "values/unicode/unicode_chars.h"

namespace kesto::values::unicode {
namespace {

int32_t mapped(int32_t cp, bool upper) {
    if (cp < 0 || cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return cp;  // one unit only
    wchar_t w = static_cast<wchar_t>(cp);
    if (upper) CharUpperBuffW(&w, 1);
    else CharLowerBuffW(&w, 1);
    return w;
}

}  // namespace

int32_t toUpper(int32_t cp) { return mapped(cp, true); }
int32_t toLower(int32_t cp) { return mapped(cp, false); }
int32_t foldCase(int32_t cp) { return toLower(toUpper(cp)); }

int32_t nextUtf8(std::string_view s, size_t& i) { return host::nextUtf8(s.data(), s.size(), i); }

void setCollator(Collator) {}  // the system collates

Order collate(const char16_t* a, int32_t an, const char16_t* b, int32_t bn, const char*) {
    switch (CompareStringW(LOCALE_USER_DEFAULT, 0, reinterpret_cast<const wchar_t*>(a), an,
                           reinterpret_cast<const wchar_t*>(b), bn)) {
        case CSTR_LESS_THAN: return Order::Less;
        case CSTR_EQUAL: return Order::Equal;
        case CSTR_GREATER_THAN: return Order::Greater;
        default: return Order::Unknown;
    }
}

}  // namespace kesto::values::unicode
