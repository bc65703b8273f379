// Picture functions on pixel level: exact right-angle turns and the sampled
// general turn, resizing with its mirrors and filter, brightness, masking,
// grabbing the drawing area with black padding, pictures of icons and maps,
// copy on write and packed sources.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "container/packing.h"
#include "graphics/colour_tables.h"
#include "graphics/drawing_area.h"
#include "graphics/maps.h"
#include "graphics/palette.h"
#include "graphics/picture_functions.h"

namespace kesto::gfx {
namespace {

// Checks picture operations pixel by pixel: turning, resizing, brightness, masking, and building
// pictures from the drawing area, icons and maps. Most tests fill a picture with a known pattern,
// run one operation and compare pixels at positions worked out by hand; sampled turns are checked
// at a few points and by their size. Pictures are handles to shared records, so sameAs tells
// whether an operation left the record alone or made a new one. Pixels are stored row by row, and
// for turns y counts upwards. The drawing area tests swap a global buffer for their own and
// restore it afterwards.
constexpr double kPi = std::numbers::pi;

// Opaque and different almost everywhere, so that a misplaced pixel shows.
uint8_t patternAt(int32_t x, int32_t y) { return uint8_t(2 + (x * 7 + y * 13) % 200); }

Picture patterned(int32_t w, int32_t h) {
    Picture p = Picture::create(w, h);
    // makePrivate returns the writable pixels of a record that this handle alone holds.
    uint8_t* px = p.makePrivate();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) px[y * w + x] = patternAt(x, y);
    return p;
}

// One row (or, with a width of 1, one column) of given pixels.
Picture fromPixels(int32_t w, int32_t h, const std::vector<uint8_t>& pixels) {
    Picture p = Picture::create(w, h);
    // The list must hold w x h values: a longer one would run past the picture, a shorter one
    // would leave pixels unset.
    std::memcpy(p.makePrivate(), pixels.data(), pixels.size());
    return p;
}

// There is no range check, so callers must have asserted the size first.
uint8_t at(const Picture& p, int32_t x, int32_t y) { return p.pixels()[y * p.width() + x]; }

std::vector<uint8_t> pixelsOf(const Picture& p) {
    // The pixels are copied, so the result stays valid as a "before" state when the picture is
    // changed later.
    return std::vector<uint8_t>(p.pixels(), p.pixels() + p->pixelCount());
}

// --- rotation ------------------------------------------------------------------

TEST(PictureRotate, QuarterTurnIsCounterClockwiseWithYUp) {
    // Unequal sides make a forgotten swap of width and height show.
    Picture p = patterned(40, 20);
    rotatePicture(p, kPi / 2, false, true);
    ASSERT_EQ(p.width(), 20);
    ASSERT_EQ(p.height(), 40);
    // (x, y) turns to (height - 1 - y, x).
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(at(p, 19 - y, x), patternAt(x, y)) << x << "," << y;
}

TEST(PictureRotate, ThreeQuarterTurnAndMinusQuarterTurnAreClockwise) {
    // Both angles stand for the same turn, so the negative one has to be brought into the range of
    // one full turn first. Pixel (x, y) goes to (y, 39 - x).
    for (double angle : {3 * kPi / 2, -kPi / 2}) {
        Picture p = patterned(40, 20);
        rotatePicture(p, angle, false, true);
        ASSERT_EQ(p.width(), 20);
        ASSERT_EQ(p.height(), 40);
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(at(p, y, 39 - x), patternAt(x, y)) << angle;
    }
}

TEST(PictureRotate, HalfTurnPutsEveryPixelOppositeTheCentre) {
    // With odd sides the middle pixel (2, 1) maps to itself, and the others trade places in pairs.
    Picture p = patterned(5, 3);
    rotatePicture(p, kPi, false, true);
    ASSERT_EQ(p.width(), 5);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(at(p, 4 - x, 2 - y), patternAt(x, y));
}

TEST(PictureRotate, FourQuarterTurnsRestoreThePicture) {
    Picture p = patterned(40, 20);
    const std::vector<uint8_t> before = pixelsOf(p);
    // The size alternates between 20 x 40 and 40 x 20. Right-angle turns only move pixels, so
    // nothing is lost on the way; a sampled turn would not come back exactly.
    for (int i = 0; i < 4; ++i) rotatePicture(p, kPi / 2, false, true);
    EXPECT_EQ(p.width(), 40);
    EXPECT_EQ(p.height(), 20);
    EXPECT_EQ(pixelsOf(p), before);
}

TEST(PictureRotate, NegligibleOrMeaninglessAnglesLeaveTheSameRecord) {
    // 2 pi + 0.00005 is negligible only once the whole turn has been taken off. NaN and the
    // infinities have no direction at all and must not reach the size calculation.
    for (double angle : {0.0, 0.00005, 2 * kPi + 0.00005, -2 * kPi, std::nan(""), double(INFINITY), -double(INFINITY)}) {
        Picture p = patterned(8, 4);
        // The second handle keeps the original record, so the comparison would also reveal a copy
        // with equal pixels.
        const Picture before = p;
        rotatePicture(p, angle, true, true);
        EXPECT_TRUE(p.sameAs(before)) << angle;
    }
}

TEST(PictureRotate, HugeNegativeAngleFinishes) {
    Picture p = patterned(8, 4);
    rotatePicture(p, -1e300, false, true);  // adding whole turns would never change it
    EXPECT_GE(p.width(), 1);
}

// Left half red, right half blue: after a turn by a, the red half lies in
// direction a + pi from the centre and the blue half in direction a.
TEST(PictureRotate, SampledTurnKeepsEachHalfOnItsSideInEveryQuadrant) {
    const uint8_t red = kRedIndex, blue = kBlueIndex;
    // One diagonal angle for each quadrant, plus a small turn each way.
    for (double a : {kPi / 4, 3 * kPi / 4, 5 * kPi / 4, 7 * kPi / 4, 0.3, -0.3}) {
        Picture p = Picture::create(40, 20);
        uint8_t* px = p.makePrivate();
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 40; ++x) px[y * 40 + x] = x < 20 ? red : blue;
        rotatePicture(p, a, false, true);
        // The box around a turned w x h rectangle is w|cos a| + h|sin a| wide and w|sin a| + h|cos
        // a| high. The picture has whole pixels, hence the tolerance of 1.
        const double boxW = std::fabs(40 * std::cos(a)) + std::fabs(20 * std::sin(a));
        const double boxH = std::fabs(40 * std::sin(a)) + std::fabs(20 * std::cos(a));
        EXPECT_NEAR(p.width(), boxW, 1.0) << a;
        EXPECT_NEAR(p.height(), boxH, 1.0) << a;
        const int32_t cx = p.width() / 2, cy = p.height() / 2;
        // The probes lie 12 pixels from the centre along the turned long axis, well inside the
        // half length of 20 and away from the seam between the colours. For a = 0.3 the offset is
        // (11, 4).
        const int32_t ox = int32_t(std::lround(12 * std::cos(a))), oy = int32_t(std::lround(12 * std::sin(a)));
        EXPECT_EQ(at(p, cx + ox, cy + oy), blue) << a;
        EXPECT_EQ(at(p, cx - ox, cy - oy), red) << a;
    }
}

