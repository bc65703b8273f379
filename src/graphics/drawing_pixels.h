// Pixel access shared by the drawing operations: writes that skip what lies
// outside the drawing area, in 64-bit arithmetic so that coordinates near
// the ends of the 32-bit range cannot wrap into the display.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graphics/drawing_area.h"
#include "graphics/redraw.h"

namespace kesto::gfx::drawing {

inline bool inside(int64_t x, int64_t y) {
    const ImageBuffer& a = gDrawingArea;
    return a.pixels && x >= 0 && y >= 0 && x < a.width && y < a.height;
}

inline void put(int64_t x, int64_t y, uint8_t colour) {
    if (inside(x, y)) gDrawingArea.pixels[y * gDrawingArea.width + x] = colour;
}

// Columns first..last (inclusive) of a row, clipped; nothing when the row
// is outside or the span misses the area.
inline void fillSpan(int64_t y, int64_t first, int64_t last, uint8_t colour) {
    const ImageBuffer& a = gDrawingArea;
    if (!a.pixels || y < 0 || y >= a.height) return;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, a.width - 1);
    if (first > last) return;
    std::memset(a.pixels + y * a.width + first, colour, size_t(last - first + 1));
}

inline int32_t clampToInt32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// markPixelsDirty for coordinates computed in 64 bits.
inline void markDirty(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    markPixelsDirty(clampToInt32(x1), clampToInt32(y1), clampToInt32(x2), clampToInt32(y2));
}

}  // namespace kesto::gfx::drawing
