// Conversions between numbers and texts: decimal integers, eight-digit hex,
// and the run-time's own number formatting and parsing, computed in the
// floating-point unit's extended precision.
#pragma once
#include <cstdint>

#include "values/text.h"

namespace kesto::values {

// v in decimal, "-" before negative values.
Text formatInteger(int32_t v);
// Exactly 8 upper-case hexadecimal digits.
Text formatHex8(uint32_t v);

// At most 15 significant digits, fixed form for decimal exponents -3..14,
// exponent form ("1,5e-5") otherwise; NaN and zero give "0", infinities
// "1#INF" and "-1#INF". The first form uses the current decimal separator.
Text formatNumber(double x);
Text formatNumber(double x, char decimalSeparator);
// formatNumber's characters without making a text: n of them (no
// terminator) at the returned address, inside buffer (kFormattedNumberMax
// bytes) or a constant.
inline constexpr int kFormattedNumberMax = 32;
const char* formatNumberChars(double x, char decimalSeparator, char* buffer, int32_t& n);
const char* formatNumberChars(double x, char* buffer, int32_t& n);  // the current separator
// The characters formatNumber gives for a finite x other than 0, always by
// the scaling algorithm (at most 31, written to out; returns how many).
// formatNumber writes whole numbers below kPlainIntegerLimit directly.
int formatNumberScaled(double x, char decimalSeparator, char* out);
inline constexpr double kPlainIntegerLimit = 1e7;

// Reads as much of a zero-terminated string as it understands: decimal with
// "." or "," and an exponent, "$" hex, "%" binary, "1#INF". Never fails
// (null reads as empty). The result is in extended precision; the caller
// rounds it to a double.
long double parseNumber(const char* s);

}  // namespace kesto::values