TEST(PictureRotate, SampledTurnLeavesTheCornersTransparent) {
    // Turned by 45 degrees, the square needs a box about 21 x 1.414 = 29.7 wide, and the corners
    // of that box lie outside the square.
    Picture p = fromPixels(21, 21, std::vector<uint8_t>(21 * 21, kWhiteIndex));
    rotatePicture(p, kPi / 4, false, true);
    const int32_t w = p.width(), h = p.height();
    EXPECT_EQ(at(p, 0, 0), kTransparentIndex);
    EXPECT_EQ(at(p, w - 1, h - 1), kTransparentIndex);
    EXPECT_EQ(at(p, w / 2, h / 2), kWhiteIndex);
}

TEST(PictureRotate, SmoothTurnKeepsTheSizeAndAUniformColour) {
    const uint8_t white = matchComponents(255, 255, 255);
    Picture sharp = fromPixels(30, 20, std::vector<uint8_t>(600, white));
    // Both handles share one record here, so turning the first must leave the pixels of the second
    // as they were.
    Picture smooth = sharp;
    rotatePicture(sharp, 0.5, false, false);
    rotatePicture(smooth, 0.5, true, false);
    EXPECT_NEAR(smooth.width(), sharp.width(), 1);
    EXPECT_NEAR(smooth.height(), sharp.height(), 1);
    // Far from the edges the filter sees one colour and must return exactly that colour.
    EXPECT_EQ(at(smooth, smooth.width() / 2, smooth.height() / 2), white);
    EXPECT_EQ(at(smooth, 0, 0), kTransparentIndex);
}

