// Test support: a display of a given main-map size shown in a FakeWindow,
// and small helpers to make icons and to read the frame.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "fake_window.h"
#include "graphics/display.h"
#include "graphics/icons.h"
#include "graphics/maps.h"
#include "graphics/redraw.h"

namespace kesto::gfx::test {

// An icon whose pixel (x, y), y from the bottom, is f(x, y).
inline Icon iconOf(const std::function<uint8_t(int, int)>& f) {
    Icon icon = Icon::create();
    uint8_t* p = icon.pixelsForOverwrite();
    for (int y = 0; y < kIconSide; ++y)
        for (int x = 0; x < kIconSide; ++x) p[y * kIconSide + x] = f(x, y);
    return icon;
}
inline Icon solidIcon(uint8_t index) {
    return iconOf([=](int, int) { return index; });
}

// Frame pixel (x, y) with y from the bottom.
inline uint8_t framePixel(int32_t x, int32_t y) { return gDisplay.frame.pixels[int64_t(y) * gDisplay.frame.width + x]; }
inline uint8_t& areaPixel(int32_t x, int32_t y) { return gDrawingArea.pixels[int64_t(y) * gDrawingArea.width + x]; }

class DisplayFixture : public ::testing::Test {
protected:
    FakeWindow window;
    FakeEvents events;

    // A main map of across x up cells, all showing `icon`, in a window at
    // zoom 1, shown.
    void showMap(int32_t across, int32_t up, const Icon& icon = Icon()) {
        setMainMap(across, up, icon);
        attachWindow(&window, &events);
        setDisplayCells(across, up);
        ASSERT_TRUE(createMainWindow(values::Text::fromChars("test", 4)));
        redraw();  // the first redraw shows the window
        ASSERT_TRUE(gDisplay.windowShown);
    }
    static void setMainMap(int32_t across, int32_t up, const Icon& icon) {
        if (values::mapStore.count() == 0) values::mapStore.appendEmpty();
        Map m = Map::create(across, up);
        for (int32_t y = 0; y < up; ++y)
            for (int32_t x = 0; x < across; ++x) m.cellInPlace(x, y).icon = icon;
        values::mapStore[0] = m;
    }
    static void setCellIcon(int32_t x, int32_t y, const Icon& icon) { values::mapStore[0].cellInPlace(x, y).icon = icon; }

    void TearDown() override {
        spriteHooks = {};
        tickHooks = {};
        inputHooks = {};
        displayHooks = {};
        setPaused(false);
        resetDisplay();
        values::mapStore.removeLast(values::mapStore.count());
    }
};

}  // namespace kesto::gfx::test
