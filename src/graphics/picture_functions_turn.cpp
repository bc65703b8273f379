// Mirroring and rotation of pictures. Right angles move pixels exactly;
// any other angle samples, for each new pixel, the source pixel its centre
// turns back onto (optionally at double size, filtered back down).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "graphics/picture_functions.h"
#include "values/number_convert.h"

namespace kesto::gfx {

namespace {

using values::roundToInt;

constexpr double kPi = std::numbers::pi;
constexpr double kAngleTolerance = 0.0001;

// Into 0 <= a < 2 pi the way the run-time always has: whole turns of 128
// are added to a negative angle before the remainder is taken. An angle so
// negative that the additions would take too long (or never change it)
// takes its remainder directly.
double normaliseAngle(double a) {
    constexpr double kTurns = 256 * kPi;
    if (a < -kTurns * 4096) {
        a = std::fmod(a, 2 * kPi) + 2 * kPi;
    }
    while (a < 0) a += kTurns;
    return std::fmod(a, 2 * kPi);
}

bool near(double a, double b) { return std::fabs(a - b) < kAngleTolerance; }

// A quarter turn counter-clockwise: new row r, column c is old column r of
// old row height - 1 - c.
void quarterTurn(Picture& picture) {
    const int32_t w = picture.width(), h = picture.height();
    const uint8_t* src = picture.pixels();
    Picture result = Picture::create(h, w);
    uint8_t* dst = result.makePrivate();
    for (int32_t r = 0; r < w; ++r)
        for (int32_t c = 0; c < h; ++c) dst[int64_t(r) * h + c] = src[int64_t(h - 1 - c) * w + r];
    picture = std::move(result);
}

// Three quarter turns: new row r, column c is old column width - 1 - r of
// old row c.
void threeQuarterTurn(Picture& picture) {
    const int32_t w = picture.width(), h = picture.height();
    const uint8_t* src = picture.pixels();
    Picture result = Picture::create(h, w);
    uint8_t* dst = result.makePrivate();
    for (int32_t r = 0; r < w; ++r)
        for (int32_t c = 0; c < h; ++c) dst[int64_t(r) * h + c] = src[int64_t(c) * w + (w - 1 - r)];
    picture = std::move(result);
}

void halfTurn(Picture& picture) {
    uint8_t* p = picture.makePrivate();
    std::reverse(p, p + picture->pixelCount());
}

int32_t turnedSide(double v) { return std::clamp(roundToInt(v), 1, kMaxPictureSide); }

struct Size {
    int32_t width, height;
};

// The bounding box of the turned picture, by quadrant of the angle.
Size turnedSize(double a, int32_t w, int32_t h) {
    const double A = std::atan2(double(h), double(w));
    const double D = std::sqrt(double(w) * w + double(h) * h);
    switch (int(std::floor(a / (kPi / 2)))) {
    case 0: return {turnedSide(std::cos(a - A) * D + 0.4), turnedSide(std::sin(a + A) * D + 0.4)};
    case 1: return {turnedSide(0.4 - std::cos(a + A) * D), turnedSide(std::sin(a - A) * D + 0.4)};
    case 2: return {turnedSide(0.4 - std::cos(a - A) * D), turnedSide(0.4 - std::sin(a + A) * D)};
    default: return {turnedSide(std::cos(a + A) * D + 0.4), turnedSide(0.4 - std::sin(a - A) * D)};
    }
}

// Each new pixel takes the source pixel that its offset from the new
// centre, turned back by a, lands on; outside the source it is transparent.
void turnBySampling(Picture& picture, double a) {
    const int32_t w = picture.width(), h = picture.height();
    const Size size = turnedSize(a, w, h);
    const uint8_t* src = picture.pixels();
    Picture result = Picture::create(size.width, size.height);
    uint8_t* dst = result.makePrivate();
    const int32_t sourceCentreX = w - (w + 1) / 2, sourceCentreY = h - (h + 1) / 2;
    for (int32_t i = 0; i < size.height; ++i) {
        const double dy = i - size.height / 2;
        for (int32_t j = 0; j < size.width; ++j) {
            const double dx = j - size.width / 2;
            const double b = std::atan2(dy, dx) - a;
            const double r = std::sqrt(dx * dx + dy * dy);
            const int64_t sx = int64_t(roundToInt(r * std::cos(b))) + sourceCentreX;
            const int64_t sy = int64_t(roundToInt(r * std::sin(b))) + sourceCentreY;
            const bool inside = sx >= 0 && sx < w && sy >= 0 && sy < h;
            dst[int64_t(i) * size.width + j] = inside ? src[sy * w + sx] : 0;
        }
    }
    picture = std::move(result);
}

}  // namespace

void mirrorLeftRight(Picture& picture) {
    const int32_t w = picture.width();
    uint8_t* p = picture.makePrivate();
    for (int32_t y = 0; y < picture.height(); ++y) std::reverse(p + int64_t(y) * w, p + int64_t(y + 1) * w);
}

void mirrorTopBottom(Picture& picture) {
    const int32_t w = picture.width(), h = picture.height();
    uint8_t* p = picture.makePrivate();
    for (int32_t k = 0; k < h / 2; ++k)
        std::swap_ranges(p + int64_t(k) * w, p + int64_t(k + 1) * w, p + int64_t(h - 1 - k) * w);
}

// A non-finite angle leaves the picture unchanged: it names no direction.
void rotatePicture(Picture& picture, double angle, bool smooth, bool dither) {
    if (!std::isfinite(angle)) return;
    const double a = normaliseAngle(angle);
    if (a < kAngleTolerance) return;
    if (near(a, kPi / 2)) return quarterTurn(picture);
    if (near(a, kPi)) return halfTurn(picture);
    if (near(a, 3 * kPi / 2)) return threeQuarterTurn(picture);

    if (smooth) resizePictureTo(picture, 2 * picture.width(), 2 * picture.height(), false, dither);
    turnBySampling(picture, a);
    if (smooth) resizePictureTo(picture, (picture.width() + 1) / 2, (picture.height() + 1) / 2, true, dither);
}

}  // namespace kesto::gfx