// --- resizing ------------------------------------------------------------------

TEST(PictureResize, SpecialSizes) {
    Picture p = patterned(40, 20);
    // Keeps the source alive so that p can be reset after each request that empties or changes it.
    const Picture original = p;
    resizePicture(p, 2000000 * 32, 2000000 * 32, true, true);
    EXPECT_TRUE(p.sameAs(original)) << "both automatic";
    resizePicture(p, 0, 64, false, true);
    EXPECT_TRUE(p.isEmpty()) << "width 0";
    p = original;
    resizePicture(p, 64, 0, false, true);
    EXPECT_TRUE(p.isEmpty()) << "height 0";
    p = original;
    // The automatic width follows from the height: 40 x 40 / 20 = 80.
    resizePicture(p, 100000, 40, false, true);
    EXPECT_EQ(p.width(), 80) << "automatic width keeps the aspect";
    EXPECT_EQ(p.height(), 40);
    p = original;
    // Here the height would be 1 x 20 / 40 = 0.5, which ends as 0 and so gives the empty picture.
    resizePicture(p, 1, 100000, false, true);
    EXPECT_TRUE(p.isEmpty()) << "automatic height rounds to 0";
}

TEST(PictureResize, MinusOneCellWithAutomaticHeightHalvesAndMirrorsBothWays) {
    Picture p = patterned(64, 64);
    // The automatic height is derived from the signed width, 64 x -32 / 64 = -32, so the minus
    // sign carries over and the picture is mirrored along both axes.
    resizePicture(p, -32, 2000000 * 32, false, true);
    ASSERT_EQ(p.width(), 32);
    ASSERT_EQ(p.height(), 32);
    // Shrinking takes source pixel 2i for position i and mirrors afterwards, so (0, 0) shows
    // source pixel (62, 62).
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(at(p, x, y), patternAt(2 * (31 - x), 2 * (31 - y)));
}

// Nearest pixel is not symmetric, so mirroring before or after shows: an
// enlarging mirror comes first, a shrinking one after.
TEST(PictureResize, NegativeSizeMirrorsBeforeEnlargingAndAfterShrinking) {
    // Position i takes source pixel i x old / new, truncated. From 3 to 5 that is 0, 0, 1, 1, 2,
    // read from the mirrored row 12, 11, 10. From 5 to 3 it is 0, 1, 3, giving 10, 11, 13, which
    // is then mirrored. The other order would give 12, 11, 11, 10, 10 and 14, 13, 11.
    struct Case {
        std::vector<uint8_t> source;
        int32_t width;
        std::vector<uint8_t> expected;
    } cases[] = {
        {{10, 11, 12}, -5, {12, 12, 11, 11, 10}},
        {{10, 11, 12, 13, 14}, -3, {13, 11, 10}},
        {{10, 11, 12}, 5, {10, 10, 11, 11, 12}},
    };
    for (const Case& c : cases) {
        const int32_t n = int32_t(c.source.size());
        Picture row = fromPixels(n, 1, c.source);
        resizePicture(row, c.width, 1, false, true);
        EXPECT_EQ(pixelsOf(row), c.expected) << c.width;
        // The same pixels as a column must give the same result, so both axes follow one rule.
        Picture column = fromPixels(1, n, c.source);
        resizePicture(column, 1, c.width, false, true);
        EXPECT_EQ(pixelsOf(column), c.expected) << "height " << c.width;
    }
}

