// The few Unicode services the values and file names need: simple case
// mapping and folding of one code point, UTF-8 decoding and the
// locale-aware comparison. ICU serves them where it is there (unicode_icu.cpp);
// a build without ICU, such as the WebAssembly run-time, uses the C
// library's wide-character tables and a code-point order (unicode_plain.cpp).
#pragma once
#include <cstdint>
#include <string_view>

namespace kesto::values::unicode {

int32_t toUpper(int32_t cp);
int32_t toLower(int32_t cp);
int32_t foldCase(int32_t cp);

// The code point at s[i], advancing i past it; -1 for a malformed sequence
// (one byte is consumed then).
int32_t nextUtf8(std::string_view s, size_t& i);

enum class Order : int8_t { Less, Equal, Greater, Unknown };
// Compares two UTF-16 strings as the locale (an ICU locale id) sorts them;
// Unknown when no collation is available for it.
Order collate(const char16_t* a, int32_t an, const char16_t* b, int32_t bn, const char* localeId);

// A platform's own collator, used by builds without ICU (null: none).
using Collator = Order (*)(const char16_t* a, int32_t an, const char16_t* b, int32_t bn, const char* localeId);
void setCollator(Collator collator);

}  // namespace kesto::values::unicode
