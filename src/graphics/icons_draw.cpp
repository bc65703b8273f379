// Icons and 8-bit images: drawing an icon into a cell of the frame, and
// taking an icon from the drawing area.
#include <algorithm>
#include <cstring>

#include "graphics/colour_tables.h"
#include "graphics/drawing_area.h"
#include "graphics/icons.h"

namespace kesto::gfx {

namespace {

// The part [first, last) of [start, start + 32) inside [0, limit).
struct Span {
    int64_t first, last;
    bool empty() const { return first >= last; }
};
Span clipSquare(int64_t start, int32_t limit) {
    return {std::max<int64_t>(start, 0), std::min<int64_t>(start + kIconSide, limit)};
}

// Transparent pixels keep the frame, shadow pixels darken it.
void blendPixels(uint8_t* dst, const uint8_t* src, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t p = src[i], d = dst[i], dark = darken(d);
        dst[i] = p == kTransparentIndex ? d : p == kShadowIndex ? dark : p;
    }
}

// blendPixels 16 pixels at a time: where none is a shadow, the icon's pixels
// are merged over the frame's through a mask of the transparent ones.
using Chunk = uint8_t __attribute__((vector_size(16)));
static_assert(kTransparentIndex == 0 && kShadowIndex == 1);

inline void blendRow(uint8_t* dst, const uint8_t* src, int64_t n) {
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        Chunk p, d;
        std::memcpy(&p, src + i, 16);
        std::memcpy(&d, dst + i, 16);
        const auto transparent = reinterpret_cast<Chunk>(p == 0);
        const auto shadow = reinterpret_cast<Chunk>(p == 1);
        uint64_t anyShadow[2];
        std::memcpy(anyShadow, &shadow, 16);
        if (anyShadow[0] | anyShadow[1]) {
            blendPixels(dst + i, src + i, 16);
            continue;
        }
        const Chunk merged = (d & transparent) | (p & ~transparent);
        std::memcpy(dst + i, &merged, 16);
    }
    blendPixels(dst + i, src + i, n - i);
}

// One axis of the grab: the visible length of 32 pixels from `start`
// inside [0, limit), with start moved into the range.
int32_t visibleExtent(int32_t& start, int32_t limit) {
    int32_t length = kIconSide;
    if (start < 0) {
        length = start + kIconSide;
        start = 0;
    }
    start = std::min(start, limit);
    length = std::clamp(length, 0, limit);
    return std::min(length, limit - start);
}

}  // namespace

void drawIconIntoCell(const Icon& icon, const ImageBuffer& frame, int32_t column, int32_t row) {
    if (frame.empty()) return;
    const Transparency cls = icon.classify();
    if (cls == kInvisible) return;
    const int64_t left = int64_t(column) * kIconSide, bottom = int64_t(row) * kIconSide;
    const Span xs = clipSquare(left, frame.width), ys = clipSquare(bottom, frame.height);
    if (xs.empty() || ys.empty()) return;
    const uint8_t* pixels = icon.pixels();
    if (xs.last - xs.first == kIconSide) {
        // The whole width of the icon: rows of a size known here, copied inline.
        for (int64_t y = ys.first; y < ys.last; ++y) {
            const uint8_t* src = pixels + (y - bottom) * kIconSide;
            uint8_t* dst = frame.pixels + y * frame.width + xs.first;
            if (cls == kOpaque) std::memcpy(dst, src, kIconSide);
            else blendRow(dst, src, kIconSide);
        }
        return;
    }
    for (int64_t y = ys.first; y < ys.last; ++y) {
        const uint8_t* src = pixels + (y - bottom) * kIconSide + (xs.first - left);
        uint8_t* dst = frame.pixels + y * frame.width + xs.first;
        if (cls == kOpaque) std::memcpy(dst, src, size_t(xs.last - xs.first));
        else blendRow(dst, src, xs.last - xs.first);
    }
}

Icon iconFromDrawingArea(const ImageBuffer& area, int32_t x, int32_t y) {
    Icon result;
    if (area.empty()) return result;
    const int32_t across = visibleExtent(x, area.width);
    const int32_t up = visibleExtent(y, area.height);
    if (across <= 0 || up <= 0) return result;
    uint8_t* pixels = result.pixelsForOverwrite();
    if (across < kIconSide || up < kIconSide) std::memset(pixels, 0, kIconPixels);
    const int32_t column = (kIconSide - across) / 2, firstRow = (kIconSide - up) / 2;
    for (int32_t i = 0; i < up; ++i)
        std::memcpy(pixels + (firstRow + i) * kIconSide + column, area.row(y + i) + x, size_t(across));
    return result;
}

}  // namespace kesto::gfx