// White then black, doubled with the filter: the weights (16/17, 1/17),
// (1/2, 1/2), (1/17, 16/17) and (-5/72, 77/72) give the greys 240, 128, 15
// and 0, along whichever axis is resized; the other axis is uniform.
TEST(PictureResize, SmoothDoublingFollowsTheFilterAlongEachAxis) {
    const uint8_t white = kWhiteIndex, black = kBlackIndex;
    // The greys are worked out from exact white and black, so these two entries have to hold
    // first.
    ASSERT_EQ(rgbValue(white), 0xFFFFFFu);
    ASSERT_EQ(rgbValue(black), 0u);
    // White counts 255 and black 0: 16/17 x 255 = 240, half is 127.5, 1/17 x 255 = 15, and the
    // negative weight falls below 0 and is cut off there.
    const std::vector<uint8_t> greys = {matchComponents(240, 240, 240), matchComponents(128, 128, 128),
                                        matchComponents(15, 15, 15), matchComponents(0, 0, 0)};
    Picture row = fromPixels(2, 1, {white, black});
    // Dithering is off, because it could spread rounding errors to neighbours and change single
    // pixels.
    resizePictureTo(row, 4, 3, true, false);
    ASSERT_EQ(row.width(), 4);
    ASSERT_EQ(row.height(), 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(at(row, x, y), greys[size_t(x)]) << x << "," << y;

    Picture column = fromPixels(1, 2, {white, black});
    resizePictureTo(column, 3, 4, true, false);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(at(column, x, y), greys[size_t(y)]) << x << "," << y;
}

TEST(PictureResize, SmoothKeepsAUniformColourAndTransparency) {
    const uint8_t colour = matchComponents(255, 255, 255);
    struct Size {
        // Starting from 20 x 12, the sizes shrink both axes, enlarge both, or shrink one while
        // enlarging the other.
        int32_t w, h;
    } sizes[] = {{17, 9}, {5, 31}, {40, 40}, {3, 3}, {60, 7}};
    // The transparent index takes the same path: averaging transparent pixels must give
    // transparent again, not some visible colour.
    for (uint8_t index : {colour, kTransparentIndex}) {
        for (const Size& s : sizes) {
            Picture p = fromPixels(20, 12, std::vector<uint8_t>(240, index));
            resizePictureTo(p, s.w, s.h, true, true);
            ASSERT_EQ(p.width(), s.w);
            ASSERT_EQ(p.height(), s.h);
            EXPECT_EQ(pixelsOf(p), std::vector<uint8_t>(size_t(s.w * s.h), index)) << s.w << "x" << s.h;
        }
    }
}

TEST(PictureResize, SameSizeKeepsTheRecord) {
    Picture p = patterned(7, 5);
    const Picture before = p;
    // Smoothing and dithering are switched on to show that an unchanged size skips them as well.
    resizePictureTo(p, 7, 5, true, true);
    EXPECT_TRUE(p.sameAs(before));
}

// Many small pictures and requests, for the sanitizer as much as for the
// sizes: a resize gives exactly the size asked for, a turn its bounding box.
TEST(PictureFunctions, RandomRequestsGiveTheSizesAskedFor) {
    // The fixed seed repeats the same requests on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 300; ++round) {
        const int32_t w = pick(1, 24), h = pick(1, 24);
        const bool smooth = pick(0, 1) == 1, dither = pick(0, 1) == 1;
        Picture p = patterned(w, h);
        // The range includes 0 and negative sizes: 0 on either axis gives the empty picture, a
        // negative size the mirrored picture of that absolute size.
        const int32_t nw = pick(-50, 50), nh = pick(-50, 50);
        resizePicture(p, nw, nh, smooth, dither);
        if (nw == 0 || nh == 0) {
            EXPECT_TRUE(p.isEmpty());
        } else {
            EXPECT_EQ(p.width(), std::abs(nw)) << w << "x" << h << " to " << nw << "x" << nh;
            EXPECT_EQ(p.height(), std::abs(nh)) << w << "x" << h << " to " << nw << "x" << nh;
        }
        Picture q = patterned(w, h);
        // The range covers more than three whole turns in each direction.
        const double a = std::uniform_real_distribution<double>(-20, 20)(random);
        rotatePicture(q, a, smooth, dither);
        const double boxW = std::fabs(w * std::cos(a)) + std::fabs(h * std::sin(a));
        const double boxH = std::fabs(w * std::sin(a)) + std::fabs(h * std::cos(a));
        // A turned picture has at least one pixel each way, so the expected box is raised to 1
        // before comparing.
        EXPECT_NEAR(q.width(), std::max(boxW, 1.0), 1.5) << w << "x" << h << " by " << a;
        EXPECT_NEAR(q.height(), std::max(boxH, 1.0), 1.5) << w << "x" << h << " by " << a;
    }
}

