// Resizing pictures: nearest pixel, or filtered in true colour with the
// Mitchell-Netravali cubic (B = C = 1/3), one axis at a time. When the
// height shrinks the vertical pass runs first so that the horizontal pass
// has fewer rows to work on.
#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/picture_functions.h"
#include "graphics/true_colour.h"
#include "host/memory.h"
#include "values/number_convert.h"

namespace kesto::gfx {

namespace {

using values::roundToInt;

// --- nearest pixel -----------------------------------------------------------

// Source position for each of length destination positions.
std::vector<int32_t> nearestSources(int32_t oldLength, int32_t length) {
    std::vector<int32_t> source(static_cast<size_t>(length));
    const double step = double(oldLength) / length;
    // Positions are rounded down, so 2 pixels stretched to 4 read sources 0, 0, 1, 1, and 4 shrunk
    // to 2 read 0, 2. The limit keeps a product that rounds up from passing the last source pixel.
    for (int32_t i = 0; i < length; ++i) source[size_t(i)] = std::min(int32_t(std::floor(step * i)), oldLength - 1);
    return source;
}

void resizeNearest(Picture& picture, int32_t w, int32_t h) {
    const int32_t oldWidth = picture.width();
    // Both position tables are worked out once, so the pixel loop needs only lookups.
    const std::vector<int32_t> columns = nearestSources(oldWidth, w);
    const std::vector<int32_t> rows = nearestSources(picture.height(), h);
    const uint8_t* src = picture.pixels();
    Picture result = Picture::create(w, h);
    uint8_t* dst = result.makePrivate();
    for (int32_t j = 0; j < h; ++j) {
        const uint8_t* from = src + int64_t(rows[size_t(j)]) * oldWidth;
        uint8_t* to = dst + int64_t(j) * w;
        for (int32_t i = 0; i < w; ++i) to[i] = from[columns[size_t(i)]];
    }
    // The old picture is replaced last because src points into its pixels until the copy is
    // finished.
    picture = std::move(result);
}

// --- filtered ----------------------------------------------------------------

double mitchellNetravali(double t) {
    // t is a distance and must not be negative. The two pieces meet at t = 1 with 1/18, and the
    // second reaches 0 at t = 2. Between them it dips below zero, so a weighted sum can leave the
    // range of its inputs.
    if (t < 1) return (7 * t * t * t - 12 * t * t + 16.0 / 3) / 6;
    if (t < 2) return ((-7.0 / 3) * t * t * t + 12 * t * t - 20 * t + 32.0 / 3) / 6;
    return 0;
}

// The source positions that feed one destination position and their weights.
struct Contributors {
    // weights[n] belongs to source position first + n.
    int32_t first = 0;
    std::vector<double> weights;
};

std::vector<Contributors> filterWeights(int32_t oldLength, int32_t length) {
    const double scale = double(length) / oldLength;
    // When shrinking, the filter widens by the reduction so that every source pixel contributes;
    // when enlarging it keeps its natural width of two pixels each side.
    const double fs = std::max(1 / scale, 1.0);
    const double reach = 2 * fs + 0.0000001;
    std::vector<Contributors> table(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        const double c = i / scale;
        Contributors& entry = table[size_t(i)];
        entry.first = std::max(roundToInt(c - reach), 0);
        // last is exclusive. Positions beyond either end of the source are left out, which is why
        // the weights need rescaling below.
        const int32_t last = std::min(roundToInt(c + reach) + 1, oldLength);
        double sum = 0;
        for (int32_t k = entry.first; k < last; ++k) {
            entry.weights.push_back(mitchellNetravali(std::fabs((k - c) / fs)) / fs);
            sum += entry.weights.back();
        }
        // Rescaling to a sum of 1 keeps brightness even, notably at the edges. For 4 pixels shrunk
        // to 2, position 1 has centre 2 and weights of about 0.028, 0.267, 0.444 and 0.267; they
        // add up to 1.007 and are divided by that.
        if (sum != 0 && sum != 1)
            for (double& wgt : entry.weights) wgt /= sum;
    }
    return table;
}

// The clamp is needed because negative filter weights can push a sum below 0 or above 255, which
// would not survive the conversion to a byte.
uint8_t channelByte(double v) { return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

// Weighted sum of the source records; colours next to transparency and
// shadow are brightened back to what the opaque part alone would give.
TrueColourPixel blend(const TrueColourPixel* src, int64_t step, const Contributors& from) {
    double sum[5] = {};
    // step is the distance between neighbouring sources: 1 along a row, the row width down a
    // column.
    const TrueColourPixel* p = src + from.first * step;
    for (double wgt : from.weights) {
        sum[0] += wgt * p->blue;
        sum[1] += wgt * p->green;
        sum[2] += wgt * p->red;
        sum[3] += wgt * p->transparency;
        sum[4] += wgt * p->shadow;
        p += step;
    }
    const double a = sum[3] + sum[4];
    // The upper limit keeps the divisor below positive: at a = 255 it would be zero, and overshoot
    // can take a beyond that. At a = 127.5 the boost is the square root of 2, so a colour sum of
    // 100 becomes about 141.
    if (a > 0.0001 && a < 254) {
        const double boost = std::sqrt(1 / (1 - a / 255));
        for (int c = 0; c < 3; ++c) sum[c] *= boost;
    }
    return {channelByte(sum[0]), channelByte(sum[1]), channelByte(sum[2]), channelByte(sum[3]), channelByte(sum[4])};
}

TrueColourPixel* newRecords(int64_t count) {
    // The byte count is narrowed to 32 bits, so callers must have passed the record count through
    // recordsFit. The caller owns the block and frees it with mem::release.
    return static_cast<TrueColourPixel*>(mem::allocate(int32_t(count * int64_t(sizeof(TrueColourPixel)))));
}

// Records of width x height resampled along one axis to length; returns a
// new array (the old one is released).
TrueColourPixel* resampleRows(TrueColourPixel* src, int32_t width, int32_t height, int32_t length) {
    const std::vector<Contributors> table = filterWeights(width, length);
    TrueColourPixel* dst = newRecords(int64_t(length) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t i = 0; i < length; ++i)
            dst[int64_t(y) * length + i] = blend(src + int64_t(y) * width, 1, table[size_t(i)]);
    // Released only after the last blend has read it; the caller must go on with the returned
    // pointer.
    mem::release(src);
    return dst;
}

// The same contract as resampleRows, but along the height: src is consumed, the width stays, and
// each column is read with a step of one row.
TrueColourPixel* resampleColumns(TrueColourPixel* src, int32_t width, int32_t height, int32_t length) {
    const std::vector<Contributors> table = filterWeights(height, length);
    TrueColourPixel* dst = newRecords(int64_t(width) * length);
    for (int32_t j = 0; j < length; ++j)
        for (int32_t x = 0; x < width; ++x) dst[int64_t(j) * width + x] = blend(src + x, width, table[size_t(j)]);
    mem::release(src);
    return dst;
}

bool recordsFit(int64_t count) { return count * int64_t(sizeof(TrueColourPixel)) <= INT32_MAX; }

}  // namespace

void resizeSmoothInOrder(Picture& picture, int32_t w, int32_t h, bool dither, bool verticalFirst) {
    w = std::clamp(w, 1, kMaxPictureSide);
    h = std::clamp(h, 1, kMaxPictureSide);
    const int32_t oldWidth = picture.width(), oldHeight = picture.height();
    // The first pass leaves an array of this size. Going from 100 x 100 to 50 x 20 it holds 2000
    // records with vertical first and 5000 with horizontal first.
    const int64_t between = verticalFirst ? int64_t(oldWidth) * h : int64_t(w) * oldHeight;
    TrueColourPixel* records = nullptr;
    if (recordsFit(between) && recordsFit(int64_t(w) * h))
        records = toTrueColour(picture.pixels(), oldWidth, oldHeight);
    // A null pointer stands for both cases, a size that failed the check and a conversion that
    // returned nothing. Nothing has been changed yet, so the nearest-pixel path can start from the
    // original picture.
    if (!records) return resizeNearest(picture, w, h);  // too large to filter in one allocation

    if (verticalFirst) {
        // An axis that keeps its length is skipped. The second pass must be given the length the
        // first one produced, here h rows instead of oldHeight.
        if (h != oldHeight) records = resampleColumns(records, oldWidth, oldHeight, h);
        if (w != oldWidth) records = resampleRows(records, oldWidth, h, w);
    } else {
        if (w != oldWidth) records = resampleRows(records, oldWidth, oldHeight, w);
        if (h != oldHeight) records = resampleColumns(records, w, oldHeight, h);
    }
    Picture result = Picture::create(w, h);
    fromTrueColour(result.makePrivate(), records, w, h, dither);
    mem::release(records);
    picture = std::move(result);
}

namespace {

// --- the picture function's sizes ---------------------------------------------

bool automatic(int32_t size) { return size < -kMaxPictureSide || size > kMaxPictureSide; }
int32_t limitSize(double v) { return std::clamp(roundToInt(v), -kMaxPictureSide, kMaxPictureSide); }

}  // namespace

void resizePictureTo(Picture& picture, int32_t width, int32_t height, bool smooth, bool dither) {
    width = std::clamp(width, 1, kMaxPictureSide);
    height = std::clamp(height, 1, kMaxPictureSide);
    // An unchanged size returns before any conversion, so smooth and dither have no effect on it.
    if (width == picture.width() && height == picture.height()) return;
    if (smooth)
        resizeSmoothInOrder(picture, width, height, dither, height < picture.height());
    else
        resizeNearest(picture, width, height);
}

void resizePicture(Picture& picture, int32_t w, int32_t h, bool smooth, bool dither) {
    const bool autoWidth = automatic(w), autoHeight = automatic(h);
    if (autoWidth && autoHeight) return;
    const int32_t oldWidth = picture.width(), oldHeight = picture.height();
    // Empty pictures and zero sizes end here, ahead of the divisions by the old sides.
    if (oldWidth == 0 || oldHeight == 0 || (!autoWidth && w == 0) || (!autoHeight && h == 0)) {
        picture.setEmpty();
        return;
    }
    // The automatic side takes over the sign of the given one: 128 x 32 with h = -64 gives w =
    // -256, so both axes are mirrored.
    if (autoWidth) w = limitSize(double(h) / oldHeight * oldWidth);
    if (autoHeight) h = limitSize(oldHeight * (double(w) / oldWidth));
    // An automatic side can round to nothing: 1000 x 10 resized to width 10 has a height of 0.1,
    // which becomes 0.
    if (w == 0 || h == 0) {
        picture.setEmpty();
        return;
    }
    // A mirror that enlarges is done first, on the smaller picture.
    const bool mirrorXFirst = w < 0 && -w > oldWidth, mirrorXAfter = w < 0 && !mirrorXFirst;
    // Each negative side is mirrored exactly once. With an old height of 32, h = -64 flips the 32
    // rows before enlarging, and h = -16 flips the 16 rows left after shrinking.
    const bool mirrorYFirst = h < 0 && -h > oldHeight, mirrorYAfter = h < 0 && !mirrorYFirst;
    if (mirrorXFirst) mirrorLeftRight(picture);
    if (mirrorYFirst) mirrorTopBottom(picture);
    // The signs are used up by the mirrors, so only magnitudes go on. With equal magnitudes this
    // call changes nothing and the later mirror still runs.
    resizePictureTo(picture, std::abs(w), std::abs(h), smooth, dither);
    if (mirrorXAfter) mirrorLeftRight(picture);
    if (mirrorYAfter) mirrorTopBottom(picture);
}

}  // namespace kesto::gfx
