// Pictures made from other images: a rectangle of the drawing area (black
// where it lies outside), an icon, a whole map.
#include <algorithm>
#include <cstring>

#include "graphics/drawing_area.h"
#include "graphics/maps.h"
#include "graphics/palette.h"
#include "graphics/picture_functions.h"

namespace kesto::gfx {

namespace {

// How a grabbed rectangle splits along one axis: pad pixels of black before,
// copy pixels from the area starting at from, pad pixels after. 64-bit so
// that any operand (even -2^31) is safe.
struct Span {
    int64_t before = 0, copy = 0, after = 0, from = 0;
};

Span spanOf(int64_t start, int64_t length, int64_t areaLength) {
    Span s;
    s.copy = length;
    s.from = start;
    if (start < 0) {
        s.before = std::min(-start, length);
        s.copy = length - s.before;
        s.from = 0;
    }
    if (s.from + s.copy > areaLength) {
        s.after = std::min(s.from + s.copy - areaLength, s.copy);
        s.copy -= s.after;
    }
    return s;
}

int32_t grabSide(int32_t side, int32_t areaSide) {
    if (side > kWholeDisplay) side = areaSide;
    return std::min(side, kMaxPictureSide);
}

}  // namespace

Picture pictureFromDrawingArea(const ImageBuffer& area, int32_t x, int32_t y, int32_t width, int32_t height) {
    const int32_t areaWidth = area.empty() ? 0 : area.width;
    const int32_t areaHeight = area.empty() ? 0 : area.height;
    width = grabSide(width, areaWidth);
    height = grabSide(height, areaHeight);
    if (width <= 0 || height <= 0) return Picture();

    const Span cols = spanOf(x, width, areaWidth);
    const Span rows = spanOf(y, height, areaHeight);
    Picture result = Picture::create(width, height);
    uint8_t* out = result.makePrivate();
    std::memset(out, kBlackIndex, size_t(result->pixelCount()));
    for (int64_t i = 0; i < rows.copy; ++i) {
        uint8_t* row = out + (rows.before + i) * width;
        std::memcpy(row + cols.before, area.row(int32_t(rows.from + i)) + cols.from, size_t(cols.copy));
    }
    return result;
}

Picture pictureOfIcon(const Icon& icon) {
    Picture result = Picture::create(kIconSide, kIconSide);
    std::memcpy(result.makePrivate(), icon.pixels(), kIconPixels);
    return result;
}

// A map wider or taller than the largest picture keeps its cells that fit.
Picture pictureOfMap(const Map& map) {
    const int32_t width = int32_t(std::min<int64_t>(int64_t(map.width()) * kIconSide, kMaxPictureSide));
    const int32_t height = int32_t(std::min<int64_t>(int64_t(map.height()) * kIconSide, kMaxPictureSide));
    Picture result = Picture::create(width, height);
    uint8_t* out = result.makePrivate();
    for (int32_t cy = 0; cy * kIconSide < height; ++cy) {
        for (int32_t cx = 0; cx * kIconSide < width; ++cx) {
            const uint8_t* icon = map.cell(cx, cy).icon.pixels();
            const int32_t copyWidth = std::min(kIconSide, width - cx * kIconSide);
            const int32_t copyHeight = std::min(kIconSide, height - cy * kIconSide);
            for (int32_t row = 0; row < copyHeight; ++row) {
                uint8_t* target = out + int64_t(cy * kIconSide + row) * width + cx * kIconSide;
                std::memcpy(target, icon + row * kIconSide, size_t(copyWidth));
            }
        }
    }
    return result;
}

}  // namespace kesto::gfx
