// The main window's images on the headless backend: the run-time's own icon
// and arrow cursor, region cursors made from icon planes with their hot
// spots, and the own arrow in full screen.
#include <gtest/gtest.h>

#include "display_fixture.h"
#include "graphics/input.h"
#include "graphics/input_mouse.h"
#include "graphics/window_images.h"
#include "platform/headless/headless_backend.h"

namespace kesto::gfx::test {
namespace {

constexpr uint8_t kBlack = 223, kWhite = 212, kYellow = 56;

class WindowImagesTest : public DisplayFixture {
protected:
    platform::headless::HeadlessBackend backend;
    platform::headless::HeadlessWindow& hw = backend.headlessWindow();

    void SetUp() override {
        setMainMap(10, 8, Icon());
        attachWindow(&hw, &backend.headlessEvents());
        setDisplayCells(10, 8);
        ASSERT_TRUE(createMainWindow(values::Text::fromChars("test", 4)));
        redraw();
    }
    void TearDown() override {
        gCursorRegions.clear();
        DisplayFixture::TearDown();
    }
    // The cursor the window shows with the mouse over display pixel (x, y
    // from the bottom), as the window system asks before a mouse message.
    const platform::CursorImage* cursorOver(int32_t x, int32_t y) {
        hw.cursorRequest({x, gDisplay.height - 1 - y});
        return hw.cursorImage(hw.cursor());
    }
};

TEST_F(WindowImagesTest, TheWindowShowsTheOwnIcon) {
    const auto own = ownIconPixels();
    ASSERT_TRUE(own);
    const std::vector<uint8_t>* shown = hw.iconPixels(hw.icon());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(std::equal(shown->begin(), shown->end(), own->begin()));
    EXPECT_EQ((*own)[0], 0);                     // rounded corners are transparent
    EXPECT_NE((*own)[16 * kIconSide + 16], 0);  // the middle is drawn
}

TEST_F(WindowImagesTest, OwnArrowIsWhiteWithABlackOutlineAndItsTipIsTheHotSpot) {
    const auto arrow = ownCursorImage();
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->hotSpot, (platform::Point{0, 0}));
    EXPECT_FALSE(arrow->andBit(0, 0));  // black tip
    EXPECT_FALSE(arrow->xorBit(0, 0));
    EXPECT_FALSE(arrow->andBit(1, 5));  // white inside
    EXPECT_TRUE(arrow->xorBit(1, 5));
    EXPECT_TRUE(arrow->andBit(20, 20));  // transparent around
    EXPECT_FALSE(arrow->xorBit(20, 20));
}

TEST_F(WindowImagesTest, RegionCursorsCarryTheirPlanesAndHotSpot) {
    // Black and white with one yellow pixel at (5, 7) from the top-left: the
    // hot spot, inverting the screen.
    const Icon pointer = iconOf([](int x, int y) {
        if (x == 5 && 31 - y == 7) return kYellow;
        return uint8_t(x < 16 ? kBlack : kWhite);
    });
    const Icon clear = iconOf([](int, int) { return uint8_t(0); });
    const Icon coloured = iconOf([](int x, int) { return uint8_t(x % 2 ? 70 : 73); });  // opaque white, black
    setCursorForRectangle(pointer, 0, 0, 5, 8);
    setCursorForRectangle(clear, 5, 0, 5, 4);
    setCursorForRectangle(coloured, 5, 4, 5, 4);

    const platform::CursorImage* c = cursorOver(10, 10);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->hotSpot, (platform::Point{5, 7}));
    EXPECT_TRUE(c->andBit(5, 7) && c->xorBit(5, 7));     // inverts
    EXPECT_TRUE(!c->andBit(0, 0) && !c->xorBit(0, 0));   // black
    EXPECT_TRUE(!c->andBit(20, 0) && c->xorBit(20, 0));  // white

    c = cursorOver(200, 10);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->hotSpot, (platform::Point{16, 16}));  // no pixel qualifies
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) EXPECT_TRUE(c->andBit(x, y) && !c->xorBit(x, y)) << x << "," << y;

    c = cursorOver(200, 200);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->hotSpot, (platform::Point{31, 0}));  // 63..127 qualify: scanned upward, the top row is last
    EXPECT_TRUE(!c->andBit(1, 3) && c->xorBit(1, 3));  // 70: white
    EXPECT_TRUE(!c->andBit(0, 3) && !c->xorBit(0, 3)); // 73: black
}

TEST_F(WindowImagesTest, FullScreenShowsTheOwnArrowWhereNoRegionHasACursor) {
    const Icon pointer = iconOf([](int, int) { return kBlack; });
    setCursorForRectangle(pointer, 0, 0, 2, 2);
    hw.cursorRequest({200, 50});
    EXPECT_EQ(hw.cursor(), hw.standardCursor(platform::StandardCursor::Arrow));  // window mode: the class cursor
    setFullScreen(true);
    ASSERT_TRUE(gDisplay.fullScreen);
    const platform::Point away{gDisplay.offsetX + 200, gDisplay.offsetY + 50};
    hw.cursorRequest(away);
    EXPECT_EQ(hw.cursor(), ownArrowCursor());
    const platform::CursorImage* shown = hw.cursorImage(hw.cursor());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->hotSpot, (platform::Point{0, 0}));
    setFullScreen(false);
}

}  // namespace
}  // namespace kesto::gfx::test
