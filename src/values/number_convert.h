// Number to 32-bit integer conversions shared by the whole run-time. A NaN,
// and a value whose rounded result lies outside the 32-bit signed range,
// gives -2147483648 (what the FPU's integer store yields). Inline: integer
// operands are read on the interpreter's hot path.
#pragma once
#include <cmath>
#include <cstdint>

namespace kesto::values {

namespace detail {
// r is already integral (or NaN/infinite).
inline int32_t integralToInt(double r) {
    return r >= -2147483648.0 && r <= 2147483647.0 ? static_cast<int32_t>(r) : INT32_MIN;
}
}  // namespace detail

// To nearest, ties to even (2.5 gives 2, 3.5 gives 4); relies on the
// round-to-nearest mode the run-time keeps for its whole run.
inline int32_t roundToInt(double x) { return detail::integralToInt(std::nearbyint(x)); }
inline int32_t truncToInt(double x) { return detail::integralToInt(std::trunc(x)); }
inline int32_t ceilToInt(double x) { return detail::integralToInt(std::ceil(x)); }
inline int32_t floorToInt(double x) { return detail::integralToInt(std::floor(x)); }

}  // namespace kesto::values
