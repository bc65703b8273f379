// Operand readers: run the next item as a number expression and convert it.
#pragma once
#include <cmath>
#include <cstdint>

#include "engine/items.h"
#include "graphics/colour_tables.h"
#include "values/number_convert.h"

namespace kesto::engine {

using values::roundToInt;
inline int32_t roundToInt32(double v) { return roundToInt(v); }
inline int64_t roundToInt64(double v) {
    // NaN and out of range give the integer indefinite, as the FPU does.
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(std::nearbyint(v));
}

inline int32_t readInteger() { return roundToInt32(readNumber()); }
inline uint32_t readUnsigned() { return static_cast<uint32_t>(roundToInt64(readNumber())); }
inline int32_t readPixels() { return roundToInt32(readNumber() * 32.0); }
inline int32_t readMilliseconds() { return roundToInt32(readNumber() * 1000.0); }
inline int32_t readSixtyFourths() { return roundToInt32(readNumber() * 64.0); }
inline int32_t readTicks() { return roundToInt32(readNumber() * 18.20648); }
inline uint8_t readByte() {
    const int32_t v = roundToInt32(readNumber() * 255.0);
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}
inline int64_t readFileTime() {
    const int64_t v = roundToInt64(readNumber() * 10000000.0);
    return v < 0 ? 0 : v;
}

// A colour number (red bits 0-7, green 8-15, blue 16-23) as a palette index.
inline uint8_t readColour() {
    const uint32_t c = static_cast<uint32_t>(roundToInt(readNumber()));
    return gfx::gColourTables.colourMatch[((c >> 18) & 63) * 4096 + ((c >> 10) & 63) * 64 + ((c >> 2) & 63)];
}

}  // namespace kesto::engine
