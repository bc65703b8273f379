// How numbers become the integers written to data files.
#pragma once
#include <cmath>
#include <cstdint>

namespace kesto::files {

// Rounded to nearest (ties to even) and limited to lo..hi; values beyond
// the 32-bit range are limited like any other, NaN gives lo.
inline int32_t clampedInteger(double v, int32_t lo, int32_t hi) {
    if (std::isnan(v)) return lo;
    if (v <= lo) return lo;
    if (v >= hi) return hi;
    return int32_t(std::nearbyint(v));
}

// v + 0.5 truncated to a 64-bit integer (NaN and out of range give the
// integer indefinite), negative as 0, then the low 32 bits.
inline uint32_t unsignedDword(double v) {
    const double x = v + 0.5;
    const int64_t t = x > -9223372036854775808.0 && x < 9223372036854775808.0 ? int64_t(x) : INT64_MIN;
    return t < 0 ? 0 : uint32_t(uint64_t(t));
}

inline int32_t signExtend24(uint32_t v) { return int32_t(v << 8) >> 8; }

}  // namespace kesto::files
