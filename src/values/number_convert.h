// Number to 32-bit integer conversions shared by the whole run-time. A NaN,
// and a value whose rounded result lies outside the 32-bit signed range,
// gives -2147483648 (what the FPU's integer store yields). Inline: integer
// operands are read on the interpreter's hot path.
#pragma once
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kesto::values {

namespace detail {
// r is already integral (or NaN/infinite).
inline int32_t integralToInt(double r) {
    return r >= -2147483648.0 && r <= 2147483647.0 ? static_cast<int32_t>(r) : INT32_MIN;
}
}  // namespace detail

// To nearest, ties to even (2.5 gives 2, 3.5 gives 4); relies on the
// round-to-nearest mode the run-time keeps for its whole run. SSE2's
// conversions round (or truncate) in that mode and give -2147483648 for NaN
// and every result out of range: the same answer without a library call.
#if defined(__SSE2__)
inline int32_t roundToInt(double x) { return _mm_cvtsd_si32(_mm_set_sd(x)); }
inline int32_t truncToInt(double x) { return _mm_cvttsd_si32(_mm_set_sd(x)); }
#else
inline int32_t roundToInt(double x) { return detail::integralToInt(std::nearbyint(x)); }
inline int32_t truncToInt(double x) { return detail::integralToInt(std::trunc(x)); }
#endif
inline int32_t ceilToInt(double x) { return detail::integralToInt(std::ceil(x)); }
inline int32_t floorToInt(double x) { return detail::integralToInt(std::floor(x)); }

}  // namespace kesto::values