// --- brightness ------------------------------------------------------------------

TEST(PictureBrightness, FactorsOfOneChangeNothing) {
    // The sign of the factor has no effect, so -1 must also return without making a new record.
    for (double f : {1.0, -1.0}) {
        for (bool trueColour : {false, true}) {
            Picture p = patterned(6, 6);
            const Picture before = p;
            brightenPicture(p, f, trueColour);
            EXPECT_TRUE(p.sameAs(before)) << f;
        }
    }
}

TEST(PictureBrightness, HalfInThePaletteMapsWhiteToMidGreyAndKeepsMarkers) {
    for (double f : {0.5, -0.5}) {
        // Half of 255 is about 128, and in the grey ramp 139 at index 217 is the closest match.
        // The markers keep their index, and the unused entry 230, which is black, comes out as the
        // regular black index.
        Picture p = fromPixels(5, 1, {kWhiteIndex, kTransparentIndex, kShadowIndex, 230, kBlackIndex});
        brightenPicture(p, f, false);
        EXPECT_EQ(pixelsOf(p), (std::vector<uint8_t>{217, kTransparentIndex, kShadowIndex, kBlackIndex, kBlackIndex}))
            << f;
    }
}

TEST(PictureBrightness, LargeFactorsSaturate) {
    const uint8_t white = matchComponents(255, 255, 255);
    const uint8_t grey = matchComponents(128, 128, 128);
    for (bool trueColour : {false, true}) {
        // The markers sit between the greys so that a change to them, or to the pixels beside
        // them, would show. Even after the limit, 128 x 1000 is far above 255, so each component
        // has to stop at 255.
        Picture p = fromPixels(6, 1, {grey, grey, kTransparentIndex, grey, kShadowIndex, grey});
        brightenPicture(p, 1e9, trueColour);  // limited to 1000
        EXPECT_EQ(pixelsOf(p), (std::vector<uint8_t>{white, white, kTransparentIndex, white, kShadowIndex, white}))
            << trueColour;
    }
}

TEST(PictureBrightness, TrueColourHalfOfWhiteAveragesMidGrey) {
    Picture p = fromPixels(16, 16, std::vector<uint8_t>(256, kWhiteIndex));
    brightenPicture(p, 0.5, true);
    // The grey ramp has 139 and 115 but no 128, so single pixels may differ from the target and
    // only the average is compared. The lowest byte of the colour number is red, which stands for
    // the grey level.
    double sum = 0;
    for (uint8_t i : pixelsOf(p)) sum += rgbValue(i) & 0xFF;
    EXPECT_NEAR(sum / 256, 128, 6);
}

// --- masking -----------------------------------------------------------------------

TEST(PictureMask, ClearsWhereTheMaskIsTransparentAndOutsideIt) {
    Picture p = fromPixels(4, 3, {10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33});
    // The mask is laid at (0, 0) and is one column and one row smaller than the picture, so column
    // 3 and row 2 are cleared as well. Its 5s only mean "keep"; their colour is not taken over.
    const Picture mask = fromPixels(3, 2, {5, 0, 5, 0, 5, 5});
    maskPicture(p, mask);
    EXPECT_EQ(pixelsOf(p), (std::vector<uint8_t>{10, 0, 12, 0, 0, 21, 22, 0, 0, 0, 0, 0}));
}

TEST(PictureMask, AWiderMaskOnlyUsesItsOwnRows) {
    Picture p = fromPixels(2, 2, {10, 11, 20, 21});
    // Row 1 of the mask starts at its element 3. Stepping by the picture's width of 2 would read
    // elements 2 and 3, both 0, and wrongly clear pixel 21.
    const Picture mask = fromPixels(3, 2, {5, 5, 0, 0, 5, 5});
    maskPicture(p, mask);
    EXPECT_EQ(pixelsOf(p), (std::vector<uint8_t>{10, 11, 0, 21}));
}

// --- copy on write and packed sources -------------------------------------------------

