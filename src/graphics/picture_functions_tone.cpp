// Brightness and masking of pictures.
#include <algorithm>
#include <array>
#include <cmath>

#include "graphics/colour_tables.h"
#include "graphics/palette.h"
#include "graphics/picture_functions.h"
#include "graphics/true_colour.h"
#include "host/memory.h"
#include "values/number_convert.h"

namespace kesto::gfx {

namespace {

using values::roundToInt;

constexpr double kMaxFactor = 1000;

// A scaled 8-bit component as a 6-bit colour-match coordinate.
int scaledCell(double f, uint8_t component) {
    const int32_t v = roundToInt(f * component);
    return v >= 256 ? 63 : v / 4;
}

// Every palette index to the index of its colour scaled by f: the markers
// stay, the unused entries become black.
std::array<uint8_t, 256> brightnessMap(double f) {
    std::array<uint8_t, 256> map{};
    map.fill(kBlackIndex);
    map[kTransparentIndex] = kTransparentIndex;
    map[kShadowIndex] = kShadowIndex;
    const Palette& pal = palette();
    for (int j = kFirstColourIndex; j < kColoursInUse; ++j) {
        const Rgb c = pal[size_t(j)];
        map[size_t(j)] = gColourTables.colourMatch[colourMatchCell(scaledCell(f, c.red), scaledCell(f, c.green),
                                                                   scaledCell(f, c.blue))];
    }
    return map;
}

void brightenInPalette(Picture& picture, double f) {
    const std::array<uint8_t, 256> map = brightnessMap(f);
    uint8_t* p = picture.makePrivate();
    std::transform(p, p + picture->pixelCount(), p, [&](uint8_t i) { return map[i]; });
}

uint8_t scaledByte(double f, uint8_t v) { return uint8_t(std::min(roundToInt(f * v), 255)); }

void brightenInTrueColour(Picture& picture, double f) {
    const int32_t w = picture.width(), h = picture.height();
    TrueColourPixel* records = toTrueColour(picture.pixels(), w, h);
    if (!records) return brightenInPalette(picture, f);  // too large for one allocation of records
    for (int64_t i = 0; i < int64_t(w) * h; ++i) {
        records[i].blue = scaledByte(f, records[i].blue);
        records[i].green = scaledByte(f, records[i].green);
        records[i].red = scaledByte(f, records[i].red);
    }
    fromTrueColour(picture.makePrivate(), records, w, h, true);
    mem::release(records);
}

}  // namespace

// A NaN factor scales by no number at all and leaves the picture as it is.
void brightenPicture(Picture& picture, double factor, bool trueColour) {
    const double f = std::min(std::fabs(factor), kMaxFactor);
    if (f == 1 || std::isnan(f) || picture->pixelCount() <= 0) return;
    if (trueColour)
        brightenInTrueColour(picture, f);
    else
        brightenInPalette(picture, f);
}

void maskPicture(Picture& picture, const Picture& mask) {
    const int32_t w = picture.width(), h = picture.height();
    const int32_t mw = mask.width(), mh = mask.height();
    const uint8_t* m = mask.pixels();
    uint8_t* p = picture.makePrivate();
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = p + int64_t(y) * w;
        if (y >= mh) {
            std::fill(row, row + w, kTransparentIndex);
            continue;
        }
        const uint8_t* maskRow = m + int64_t(y) * mw;
        const int32_t both = std::min(w, mw);
        for (int32_t x = 0; x < both; ++x)
            if (maskRow[x] == kTransparentIndex) row[x] = kTransparentIndex;
        std::fill(row + both, row + w, kTransparentIndex);
    }
}

}  // namespace kesto::gfx
