// Operand readers: run the next item as a number expression and convert it.
#pragma once
#include <cmath>
#include <cstdint>

#include "engine/items.h"
#include "values/number_convert.h"

namespace kesto::engine {

using values::roundToInt;
inline int32_t roundToInt32(double v) { return roundToInt(v); }
inline int64_t roundToInt64(double v) {
    // NaN and out of range give the integer indefinite, as the FPU does.
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(std::nearbyint(v));
}

inline double readNumber() { return runNumber(); }
inline int32_t readInteger() { return roundToInt32(runNumber()); }
inline uint32_t readUnsigned() { return static_cast<uint32_t>(roundToInt64(runNumber())); }
inline int32_t readPixels() { return roundToInt32(runNumber() * 32.0); }
inline int32_t readMilliseconds() { return roundToInt32(runNumber() * 1000.0); }
inline int32_t readSixtyFourths() { return roundToInt32(runNumber() * 64.0); }
inline int32_t readTicks() { return roundToInt32(runNumber() * 18.20648); }
inline uint8_t readByte() {
    const int32_t v = roundToInt32(runNumber() * 255.0);
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}
inline int64_t readFileTime() {
    const int64_t v = roundToInt64(runNumber() * 10000000.0);
    return v < 0 ? 0 : v;
}

}  // namespace kesto::engine
