// Graphic text: where lines go, the default-size spacings, the pen colour
// and dirty cells, line splitting and the centring width.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "display_fixture.h"
#include "graphics/drawing.h"
#include "platform/backend.h"

namespace kesto::gfx::test {
namespace {

// The two values must differ, because penBox tells ink from ground by value alone and reports any
// third value as a failure.
constexpr uint8_t kGround = 223, kPen = 80;

// Starts inside out, so the first pen pixel sets all four edges through min and max. With no pen
// pixel the count stays 0 and the edges keep these starting values, so they mean nothing until the
// count is known to be above 0.
struct Box {
    int32_t left = INT32_MAX, bottom = INT32_MAX, right = -1, top = -1;
    int64_t count = 0;
};

class DrawingTextTest : public DisplayFixture {
protected:
    void SetUp() override {
        // The size has to be set before clear(), which takes its byte counts from the current
        // drawing area and cell grid. Ten by six cells of 32 pixels give 320 x 192.
        setDisplayCells(10, 6);  // 320 x 192
        clear();
        setTextCentringWidth(0);
    }
    void TearDown() override {
        // The centring width outlives a single test, so it goes back to 0 here as well as in
        // SetUp; otherwise a test that set it would shift text drawn by later ones.
        setTextCentringWidth(0);
        DisplayFixture::TearDown();
    }
    static void clear() {
        std::memset(gDrawingArea.pixels, kGround, size_t(gDrawingArea.width) * gDrawingArea.height);
        std::memset(gDisplay.dirtyCells, 0, size_t(gDisplay.cellsAcross) * gDisplay.cellsUp);
    }
    // Pixels of the pen colour, y from the bottom; the rest must be ground.
    static Box penBox() {
        Box b;
        for (int32_t y = 0; y < gDrawingArea.height; ++y)
            for (int32_t x = 0; x < gDrawingArea.width; ++x) {
                const uint8_t p = areaPixel(x, y);
                // EXPECT rather than ASSERT, because a fatal assertion can only be used in a
                // function that returns void. A stray colour is reported with its position and the
                // scan goes on.
                EXPECT_TRUE(p == kGround || p == kPen) << x << "," << y;
                if (p != kPen) continue;
                // Edges are inclusive: a single pen pixel at x = 5 gives left = right = 5.
                b.left = std::min(b.left, x), b.right = std::max(b.right, x);
                b.bottom = std::min(b.bottom, y), b.top = std::max(b.top, y);
                ++b.count;
            }
        return b;
    }
    static GraphicText text(const char* s, int32_t x, int32_t y) {
        GraphicText t;
        t.text = values::Text::fromChars(s, int32_t(std::strlen(s)));
        t.x = x, t.y = y;
        return t;
    }
};

// Only the layout is computed; nothing is drawn. The expected top counts rows from the top of the
// area while y counts from the bottom, hence 192 - 100 - 16 = 76 for a 16 pixel line. For turned
// text the corner moves by the spacing times cosine upwards and times sine to the left, cut to
// whole pixels: at 30 degrees, 32 x 0.866 = 27.7 gives 27, and 32 x sine falls just under 16 in
// floating point and gives 15.
TEST_F(DrawingTextTest, LayoutOfTheFirstLine) {
    struct Case {
        double height, angle, widthFactor;
        bool bold, fixed, italic;
        int32_t spacing, top, left;
    } cases[] = {
        // H = 192, (x, y) = (40, 100)
        {0, 0, 0, false, false, false, 16, 192 - 100 - 16, 40},   // stock font: 16
        {0, 0, 1, true, true, false, 15, 192 - 100 - 15, 40},     // bold fixed: 1 lower
        {0, 0, 1, true, false, false, 16, 192 - 100 - 16, 40},    // bold: 16
        {0, 0, 1, false, true, false, 10, 192 - 100 - 10, 40},    // fixed: 6 lower
        {0, 0, 1, false, false, false, 13, 192 - 100 - 13, 40},   // plain: 3 lower
        {0, 0, 1, false, false, true, 16, 192 - 100 - 16, 40},    // italic: no special case
        {0, 0, 1.0000001, false, false, false, 16, 192 - 100 - 16, 40},  // only exactly 1
        {-0.75, 0, 0, false, false, false, 24, 192 - 100 - 24, 40},      // |height| x 32
        {1, std::numbers::pi / 2, 0, false, false, false, 32, 192 - 100 - 0, 40 - 32},
        {1, std::numbers::pi / 6, 0, false, false, false, 32, 192 - 100 - 27, 40 - 15},
    };
    for (const Case& c : cases) {
        GraphicText t = text("x", 40, 100);
        t.height = c.height, t.angle = c.angle, t.widthFactor = c.widthFactor;
        t.font.bold = c.bold, t.font.fixedPitch = c.fixed, t.font.italic = c.italic;
        const GraphicTextLayout l = graphicTextLayout(t);
        EXPECT_EQ(l.spacing, c.spacing) << c.height << " " << c.angle << " " << c.widthFactor;
        EXPECT_EQ(l.top, c.top) << c.height << " " << c.angle;
        EXPECT_EQ(l.left, c.left) << c.height << " " << c.angle;
    }
}

TEST_F(DrawingTextTest, InkIsThePenColourAboveTheCornerAndEveryCellIsDirty) {
    GraphicText t = text("Hello", 64, 96);
    t.height = 1;
    drawGraphicText(t, kPen);
    const Box b = penBox();
    // Fatal, because an empty box would pass the next three checks with its starting values.
    ASSERT_GT(b.count, 50);
    EXPECT_GE(b.left, 64);
    EXPECT_GE(b.bottom, 96);       // (x, y) is the bottom-left corner of the line
    EXPECT_LT(b.top, 96 + 32);
    EXPECT_LE(b.bottom, 96 + 10);  // descent-free letters stand near the bottom
    // The text covers only a small part of the area, yet every cell is expected to be flagged, not
    // just those under the ink.
    for (int32_t i = 0; i < gDisplay.cellsAcross * gDisplay.cellsUp; ++i) EXPECT_TRUE(gDisplay.dirtyCells[i]) << i;
}

TEST_F(DrawingTextTest, LinesSplitAtCarriageReturnLineFeedOnly) {
    GraphicText one = text("Ab", 10, 150), two = text("Ab\r\nAb", 10, 150);
    one.height = two.height = 0.75;
    drawGraphicText(one, kPen);
    const Box first = penBox();
    clear();
    drawGraphicText(two, kPen);
    const Box both = penBox();
    // Exactly double holds only if the two lines do not overlap and the separator itself leaves no
    // ink.
    EXPECT_EQ(both.count, 2 * first.count);
    EXPECT_EQ(both.top, first.top);
    EXPECT_EQ(both.bottom, first.bottom - 24);  // the second line one spacing lower
    clear();
    GraphicText lone = text("Ab\nAb", 10, 150);
    lone.height = 0.75;
    drawGraphicText(lone, kPen);
    EXPECT_EQ(penBox().bottom, first.bottom);  // a lone line feed stays in its line
}

TEST_F(DrawingTextTest, CentringWidthOfThreeCellsCentresEveryLine) {
    const char* lines[] = {"i", "Wide line", "mid"};
    platform::Fonts& fonts = *platform::backend().fonts();
    for (const char* s : lines) {
        GraphicText t = text(s, 32, 100);
        t.height = 0.5;
        clear();
        drawGraphicText(t, kPen);
        const Box plain = penBox();
        // 96 pixels are three cells of 32. The plain drawing before this ran with width 0, so the
        // two boxes differ only by the centring shift.
        setTextCentringWidth(96);
        clear();
        drawGraphicText(t, kPen);
        const Box centred = penBox();
        // Back to 0 before the next pass, whose first drawing must again be uncentred.
        setTextCentringWidth(0);
        FontAttributes a;
        // Height 0.5 x 32 = 16, so this asks for the font the drawing used and the measured extent
        // applies to it. The release below gives back the use that fontFor counted.
        a.height = 16;
        const platform::FontHandle font = gFontCache.fontFor(a);
        const int32_t extent = fonts.extent(font, s, int32_t(std::strlen(s))).width;
        gFontCache.release(font);
        // A line of 96 pixels or more would not be shifted, so the formula below holds only under
        // this limit. An extent of 40, for example, moves the line right by (96 - 40) / 2 = 28.
        ASSERT_LT(extent, 96) << s;
        EXPECT_EQ(centred.left - plain.left, (96 - extent) / 2) << s;
        EXPECT_EQ(centred.count, plain.count) << s;
    }
}

TEST_F(DrawingTextTest, CentringNeverMovesALineLeftOfX) {
    GraphicText t = text("A line much wider than one cell", 40, 100);
    t.height = 0.5;
    drawGraphicText(t, kPen);
    const Box plain = penBox();
    // One cell is narrower than the text, so (32 - extent) / 2 would be negative; the left edge
    // has to stay where it was without centring.
    setTextCentringWidth(32);
    clear();
    drawGraphicText(t, kPen);
    EXPECT_EQ(penBox().left, plain.left);
}

// The cases push positions to the ends of the 32-bit range and sizes, angles and factors to 3e9 or
// NaN, where sums and conversions to integers could go out of range.
TEST_F(DrawingTextTest, TextFarOutsideOrHugeDrawsOnlyInside) {
    const double far = 3e9;
    const struct {
        int32_t x, y;
        double height, angle, widthFactor;
    } cases[] = {
        {INT32_MAX, 0, 1, 0, 0}, {0, INT32_MIN, 1, 0, 0}, {-2000000, 50, 1, 0, 0},
        {0, 0, far, 0, 0},       {10, 10, 1, NAN, 0},     {10, 10, 1, 0, far},
        {10, 10, NAN, far, NAN},
    };
    for (const auto& c : cases) {
        GraphicText t = text("Far", c.x, c.y);
        t.height = c.height, t.angle = c.angle, t.widthFactor = c.widthFactor;
        drawGraphicText(t, kPen);
        // The returned box is ignored; the check is the expectation inside penBox. The area is not
        // cleared between cases, which does no harm since ink from an earlier case is also the pen
        // colour.
        penBox();  // only ground and pen
    }
}

}  // namespace
}  // namespace kesto::gfx::test