TEST(PictureFunctions, ChangesNeverReachAnotherHolder) {
    // Each operation really alters the pattern; the 1 x 1 transparent mask, for example, clears
    // the whole picture. An operation that returned early would keep the shared record and fail
    // the sameAs check.
    const std::vector<std::pair<const char*, std::function<void(Picture&)>>> operations = {
        {"mirror x", [](Picture& p) { mirrorLeftRight(p); }},
        {"mirror y", [](Picture& p) { mirrorTopBottom(p); }},
        {"half turn", [](Picture& p) { rotatePicture(p, kPi, false, true); }},
        {"brightness", [](Picture& p) { brightenPicture(p, 0.5, false); }},
        {"true-colour brightness", [](Picture& p) { brightenPicture(p, 0.5, true); }},
        {"mask", [](Picture& p) { maskPicture(p, fromPixels(1, 1, {0})); }},
    };
    for (const auto& [name, operation] : operations) {
        const Picture held = patterned(6, 4);
        const std::vector<uint8_t> before = pixelsOf(held);
        // Both handles share one record until the operation runs.
        Picture working = held;
        operation(working);
        EXPECT_FALSE(working.sameAs(held)) << name;
        EXPECT_EQ(pixelsOf(held), before) << name;
    }
    // A default picture refers to one shared static record. Mirroring gives this handle a record
    // of its own, so it no longer counts as empty, while a new default picture still does.
    Picture empty;
    mirrorLeftRight(empty);
    EXPECT_FALSE(empty.isEmpty()) << "the static empty picture is never written";
    EXPECT_TRUE(Picture().isEmpty());
}

TEST(PictureFunctions, PackedPicturesAreUnpackedFirst) {
    const Picture source = patterned(12, 5);
    // The stored form is a 4-byte length followed by the packed data; 60 is the pixel count of 12
    // x 5, and the bound leaves room for the worst case.
    std::vector<uint8_t> stored(4 + pack::packImageBound(60));
    const size_t n = pack::packImage(stored.data() + 4, source.pixels(), 60, 12);
    // The length is written lowest byte first.
    for (int i = 0; i < 4; ++i) stored[size_t(i)] = uint8_t(n >> (8 * i));

    Picture mirrored = Picture::fromPacked(12, 5, stored.data());
    mirrorLeftRight(mirrored);
    EXPECT_EQ(at(mirrored, 0, 3), patternAt(11, 3));

    Picture turned = Picture::fromPacked(12, 5, stored.data());
    rotatePicture(turned, kPi / 2, false, true);
    // By the quarter-turn rule (x, y) goes to (height - 1 - y, x), so (7, 1) lands on (3, 7).
    EXPECT_EQ(at(turned, 4 - 1, 7), patternAt(7, 1));

    Picture resized = Picture::fromPacked(12, 5, stored.data());
    resizePictureTo(resized, 24, 10, false, true);
    // Doubling maps the last pixel (23, 9) back to (11, 4), the last pixel of the source.
    EXPECT_EQ(at(resized, 23, 9), patternAt(11, 4));
}

// --- pictures of other images ------------------------------------------------------------

class DrawingAreaFixture : public ::testing::Test {
protected:
    static constexpr int32_t kW = 64, kH = 48;
    void SetUp() override {
        // The drawing area is global, so the old buffer is kept for TearDown; otherwise it would
        // still point into this fixture after its end.
        saved_ = gDrawingArea;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) pixels_[y * kW + x] = patternAt(x, y);
        gDrawingArea = ImageBuffer{kW, kH, pixels_};
    }
    void TearDown() override { gDrawingArea = saved_; }

    // Each pixel of the grab is the area's pixel at the same place, or black.
    static void expectGrab(int32_t x, int32_t y, int32_t w, int32_t h) {
        const Picture p = pictureFromDrawingArea(gDrawingArea, x, y, w, h);
        // A failed ASSERT ends only this helper, not the test that called it.
        ASSERT_EQ(p.width(), w);
        ASSERT_EQ(p.height(), h);
        for (int32_t j = 0; j < h; ++j) {
            for (int32_t i = 0; i < w; ++i) {
                // The sums use 64 bits so that the extreme start positions cannot overflow the
                // check itself.
                const int64_t ax = int64_t(x) + i, ay = int64_t(y) + j;
                const bool inside = ax >= 0 && ax < kW && ay >= 0 && ay < kH;
                ASSERT_EQ(at(p, i, j), inside ? patternAt(int32_t(ax), int32_t(ay)) : kBlackIndex)
                    << "grab " << x << "," << y << " " << w << "x" << h << " at " << i << "," << j;
            }
        }
    }

    ImageBuffer saved_;
    uint8_t pixels_[kW * kH];
};

