// Colour numbers and the colour functions of the language.
#include "graphics/colour_functions.h"

#include <cmath>

#include "graphics/colour_tables.h"

namespace kesto::gfx {
namespace {

constexpr double kColourModulus = 16777216.0;  // 2^24

// round(value x 255) limited to 0..255; NaN counts as 0. Limiting before
// rounding keeps huge values at 255 instead of overflowing an integer.
int componentByte(double value) {
    const double scaled = value * 255.0;
    if (!(scaled > 0.0)) return 0;
    if (scaled >= 255.0) return 255;
    return static_cast<int>(std::nearbyint(scaled));
}

}  // namespace

uint32_t colourBits(double number) {
    const double whole = std::nearbyint(number);  // ties to even in the default rounding mode
    if (!std::isfinite(whole)) return 0;
    // For an integer, the value modulo 2^24 is exactly its low 24 bits in
    // two's complement, however large the number is.
    double low = std::fmod(whole, kColourModulus);
    if (low < 0) low += kColourModulus;
    return static_cast<uint32_t>(low);
}

uint8_t matchColourNumber(double number) {
    const uint32_t bits = colourBits(number);
    return matchComponents(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);
}

double colourConstant(const uint8_t* iconPixels) {
    constexpr int kSamplePixel = 16 * 32 + 16;
    return rgbValue(iconPixels ? iconPixels[kSamplePixel] : kWhiteIndex);
}

double colourFromComponents(double red, double green, double blue) {
    return componentByte(red) + 256.0 * componentByte(green) + 65536.0 * componentByte(blue);
}

double colourWithBrightness(double colour, double brightness) {
    const int c = matchColourNumber(colour);
    int first = (c - kFirstColourIndex) / kShadesPerGroup * kShadesPerGroup + kFirstColourIndex;
    int levels = kShadesPerGroup + 1;  // the shades and black
    if (first >= kFirstGreyIndex) {
        first = kFirstGreyIndex;
        levels = kGreyLevels;
    }
    const double k = std::nearbyint(brightness * (levels - 1));
    if (!(k > 0.0)) return 0;  // also NaN
    const int level = k > levels - 1 ? levels - 1 : static_cast<int>(k);
    return rgbValue(static_cast<uint8_t>(first + levels - 1 - level));
}

}  // namespace kesto::gfx
