// Drawing into the drawing area: pen shapes, lines and their end dots,
// rectangles, boxes, flood fill against a plain breadth-first fill, rings,
// discs, spheres, triangles, pictures by transparency class, the colour of
// a point, dirty cells, the capture's geometry, and coordinates far outside
// the display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "compiler/catalogue.h"
#include "display_fixture.h"
#include "engine/registry.h"
#include "graphics/colour_tables.h"
#include "graphics/drawing.h"
#include "graphics/pictures.h"

namespace kesto::gfx::test {
namespace {

constexpr uint8_t kBlack = 223, kRed = 2, kWhite = 212, kGreen = 80;

using Pixels = std::set<std::pair<int32_t, int32_t>>;

class DrawingTest : public DisplayFixture {
protected:
    void SetUp() override { setDisplayCells(20, 15); }  // 640 x 480, black

    // Every pixel of the drawing area with this index.
    static Pixels pixelsOf(uint8_t index) {
        Pixels out;
        for (int32_t y = 0; y < gDrawingArea.height; ++y)
            for (int32_t x = 0; x < gDrawingArea.width; ++x)
                if (areaPixel(x, y) == index) out.insert({x, y});
        return out;
    }
    static size_t countOf(uint8_t index) {
        return size_t(std::count(gDrawingArea.pixels, gDrawingArea.pixels + gDrawingArea.width * gDrawingArea.height, index));
    }
    // Writes the buffer directly, so it leaves the dirty marks alone; a test that checks them has
    // to call clearDirty as well.
    static void clearArea(uint8_t index = kBlack) {
        std::memset(gDrawingArea.pixels, index, size_t(gDrawingArea.width) * gDrawingArea.height);
    }
    static void clearDirty() {
        std::memset(gDisplay.dirtyCells, 0, size_t(gDisplay.cellsAcross) * gDisplay.cellsUp);
    }
    // A cell is given as (column, row) with row 0 at the bottom, like the pixels: pixel (40, 70)
    // lies in cell (1, 2).
    static Pixels dirtyCells() {
        Pixels out;
        for (int32_t r = 0; r < gDisplay.cellsUp; ++r)
            for (int32_t c = 0; c < gDisplay.cellsAcross; ++c)
                if (cellDirty(c, r)) out.insert({c, r});
        return out;
    }
    // All four edges are part of the square, unlike fillBox, which leaves out its far edges:
    // square(10, 20, 12, 21) is what a box from (10, 20) to (13, 22) fills.
    static Pixels square(int32_t left, int32_t bottom, int32_t right, int32_t top) {
        Pixels out;
        for (int32_t y = bottom; y <= top; ++y)
            for (int32_t x = left; x <= right; ++x) out.insert({x, y});
        return out;
    }
};

struct Box {
    int32_t left, right, bottom, top;
    friend bool operator==(const Box&, const Box&) = default;
};
Box boundsOf(const Pixels& p) {
    // The bounds start inverted so that the first pixel sets all four. For an empty set they stay
    // inverted, which matches no real extent.
    Box b{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
    for (auto [x, y] : p) b = {std::min(b.left, x), std::max(b.right, x), std::min(b.bottom, y), std::max(b.top, y)};
    return b;
}

// --- pen dots -----------------------------------------------------------------

TEST_F(DrawingTest, FixedPenShapesHaveTheirExtentAndCutCorners) {
    // An extent runs from -(w - 1) / 2 to w / 2 in whole numbers, so an even pen reaches one pixel
    // further right and up: width 4 spans -1 to 2. The counts are the full square less its cut
    // corners, 16 - 4 = 12 for width 4 and 81 - 12 = 69 for width 9.
    struct Case {
        int32_t w;
        Box extent;  // relative to the dot's pixel
        size_t count;
    } cases[] = {
        {1, {0, 0, 0, 0}, 1},     {2, {0, 1, 0, 1}, 4},     {3, {-1, 1, -1, 1}, 9},
        {4, {-1, 2, -1, 2}, 12},  {5, {-2, 2, -2, 2}, 21},  {6, {-2, 3, -2, 3}, 32},
        {7, {-3, 3, -3, 3}, 37},  {8, {-3, 4, -3, 4}, 52},  {9, {-4, 4, -4, 4}, 69},
    };
    for (const Case& c : cases) {
        clearArea();
        drawPenDot(kRed, c.w, 100, 200);
        const Pixels drawn = pixelsOf(kRed);
        const Box b = boundsOf(drawn);
        EXPECT_EQ((Box{b.left - 100, b.right - 100, b.bottom - 200, b.top - 200}), c.extent) << "width " << c.w;
        EXPECT_EQ(drawn.size(), c.count) << "width " << c.w;
        if (c.w >= 4) {
            EXPECT_FALSE(drawn.count({b.left, b.top})) << "corner of width " << c.w;
        }
    }
}

TEST_F(DrawingTest, PointOfWidthTwoCoversTheSquareUpAndRight) {
    drawPenDot(kRed, 2, 96, 128);  // (3, 4) cells
    EXPECT_EQ(pixelsOf(kRed), square(96, 128, 97, 129));
}

TEST_F(DrawingTest, WidePenSearchesAnUnevenBox) {
    // Width 10 at (100, 100): the box runs from x - 4 to x + 5, so the disc
    // reaches 5 pixels right and up but only 4 left and down.
    drawPenDot(kRed, 10, 100, 100);
    const Pixels drawn = pixelsOf(kRed);
    EXPECT_TRUE(drawn.count({105, 100}));
    EXPECT_TRUE(drawn.count({100, 105}));
    EXPECT_FALSE(drawn.count({95, 100}));
    EXPECT_FALSE(drawn.count({100, 95}));
    EXPECT_EQ(boundsOf(drawn), (Box{96, 105, 96, 105}));
}

TEST_F(DrawingTest, PenDotsAtTheEdgeOrFarOutsideWriteOnlyInside) {
    drawPenDot(kRed, 3, 0, 0);
    EXPECT_EQ(pixelsOf(kRed), square(0, 0, 1, 1));
    clearArea();
    // The widths cover the fixed shapes, the first searched disc and sizes beyond the display.
    // Even the widest pen reaches only about 2^30 pixels from its centre and so stays short of the
    // display. The sums must not wrap round into it: INT32_MIN less half a width does not fit 32
    // bits.
    for (int32_t w : {1, 9, 10, 20000, INT32_MAX}) {
        drawPenDot(kRed, w, INT32_MIN, INT32_MIN);
        drawPenDot(kRed, w, INT32_MAX, 5);
    }
    EXPECT_TRUE(pixelsOf(kRed).empty());
}

TEST_F(DrawingTest, WidthsOfZeroOrLessDrawNothing) {
    for (int32_t w : {0, -1, INT32_MIN}) {
        drawPenDot(kRed, w, 50, 50);
        drawLine(kRed, w, 10, 10, 90, 40);
        drawRectangle(kRed, w, 10, 10, 90, 40);
        drawCircle(kRed, w, 100, 100, 1);
    }
    drawCircle(kRed, 0.4, 100, 100, 1);  // the ring's width is the pen less 0.4
    EXPECT_TRUE(pixelsOf(kRed).empty());
}

// --- lines ------------------------------------------------------------------

TEST_F(DrawingTest, VerticalLineOfWidthThreeIsThreeLinesInTwoColumns) {
    // Columns trunc(-0.5) = 0, trunc(0.5) = 0 and trunc(1.5) = 1 over rows
    // 0..31, then 3 x 3 dots at (0, 0) and (0, 32), clipped.
    drawLine(kRed, 3, 0, 0, 0, 32);
    EXPECT_EQ(pixelsOf(kRed), square(0, 0, 1, 33));
}

TEST_F(DrawingTest, ThinLinesAreExactInEveryDirection) {
    Pixels diagonalUp, diagonalDown, flat, steep;
    for (int32_t i = 0; i <= 10; ++i) {
        diagonalUp.insert({20 + i, 20 + i});
        diagonalDown.insert({20 + i, 30 - i});
    }
    for (int32_t i = 0; i <= 20; ++i) flat.insert({40 + i, 10});
    for (int32_t i = 0; i <= 20; ++i) steep.insert({10, 40 + i});
    // Each line is drawn from both ends and must give the same pixels, so rounding may not depend
    // on the direction. Both end points belong to the line: 20 to 30 gives 11 pixels.
    struct Case {
        int32_t x1, y1, x2, y2;
        const Pixels& expected;
    } cases[] = {
        {20, 20, 30, 30, diagonalUp}, {30, 30, 20, 20, diagonalUp}, {20, 30, 30, 20, diagonalDown},
        {30, 20, 20, 30, diagonalDown}, {40, 10, 60, 10, flat},   {60, 10, 40, 10, flat},
        {10, 40, 10, 60, steep},        {10, 60, 10, 40, steep},
    };
    for (const Case& c : cases) {
        clearArea();
        drawLine(kRed, 1, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(pixelsOf(kRed), c.expected) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST_F(DrawingTest, ZeroLengthLineIsOneDot) {
    drawLine(kRed, 3, 50, 50, 50, 50);
    EXPECT_EQ(pixelsOf(kRed), square(49, 49, 51, 51));
}

TEST_F(DrawingTest, WideLinesAreSolidBands) {
    // A shallow and a steep line of width 5: every pixel on the centre line
    // and its two neighbours across it is covered. The long sides are odd,
    // so no point falls on an exact half, where neighbouring lines of the
    // bundle, accumulated separately, may round apart.
    drawLine(kRed, 5, 100, 100, 301, 161);
    drawLine(kGreen, 5, 400, 50, 440, 401);
    const Pixels red = pixelsOf(kRed), green = pixelsOf(kGreen);
    // Only the middle three of the five pixels are asked for, because where the outer lines of the
    // bundle fall depends on rounding. At x = 200 the centre is 100 + 100 * 61 / 201 = 130.35, so
    // rows 129 to 131 must be red.
    for (int32_t x = 100; x <= 301; ++x) {
        const int32_t y = int32_t(std::lround(100 + (x - 100) * 61.0 / 201));
        for (int32_t d = -1; d <= 1; ++d) EXPECT_TRUE(red.count({x, y + d})) << x << "," << y + d;
    }
    for (int32_t y = 50; y <= 401; ++y) {
        const int32_t x = int32_t(std::lround(400 + (y - 50) * 40.0 / 351));
        for (int32_t d = -1; d <= 1; ++d) EXPECT_TRUE(green.count({x + d, y})) << x + d << "," << y;
    }
}

TEST_F(DrawingTest, LinesFromFarOutsideDrawTheirVisiblePart) {
    // From INT32_MIN + 5 to 50 is a span of 2147483693, more than an int32_t holds, so the
    // difference needs a wider type. Stepping through the part outside would also take over two
    // thousand million steps.
    drawLine(kRed, 1, INT32_MIN + 5, 10, 50, 10);
    drawLine(kGreen, 1, 70, INT32_MAX - 3, 70, 20);
    Pixels red, green;
    for (int32_t x = 0; x <= 50; ++x) red.insert({x, 10});
    for (int32_t y = 20; y < 480; ++y) green.insert({70, y});
    EXPECT_EQ(pixelsOf(kRed), red);
    EXPECT_EQ(pixelsOf(kGreen), green);
}

TEST_F(DrawingTest, LinesOfAnyWidthAndReachFinish) {
    // Finishing at all is half of the test: a pen this wide means a bundle of about 2^31 lines,
    // far more than could sensibly be drawn one by one.
    drawLine(kRed, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    drawLine(kRed, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX);
    EXPECT_EQ(countOf(kRed), size_t(640 * 480));
}

// --- rectangles and boxes ---------------------------------------------------

TEST_F(DrawingTest, RectangleOutlineOfWidthOne) {
    drawRectangle(kRed, 1, 20, 15, 10, 10);  // corners in any order
    Pixels expected;
    for (int32_t x = 10; x <= 20; ++x) expected.insert({x, 10}), expected.insert({x, 15});
    for (int32_t y = 10; y <= 15; ++y) expected.insert({10, y}), expected.insert({20, y});
    EXPECT_EQ(pixelsOf(kRed), expected);
}

TEST_F(DrawingTest, RectangleBandsAreCentredOnTheEdges) {
    drawRectangle(kRed, 3, 10, 10, 30, 25);
    const Pixels drawn = pixelsOf(kRed);
    // A band of width 3 takes one pixel on each side of its edge: the left one covers columns 9 to
    // 11 and the right one 29 to 31, while 12 and 28 stay empty. The points below test these inner
    // limits.
    EXPECT_EQ(boundsOf(drawn), (Box{9, 31, 9, 26}));
    for (auto [x, y] : std::vector<std::pair<int, int>>{{11, 20}, {29, 20}, {20, 11}, {20, 24}})
        EXPECT_TRUE(drawn.count({x, y})) << x << "," << y;
    for (auto [x, y] : std::vector<std::pair<int, int>>{{12, 20}, {28, 20}, {20, 12}, {20, 23}})
        EXPECT_FALSE(drawn.count({x, y})) << x << "," << y;
}

TEST_F(DrawingTest, RectangleWithAHugePenFillsTheArea) {
    drawRectangle(kRed, INT32_MAX, 100, 100, 200, 200);
    EXPECT_EQ(countOf(kRed), size_t(640 * 480));
}

TEST_F(DrawingTest, FilledBoxes) {
    // The larger coordinate on each axis is left out, whichever corner it comes from: 10 to 13
    // fills columns 10, 11 and 12. Equal coordinates therefore give an empty box, and a box from
    // -5 to 2 keeps columns 0 and 1 after clipping.
    struct Case {
        int32_t x1, y1, x2, y2;
        Pixels expected;
    } cases[] = {
        {10, 20, 13, 22, square(10, 20, 12, 21)},
        {13, 22, 10, 20, square(10, 20, 12, 21)},
        {-5, -5, 2, 1, square(0, 0, 1, 0)},
        {0, 0, 64000000, 64000000, square(0, 0, 639, 479)},  // the default corners
        {5, 5, 5, 50, {}},
        {700, 0, 800, 10, {}},
    };
    for (const Case& c : cases) {
        clearArea();
        fillBox(kRed, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(pixelsOf(kRed), c.expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

// --- flood fill -------------------------------------------------------------

// A plain breadth-first 4-connected fill to compare with.
void referenceFill(std::vector<uint8_t>& px, int32_t w, int32_t h, int32_t x, int32_t y, uint8_t colour) {
    const uint8_t target = px[size_t(y) * w + x];
    // Without this return the fill would not end: painted pixels would still equal the target and
    // be queued again.
    if (target == colour) return;
    std::deque<std::pair<int32_t, int32_t>> queue{{x, y}};
    px[size_t(y) * w + x] = colour;
    while (!queue.empty()) {
        auto [cx, cy] = queue.front();
        queue.pop_front();
        for (auto [nx, ny] : {std::pair{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}}) {
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || px[size_t(ny) * w + nx] != target) continue;
            // Pixels are painted as they are queued, not as they are taken out, so none enters the
            // queue twice.
            px[size_t(ny) * w + nx] = colour;
            queue.push_back({nx, ny});
        }
    }
}

TEST_F(DrawingTest, FloodFillReachesExactlyTheConnectedSet) {
    // Noise of about half the pixels makes a maze of winding, branching
    // regions; a serpentine wall makes one region as long as the display.
    uint32_t seed = 12345;
    const auto noise = [&](int32_t x, int32_t y) {
        seed = seed * 1103515245 + 12345;
        (void)x;
        (void)y;
        return (seed >> 16) & 1 ? kWhite : kBlack;
    };
    const auto serpentine = [](int32_t x, int32_t y) {
        // Odd rows are walls with a single gap, at the right end for y = 1, at the left for y = 3,
        // and so on by turns, so the path has to run along a whole row to reach the next. It is
        // more than 150000 pixels long, too deep for a fill that recursed once per pixel to be a
        // good idea.
        const bool wall = y % 2 == 1 && ((y / 2) % 2 ? x != 0 : x != 639);
        return wall ? kWhite : kBlack;
    };
    for (int pattern = 0; pattern < 2; ++pattern) {
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x) areaPixel(x, y) = pattern ? serpentine(x, y) : noise(x, y);
        std::vector<uint8_t> expected(gDrawingArea.pixels, gDrawingArea.pixels + 640 * 480);
        const int32_t sx = 320, sy = 240;
        // The noise may have put a wall at the start. Both copies get the same black start, so the
        // two fills work from equal pictures.
        areaPixel(sx, sy) = kBlack;
        expected[size_t(sy) * 640 + sx] = kBlack;
        referenceFill(expected, 640, 480, sx, sy, kRed);
        floodFill(kRed, sx, sy);
        EXPECT_EQ(std::memcmp(gDrawingArea.pixels, expected.data(), expected.size()), 0) << "pattern " << pattern;
    }
}

TEST_F(DrawingTest, FloodFillDoesNotLeakThroughDiagonals) {
    // A diagonal line of white: the black below it is not 4-connected to
    // the black above it.
    for (int32_t i = 0; i < 480; ++i) areaPixel(i, i) = kWhite;
    // The wall runs from (0, 0) to (479, 479), from the bottom row to the top one, so there is no
    // way round it; (600, 10) lies on its lower right side.
    floodFill(kRed, 600, 10);
    EXPECT_EQ(areaPixel(0, 10), kBlack);
    EXPECT_EQ(areaPixel(10, 0), kRed);
    EXPECT_EQ(areaPixel(10, 10), kWhite);
}

TEST_F(DrawingTest, FloodFillWithTheSameColourOrOutsideChangesNothing) {
    fillBox(kRed, 0, 0, 10, 10);
    clearDirty();
    floodFill(kRed, 5, 5);
    floodFill(kGreen, -1, 5);
    floodFill(kGreen, 5, 480);
    EXPECT_EQ(pixelsOf(kRed), square(0, 0, 9, 9));
    EXPECT_TRUE(pixelsOf(kGreen).empty());
    EXPECT_TRUE(dirtyCells().empty());
}

// --- circles, discs and spheres ----------------------------------------------

TEST_F(DrawingTest, RingsOfAWidePenStepOutwardByOnePixelOrSo) {
    // Radius 1 cell, width 3: rings of radius 30.7, 31.4, 32.1 and 32.8,
    // which cross the axes at 31, 31, 32 and 33 pixels.
    drawCircle(kRed, 3, 200, 200, 1);
    const Pixels drawn = pixelsOf(kRed);
    for (int32_t d = 31; d <= 33; ++d) {
        EXPECT_TRUE(drawn.count({200 + d, 200})) << d;
        EXPECT_TRUE(drawn.count({200 - d, 200})) << d;
        EXPECT_TRUE(drawn.count({200, 200 + d})) << d;
        EXPECT_TRUE(drawn.count({200, 200 - d})) << d;
    }
    EXPECT_FALSE(drawn.count({230, 200}));
    EXPECT_FALSE(drawn.count({234, 200}));
    for (auto [x, y] : drawn) {
        const double r = std::hypot(x - 200, y - 200);
        // The limits allow half a pixel of rounding inside the innermost and outside the outermost
        // ring: 30.7 - 0.5 and 32.8 + 0.5.
        EXPECT_TRUE(r >= 30.2 && r <= 33.3) << x << "," << y << " at " << r;
    }
}

TEST_F(DrawingTest, RingIsSymmetricInAllEightOctants) {
    drawCircle(kRed, 1, 300, 200, 2.3);
    const Pixels drawn = pixelsOf(kRed);
    ASSERT_FALSE(drawn.empty());
    for (auto [x, y] : drawn) {
        const int32_t dx = x - 300, dy = y - 200;
        // These mirrorings about the axes and diagonals are checked for each drawn pixel, and
        // combined they produce all eight octants.
        for (auto [u, v] : {std::pair{dx, dy}, {-dx, dy}, {dx, -dy}, {dy, dx}, {-dy, -dx}})
            EXPECT_TRUE(drawn.count({300 + u, 200 + v})) << dx << "," << dy;
    }
}

TEST_F(DrawingTest, SmallestRingIsAPlusWithoutItsCentre) {
    // Radius 0 with width 2 leaves one ring of radius 0.5: offsets beyond
    // the radius give no point, offset 0 gives the four neighbours.
    drawCircle(kRed, 2, 100, 100, 0);
    EXPECT_EQ(pixelsOf(kRed), (Pixels{{100, 101}, {100, 99}, {101, 100}, {99, 100}}));
}

TEST_F(DrawingTest, CircleFarOutsideDrawsOnlyTheArcThatCrosses) {
    // Centre 100000 pixels left of the display, radius through x = 100.
    const double radius = 100100.0 / 32;
    drawCircle(kRed, 1, -100000, 240, radius);
    const Pixels drawn = pixelsOf(kRed);
    ASSERT_FALSE(drawn.empty());
    // A pen of 1 puts its ring (1 - 0.4) / 2 = 0.3 inside the radius: 100100 - 0.3 = 100099.7. The
    // tolerance is just over half the diagonal of a pixel, 0.707.
    for (auto [x, y] : drawn) EXPECT_NEAR(std::hypot(x + 100000.0, y - 240.0), 100099.7, 0.71);
    EXPECT_TRUE(drawn.count({100, 240}));
}

TEST_F(DrawingTest, CirclesOfAnyReachFinish) {
    drawCircle(kRed, 1e12, 320, 240, 0);
    // At 1e300 a step of 0.7 no longer changes a double, and infinity or NaN meets no ordinary end
    // condition, so a loop from ring to ring has to be bounded by other means. None of these large
    // values fits an int32_t either.
    drawCircle(kRed, 1e12, INT32_MIN, INT32_MIN, 1e300);
    drawCircle(kRed, INFINITY, 0, 0, INFINITY);
    drawCircle(kRed, NAN, 0, 0, NAN);
    const Pixels drawn = pixelsOf(kRed);
    EXPECT_TRUE(drawn.count({320, 241}));
    EXPECT_TRUE(drawn.count({639, 479}));
}

TEST_F(DrawingTest, DiscIsAPenDotOfTheDiameter) {
    struct Case {
        // The diameter in pixels is the radius times 64: 3/64 gives pen 3 with its 9 pixels, 9/64
        // gives pen 9 with 69. A radius of 1e12 gives a diameter beyond int32_t, and nothing is
        // drawn.
        double radius;
        size_t count;
    } cases[] = {{1.0 / 64, 1}, {3.0 / 64, 9}, {9.0 / 64, 69}, {0, 0}, {-1, 0}, {1e12, 0}};
    for (const Case& c : cases) {
        clearArea();
        drawDisc(kRed, 300, 300, c.radius);
        EXPECT_EQ(countOf(kRed), c.count) << c.radius;
    }
}

TEST_F(DrawingTest, SphereShadesItsGroupFromTheUpperLeft) {
    struct Case {
        uint8_t colour;
        // Shading runs from the given index to the end of its group and then to black: starting at
        // 2 uses 2 to 7, while starting at 7 leaves only 7 itself before the black.
        std::set<int> shades;  // the indices it may use
    } cases[] = {
        {kRed, {2, 3, 4, 5, 6, 7, 223}},
        {7, {7, 223}},
        {kWhite, {212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223}},
    };
    for (const Case& c : cases) {
        // The background has to be an index outside the expected shades. The default black would
        // not do, as black is the darkest shade of each sphere here.
        clearArea(kGreen);
        drawSphere(c.colour, 200, 200, 2);  // diameter 128
        std::set<int> used;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                if (areaPixel(x, y) != kGreen) used.insert(areaPixel(x, y));
        EXPECT_TRUE(std::includes(c.shades.begin(), c.shades.end(), used.begin(), used.end())) << int(c.colour);
        EXPECT_EQ(used.size(), c.shades.size()) << int(c.colour);
        EXPECT_EQ(areaPixel(200 - 32, 200 + 32), c.colour);  // the light point
        // The point lies 44 * 1.414 = 62 pixels from the centre, just inside the radius of 64 and
        // opposite the light, where the shade has run down to black.
        EXPECT_EQ(areaPixel(200 + 44, 200 - 44), kBlack);
    }
}

TEST_F(DrawingTest, SphereWithoutDiameterDrawsNothing) {
    drawSphere(kRed, 100, 100, 0.007);  // round(0.448) = 0
    drawSphere(kRed, 100, 100, -3);
    EXPECT_TRUE(pixelsOf(kRed).empty());
}

// --- triangles --------------------------------------------------------------

TEST_F(DrawingTest, DefaultTriangleIsTheLowerLeftHalfOfACell) {
    fillTriangle(kRed, 0, 0, 32, 0, 0, 32);
    Pixels expected;
    // The vertices and the slanted edge are included, so the triangle is 33 pixels wide at the
    // bottom, reaching one pixel into the neighbouring cell, and has 561 pixels in all.
    for (int32_t y = 0; y <= 32; ++y)
        for (int32_t x = 0; x <= 32 - y; ++x) expected.insert({x, y});
    EXPECT_EQ(pixelsOf(kRed), expected);
}

TEST_F(DrawingTest, TriangleDoesNotDependOnTheOrderOfItsVertices) {
    const std::pair<int32_t, int32_t> v[3] = {{50, 30}, {300, 120}, {120, 400}};
    fillTriangle(kRed, v[0].first, v[0].second, v[1].first, v[1].second, v[2].first, v[2].second);
    const Pixels first = pixelsOf(kRed);
    // An empty result would let the comparisons below pass without proving anything; this triangle
    // has an area of about 43100 pixels.
    ASSERT_GT(first.size(), 1000u);
    for (auto [a, b, c] : {std::tuple{0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}) {
        clearArea();
        fillTriangle(kRed, v[a].first, v[a].second, v[b].first, v[b].second, v[c].first, v[c].second);
        EXPECT_EQ(pixelsOf(kRed), first) << a << b << c;
    }
}

TEST_F(DrawingTest, TrianglesWithExtremeVerticesStayInside) {
    // At the height of the display the two slanted edges pass about 2^30 pixels to either side, so
    // all of it is covered. Coordinate differences reach 2^32 - 1, and a product of two of them
    // exceeds a signed 64-bit integer.
    fillTriangle(kRed, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, 0, INT32_MAX);
    EXPECT_EQ(countOf(kRed), size_t(640 * 480));
    clearArea();
    fillTriangle(kRed, INT32_MAX, INT32_MAX, INT32_MAX, 0, INT32_MAX, INT32_MIN);
    EXPECT_TRUE(pixelsOf(kRed).empty());
}

// --- pictures ---------------------------------------------------------------

Picture pictureOf(int32_t w, int32_t h, const std::vector<uint8_t>& pixels) {
    // The vector must hold w * h indices, bottom row first; its size is what sets the number of
    // bytes copied.
    Picture p = Picture::create(w, h);
    std::memcpy(p.makePrivate(), pixels.data(), pixels.size());
    return p;
}

TEST_F(DrawingTest, PictureClassesDecideHowItIsDrawn) {
    const Picture opaque = pictureOf(2, 2, {10, 11, 12, 13});
    const Picture seeThrough = pictureOf(2, 2, {0, 1, 12, 13});
    const Picture invisible = pictureOf(2, 2, {0, 0, 0, 0});
    clearArea(kWhite);
    drawPicture(opaque, 10, 10, 0, 0, 100, 100);
    drawPicture(seeThrough, 20, 10, 0, 0, 100, 100);
    drawPicture(invisible, 30, 10, 0, 0, 100, 100);
    EXPECT_EQ(std::vector<int>({areaPixel(10, 10), areaPixel(11, 10), areaPixel(10, 11), areaPixel(11, 11)}),
              std::vector<int>({10, 11, 12, 13}));
    EXPECT_EQ(std::vector<int>({areaPixel(20, 10), areaPixel(21, 10), areaPixel(20, 11), areaPixel(21, 11)}),
              std::vector<int>({kWhite, 214, 12, 13}));  // shadow darkens white two steps
    EXPECT_EQ(countOf(kWhite), size_t(640 * 480 - 4 - 3));
}

TEST_F(DrawingTest, PictureRectanglesAreClippedOnBothSides) {
    // A 4 x 3 picture whose pixel (x, y) is 20 + 4y + x.
    std::vector<uint8_t> px;
    // The twelve indices from 20 to 31 are all different, so the index found in the area tells
    // which source pixel got there.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) px.push_back(uint8_t(20 + 4 * y + x));
    const Picture p = pictureOf(4, 3, px);
    struct Case {
        // x and y are the place in the area, sx and sy the start in the picture. At x = -1 the
        // first source column falls outside, so area column 0 shows source column 1, index 21, and
        // three of the four columns remain: 3 x 3 = 9 pixels, although 9 x 9 were asked for.
        int32_t x, y, sx, sy, w, h;
        std::vector<std::tuple<int, int, int>> expected;  // area x, y, index
        size_t count;
    } cases[] = {
        {100, 100, 1, 1, 2, 1, {{100, 100, 25}, {101, 100, 26}}, 2},
        {-1, 0, 0, 0, 9, 9, {{0, 0, 21}, {2, 0, 23}, {0, 2, 29}}, 9},   // x moves the source
        {0, -2, 2, 0, 9, 9, {{0, 0, 30}, {1, 0, 31}}, 2},               // y likewise
        {638, 479, 0, 0, 9, 9, {{638, 479, 20}, {639, 479, 21}}, 2},    // limited to the display
        {100, 100, -5, -5, 1, 1, {{100, 100, 20}}, 1},                  // source start limited to 0
        {100, 100, 4, 0, 9, 9, {}, 0},                                  // no source left
        {100, 100, 0, 0, 0, 3, {}, 0},
        {INT32_MIN, 0, 0, 0, 9, 9, {}, 0},
        {INT32_MAX, 0, 0, 0, INT32_MAX, 9, {}, 0},
    };
    for (const Case& c : cases) {
        clearArea(kWhite);
        drawPicture(p, c.x, c.y, c.sx, c.sy, c.w, c.h);
        for (auto [x, y, index] : c.expected) EXPECT_EQ(areaPixel(x, y), index) << c.x << "," << c.y << ": " << x << "," << y;
        EXPECT_EQ(countOf(kWhite), size_t(640 * 480) - c.count) << c.x << "," << c.y;
    }
}

// --- colour of a point, dirty cells -----------------------------------------

TEST_F(DrawingTest, PointColourReadsTheRgbValueOrZeroOutside) {
    areaPixel(5, 6) = kRed;
    areaPixel(639, 479) = kGreen;
    EXPECT_EQ(pointColour(5, 6), 0x0000FFu);
    EXPECT_EQ(pointColour(639, 479), 0x00FF00u);
    // Black also reads as 0, so the result alone does not tell a black point from one outside.
    EXPECT_EQ(pointColour(0, 0), 0u);  // black
    for (auto [x, y] : std::vector<std::pair<int32_t, int32_t>>{{-1, 0}, {640, 0}, {0, 480}, {INT32_MIN, INT32_MIN}})
        EXPECT_EQ(pointColour(x, y), 0u);
}

TEST_F(DrawingTest, OperationsMarkTheCellsTheyTouch) {
    struct Case {
        const char* what;
        void (*draw)();
        // Marks may cover more than the change: the line on row 63 also marks cell row 2, which
        // begins at pixel 64, because the marked band is a little wider than the pen. An extra
        // mark costs only a needless update, while a missing one would leave old pixels on show.
        Pixels cells;
    } cases[] = {
        {"point", [] { drawPenDot(kRed, 1, 40, 70); }, {{1, 2}}},
        {"dot across a corner", [] { drawPenDot(kRed, 2, 63, 63); }, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
        {"box", [] { fillBox(kRed, 32, 0, 96, 32); }, {{1, 0}, {2, 0}}},
        {"line", [] { drawLine(kRed, 1, 40, 40, 80, 40); }, {{1, 1}, {2, 1}}},
        {"line next to a cell edge", [] { drawLine(kRed, 1, 40, 63, 80, 63); }, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
        {"picture", [] { drawPicture(pictureOf(2, 2, {5, 5, 5, 5}), 31, 0, 0, 0, 2, 2); }, {{0, 0}, {1, 0}}},
        {"flood", [] { fillBox(kWhite, 0, 0, 640, 31); clearDirty(); floodFill(kRed, 5, 5); },
         square(0, 0, 19, 0)},
    };
    for (const Case& c : cases) {
        clearArea();
        clearDirty();
        c.draw();
        EXPECT_EQ(dirtyCells(), c.cells) << c.what;
    }
}

// --- screen capture ---------------------------------------------------------

TEST_F(DrawingTest, CapturedPixelsAreMatchedAndTurnedBottomUp) {
    std::vector<platform::PaletteEntry> shot(size_t(640) * 480, platform::PaletteEntry{0, 0, 0});
    shot[0] = {255, 0, 0};                    // top-left on the screen
    shot[size_t(479) * 640 + 639] = {0, 255, 0};  // bottom-right
    shot[size_t(100) * 640 + 1] = {255, 255, 255};
    clearDirty();
    storeCapturedPixels(shot.data());
    // Row 0 of the shot is the top of the screen and lands in the top row of the area, 479; shot
    // row 100 becomes 479 - 100 = 379.
    EXPECT_EQ(areaPixel(0, 479), kRed);
    EXPECT_EQ(areaPixel(639, 0), kGreen);
    EXPECT_EQ(areaPixel(1, 379), kWhite);
    EXPECT_EQ(countOf(kBlack), size_t(640 * 480 - 3));
    EXPECT_EQ(dirtyCells().size(), size_t(20 * 15));
}

TEST_F(DrawingTest, CaptureTakesAnUnzoomedAreaCentredInTheDisplay) {
    gDisplay.offsetX = 7;
    gDisplay.offsetY = 3;
    gDisplay.zoom = 1.5;  // zoomed 960 x 720: the capture starts a quarter in
    // (960 - 640) / 2 = 160 and (720 - 480) / 2 = 120 are added to the offsets. The rectangle
    // itself keeps 640 x 480, one captured pixel for each pixel of the area.
    EXPECT_EQ(captureClientRect(), (platform::Rect{7 + 160, 3 + 120, 7 + 160 + 640, 3 + 120 + 480}));
    gDisplay.zoom = 1;
    EXPECT_EQ(captureClientRect(), (platform::Rect{7, 3, 647, 483}));
}

// Uses the plain fixture, because a capture needs a window on show, which showMap provides and the
// SetUp of DrawingTest does not.
class CaptureTest : public DisplayFixture {};

TEST_F(CaptureTest, FailedCaptureLeavesTheAreaAndShowsTheWindowAgain) {
    showMap(4, 3);
    areaPixel(3, 3) = kRed;
    captureScreen();  // the test window cannot capture
    EXPECT_EQ(areaPixel(3, 3), kRed);
    EXPECT_TRUE(window.shown);
    EXPECT_GE(events.timersDelivered, 9);  // it waited for the screen beneath to repaint
}

// --- handlers ---------------------------------------------------------------

TEST(DrawingHandlers, EveryDrawingElementButGraphicTextHasItsHandler) {
    // An element without a handler silently does not compile, so a missing
    // attach line would only show as a program that draws less.
    engine::registerAllHandlers();
    const std::set<int> graphicText = {367, 768};
    std::set<int> seen;
    for (const compiler::ElementType& e : compiler::allElements()) {
        if (e.subject != compiler::Subject::Drawing || graphicText.count(e.id)) continue;
        for (const compiler::Form& form : e.forms()) {
            // An element that has no forms is not entered here, so the comparison at the end
            // notices it.
            seen.insert(e.id);
            EXPECT_NE(form.handler(compiler::slot::kMain), nullptr) << e.id << " " << e.name;
        }
    }
    // The exact set guards against a loop that finds no elements, and a new drawing element has to
    // be added here on purpose.
    EXPECT_EQ(seen, (std::set<int>{133, 305, 308, 313, 318, 323, 326, 330, 334, 341, 387, 421}));
}

}  // namespace
}  // namespace kesto::gfx::test
