// Palette pixels to and from true colour.
#include "graphics/true_colour.h"

#include <cstring>

#include "graphics/colour_tables.h"
#include "host/memory.h"

namespace kesto::gfx {
namespace {

constexpr int kOpaqueLimit = 128;  // above this a pixel is transparent or shadow

// Pixel count when width x height records fit one allocation, else 0.
int64_t pixelCount(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    const int64_t n = int64_t{width} * height;
    return n * int64_t{sizeof(TrueColourPixel)} <= INT32_MAX ? n : 0;
}

// The index for a transparent or shadow record, or -1 for an opaque one.
int maskIndex(const TrueColourPixel& p) {
    if (p.transparency > kOpaqueLimit) return kTransparentIndex;
    if (p.transparency + p.shadow > kOpaqueLimit) return kShadowIndex;
    return -1;
}

uint8_t clampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// One error line: blue, green, red per pixel, with one pixel of zero padding
// on each side so that x-1 and x+1 always exist.
struct ErrorLine {
    int16_t* at = nullptr;  // errors are differences of bytes: -255..255
    explicit ErrorLine(int32_t width) {
        const auto bytes = static_cast<int32_t>((int64_t{width} + 2) * 3 * sizeof(int16_t));
        at = static_cast<int16_t*>(mem::allocate(bytes));
        std::memset(at, 0, static_cast<std::size_t>(bytes));
    }
    ~ErrorLine() { mem::release(at); }
    ErrorLine(const ErrorLine&) = delete;
    ErrorLine& operator=(const ErrorLine&) = delete;
    int16_t* pixel(int32_t x) { return at + 3 * (x + 1); }
};

// Palette components in record order (blue, green, red), as ints, so the
// error of a pixel costs no conversions.
struct PaletteBgr {
    int16_t c[256][3];
    PaletteBgr() {
        const Palette& p = palette();
        for (int i = 0; i < 256; ++i) {
            c[i][0] = p[i].blue;
            c[i][1] = p[i].green;
            c[i][2] = p[i].red;
        }
    }
};

// Matches one opaque pixel corrected by its neighbours' errors and stores
// its own error, measured against the uncorrected source.
inline uint8_t diffusedIndex(const TrueColourPixel& p, const uint8_t* match, const PaletteBgr& pal,
                             int16_t* errors /* this pixel's slot */) {
    const int16_t* left = errors - 3;  // already this row's
    int16_t* here = errors;            // still the previous row's
    const int16_t* right = errors + 3; // still the previous row's
    const int source[3] = {p.blue, p.green, p.red};
    int t[3];
    for (int c = 0; c < 3; ++c) t[c] = clampByte(source[c] - (left[c] + here[c] + right[c]) * 5 / 8);
    const uint8_t index = match[colourMatchCell8(t[2], t[1], t[0])];
    for (int c = 0; c < 3; ++c) here[c] = static_cast<int16_t>(pal.c[index][c] - source[c]);
    return index;
}

void diffuseRows(uint8_t* pixels, const TrueColourPixel* records, int32_t width, int32_t height) {
    if ((int64_t{width} + 2) * 3 * int64_t{sizeof(int16_t)} > INT32_MAX) return;  // no picture is this wide
    static const PaletteBgr pal;
    const uint8_t* match = gColourTables.colourMatch;
    ErrorLine errors(width);
    for (int32_t y = 0; y < height; ++y) {
        const int64_t row = int64_t{y} * width;
        for (int32_t x = 0; x < width; ++x) {
            const TrueColourPixel& p = records[row + x];
            const int mask = maskIndex(p);
            if (mask >= 0) {
                pixels[row + x] = static_cast<uint8_t>(mask);
                std::memset(errors.pixel(x), 0, 3 * sizeof(int16_t));
            } else {
                pixels[row + x] = diffusedIndex(p, match, pal, errors.pixel(x));
            }
        }
    }
}

}  // namespace

uint8_t indexOfTrueColour(const TrueColourPixel& p) {
    const int mask = maskIndex(p);
    return mask >= 0 ? static_cast<uint8_t>(mask) : matchComponents(p.red, p.green, p.blue);
}

TrueColourPixel* toTrueColour(const uint8_t* pixels, int32_t width, int32_t height) {
    const int64_t n = pixelCount(width, height);
    if (n == 0) return nullptr;
    auto* out = static_cast<TrueColourPixel*>(mem::allocate(static_cast<int32_t>(n * sizeof(TrueColourPixel))));
    const Palette& pal = palette();
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t index = pixels[i];
        if (index == kTransparentIndex) {
            out[i] = {0, 0, 0, 255, 0};
        } else if (index == kShadowIndex) {
            out[i] = {0, 0, 0, 0, 255};
        } else {
            out[i] = {pal[index].blue, pal[index].green, pal[index].red, 0, 0};
        }
    }
    return out;
}

void fromTrueColour(uint8_t* pixels, const TrueColourPixel* records, int32_t width, int32_t height,
                    bool diffuse) {
    const int64_t n = pixelCount(width, height);
    if (n == 0) return;
    if (diffuse) {
        diffuseRows(pixels, records, width, height);
        return;
    }
    for (int64_t i = 0; i < n; ++i) pixels[i] = indexOfTrueColour(records[i]);
}

}  // namespace kesto::gfx
