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

// Transparent pixels show what is under, shadow pixels darken it; `under`
// is dst itself or another image's pixels at the same place.
void blendPixels(uint8_t* dst, const uint8_t* under, const uint8_t* src, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t p = src[i], d = under[i], dark = darken(d);
        dst[i] = p == kTransparentIndex ? d : p == kShadowIndex ? dark : p;
    }
}

// blendPixels 16 pixels at a time: where none is a shadow, the icon's pixels
// are merged over what is under through a mask of the transparent ones.
static_assert(kTransparentIndex == 0 && kShadowIndex == 1);
using Block = uint8_t __attribute__((vector_size(16)));

bool anySet(Block mask) {
    uint64_t words[2];
    std::memcpy(words, &mask, 16);
    return (words[0] | words[1]) != 0;
}
bool anyShadow(Block p) { return anySet(reinterpret_cast<Block>(p == 1)); }

void mergeBlock(uint8_t* dst, const uint8_t* under, Block p) {
    Block d;
    std::memcpy(&d, under, 16);
    const auto transparent = reinterpret_cast<Block>(p == 0);
    const Block merged = (d & transparent) | (p & ~transparent);
    std::memcpy(dst, &merged, 16);
}

void blendRow(uint8_t* dst, const uint8_t* under, const uint8_t* src, int64_t n) {
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        Block p;
        std::memcpy(&p, src + i, 16);
        if (!anyShadow(p)) {
            mergeBlock(dst + i, under + i, p);
        } else if (!anySet(reinterpret_cast<Block>(p != 1))) {
            for (int k = 0; k < 16; ++k) dst[i + k] = darken(under[i + k]);  // all shadow
        } else {
            blendPixels(dst + i, under + i, src + i, 16);
        }
    }
    blendPixels(dst + i, under + i, src + i, n - i);
}

// A whole row of an icon: both halves in one test for shadows.
void blendIconRow(uint8_t* dst, const uint8_t* under, const uint8_t* src) {
    static_assert(kIconSide == 32);
    Block low, high;
    std::memcpy(&low, src, 16);
    std::memcpy(&high, src + 16, 16);
    if (anySet(reinterpret_cast<Block>((low == 1) | (high == 1)))) return blendRow(dst, under, src, kIconSide);
    mergeBlock(dst, under, low);
    mergeBlock(dst + 16, under + 16, high);
}

// Draws the icon into its cell over `under` (the frame itself, or an image
// laid out as the frame).
void drawIcon(const Icon& icon, const ImageBuffer& frame, const uint8_t* under, int32_t column, int32_t row) {
    if (frame.empty()) return;
    const Transparency cls = icon.classify();
    const int64_t left = int64_t(column) * kIconSide, bottom = int64_t(row) * kIconSide;
    const Span xs = clipSquare(left, frame.width), ys = clipSquare(bottom, frame.height);
    if (xs.empty() || ys.empty()) return;
    const int64_t across = xs.last - xs.first, rows = ys.last - ys.first, width = frame.width;
    const int64_t first = ys.first * width + xs.first;
    const uint8_t* src = icon.pixels() + (ys.first - bottom) * kIconSide + (xs.first - left);
    uint8_t* dst = frame.pixels + first;
    const uint8_t* below = under + first;
    for (int64_t y = 0; y < rows; ++y, src += kIconSide, dst += width, below += width) {
        if (cls == kInvisible) {
            if (below != dst) std::memcpy(dst, below, size_t(across));
        } else if (cls == kOpaque) {
            if (across == kIconSide) std::memcpy(dst, src, kIconSide);  // inline, of a known size
            else std::memcpy(dst, src, size_t(across));
        } else if (across == kIconSide) {
            blendIconRow(dst, below, src);
        } else {
            blendRow(dst, below, src, across);
        }
    }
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
    if (!frame.empty() && icon.classify() != kInvisible) drawIcon(icon, frame, frame.pixels, column, row);
}

void drawIconOverImage(const Icon& icon, const ImageBuffer& frame, const uint8_t* under, int32_t column,
                       int32_t row) {
    drawIcon(icon, frame, under, column, row);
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