TEST_F(DrawingAreaFixture, GrabAtMinusOneCellIsBlackOnTheLeft) {
    // The grab starts 32 pixels left of the area, so its columns 0 to 31 are black and column 32
    // shows the area's column 0.
    const Picture p = pictureFromDrawingArea(gDrawingArea, -32, 0, 64, 32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(at(p, x, y), kBlackIndex);
    expectGrab(-32, 0, 64, 32);
}

TEST_F(DrawingAreaFixture, GrabPadsEverySideWithBlack) {
    // The cases cover the exact area, a part inside it, overhang on each side, a grab larger than
    // the area, and grabs that miss it. At x = 50 with width 30, 14 columns are real and 16 black.
    const int32_t cases[][4] = {
        {0, 0, kW, kH},     {10, 5, 20, 30},    {50, 0, 30, 10},    {0, -7, 10, 20},  {3, 40, 10, 20},
        {-5, -5, 80, 60},   {100, 0, 8, 8},     {0, 100, 8, 8},     {-100, -100, 8, 8}, {-10, 0, 5, 5},
        {INT32_MIN, 0, 4, 4}, {0, INT32_MIN, 4, 4},
    };
    for (const auto& c : cases) expectGrab(c[0], c[1], c[2], c[3]);
}

TEST_F(DrawingAreaFixture, GrabSizes) {
    // These sizes take the whole area instead of padding up to the number given.
    const Picture whole = pictureFromDrawingArea(gDrawingArea, 0, 0, 2000000 * 32, 2000000 * 32);
    EXPECT_EQ(whole.width(), kW);
    EXPECT_EQ(whole.height(), kH);
    EXPECT_EQ(pixelsOf(whole), std::vector<uint8_t>(pixels_, pixels_ + kW * kH));
    // A size of 0 or below gives the empty picture; a negative size does not mirror here, unlike
    // in resizePicture.
    EXPECT_TRUE(pictureFromDrawingArea(gDrawingArea, 0, 0, 0, 10).isEmpty());
    EXPECT_TRUE(pictureFromDrawingArea(gDrawingArea, 0, 0, 10, -1).isEmpty());
    EXPECT_TRUE(pictureFromDrawingArea(gDrawingArea, 0, 0, INT32_MIN, 10).isEmpty());
}

TEST(PictureOfImages, IconAndMapPixelsLandInPlace) {
    Icon a = Icon::create(), b = Icon::create();
    uint8_t* pa = a.pixelsForOverwrite();
    uint8_t* pb = b.pixelsForOverwrite();
    // i % 32 is the column and i / 32 the row. The second icon uses a shifted pattern, so swapping
    // the two icons would show.
    for (int32_t i = 0; i < kIconPixels; ++i) {
        pa[i] = patternAt(i % 32, i / 32);
        pb[i] = patternAt(i % 32 + 5, i / 32 + 1);
    }
    const Picture ofIcon = pictureOfIcon(a);
    ASSERT_EQ(ofIcon.width(), 32);
    EXPECT_EQ(std::memcmp(ofIcon.pixels(), a.pixels(), kIconPixels), 0);

    Map map = Map::create(2, 3);
    map.makePrivate();
    map.cellInPlace(1, 0).icon = a;
    map.cellInPlace(0, 2).icon = b;
    const Picture ofMap = pictureOfMap(map);
    ASSERT_EQ(ofMap.width(), 64);
    ASSERT_EQ(ofMap.height(), 96);
    // Cell (1, 0) starts at pixel (32, 0) and cell (0, 2) at (0, 64), because each cell is 32 x 32
    // pixels.
    EXPECT_EQ(at(ofMap, 32 + 3, 7), a.pixels()[7 * 32 + 3]);
    EXPECT_EQ(at(ofMap, 31, 64 + 31), b.pixels()[31 * 32 + 31]);
    // Cell (0, 0) was given no icon and must show the pixels of the default icon.
    EXPECT_EQ(at(ofMap, 0, 0), Icon().pixels()[0]);
}

}  // namespace
}  // namespace kesto::gfx
