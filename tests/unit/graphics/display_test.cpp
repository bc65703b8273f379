// The display: zoom and its quantisation, the transfer through the zoom
// tables, the bands around the display, the window rectangle and the
// interactive sizing correction, buffers on size changes, status and title
// rules, full screen with its mode choice, and closing the window.
#include <gtest/gtest.h>

#include "display_fixture.h"
#include "engine/flow.h"

namespace kesto::gfx::test {
namespace {

using platform::Rect;
using platform::Size;

// Each side is measured as (client + 4) / display, the smaller ratio wins, and it is rounded down
// to a step: 32nds in a window, quarters in full screen. For a width of 475 that is 479 / 480 =
// 31.93 / 32, hence 31 / 32. The lower limit stays 1/32 in full screen too, though it is no
// quarter: 4 / 480 would otherwise round down to zoom 0.
TEST(DisplayZoom, QuantisedFromTheClientSize) {
    struct Case {
        Size client;
        bool fullScreen;
        double zoom;
    } cases[] = {
        {{480, 320}, false, 1.0},
        {{476, 316}, false, 1.0},       // the +4 slack keeps zoom 1
        {{475, 316}, false, 31.0 / 32},  // one pixel less: the next step down
        {{476, 315}, false, 31.0 / 32},
        {{960, 640}, false, 2.0},
        {{700, 900}, false, 46.0 / 32},   // 704 / 480 = 1.467
        {{5, 5}, false, 1.0 / 32},      // never below 1/32
        {{0, 0}, true, 1.0 / 32},
        {{640, 480}, true, 1.25},       // full screen: quarters (644 / 480 = 1.34)
        {{1024, 768}, true, 2.0},       // 1028 / 480 = 2.14, 772 / 320 = 2.41
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(zoomForClient(c.client, 480, 320, c.fullScreen), c.zoom)
            << c.client.width << " x " << c.client.height << (c.fullScreen ? " full screen" : "");
}

// Frame pixel (x, y from the top) of a pattern that differs between
// neighbours in both directions.
uint8_t pattern(int32_t x, int32_t y, int seed) { return uint8_t(2 + (x * 7 + y * 13 + seed * 31) % 200); }

// A negative right or bottom stands for the frame's own edge, and both edges are exclusive. Rows
// count from the top while the frame stores the bottom row first, hence d.height - 1 - y. Seeds 1
// and 2 shift a value by 31 modulo 200, so a refill with the other seed changes each pixel it
// covers.
void fillFrame(int seed, int32_t left = 0, int32_t top = 0, int32_t right = -1, int32_t bottom = -1) {
    const DisplayState& d = gDisplay;
    if (right < 0) right = d.width;
    if (bottom < 0) bottom = d.height;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) d.frame.pixels[int64_t(d.height - 1 - y) * d.width + x] = pattern(x, y, seed);
}

class DisplayTest : public DisplayFixture {
protected:
    // Tests that loop over cases call this themselves after each case, and the framework calls it
    // once more at the end, so it has to work on a display already reset and a map store already
    // empty.
    void TearDown() override {
        engine::resetFlow();
        DisplayFixture::TearDown();
    }
    void resizeTo(Size client) {
        window.resizeClient(client);
        recomputeZoom();
    }
};

// Each zoomed pixel shows the source pixel nearest to it, halves going to
// the even one: at zoom 2, zoomed columns 0..7 show columns 0 0 1 2 2 2 3 4.
TEST_F(DisplayTest, ZoomedPixelsSampleTheNearestSourcePixelHalvesToEven) {
    showMap(3, 2);
    resizeTo({190, 140});  // 194 / 96 quantises to 2: 192 x 128 at (-1, 6)
    ASSERT_DOUBLE_EQ(gDisplay.zoom, 2.0);
    ASSERT_EQ(gDisplay.offsetX, -1);
    ASSERT_EQ(gDisplay.offsetY, 6);
    fillFrame(1);
    transferRectangle({0, gDisplay.width, 0, gDisplay.height});
    // Entry z is z / 2 rounded to the nearest whole number, halves to even: 1.5 gives 2, 2.5 also
    // gives 2, and 3.5 gives 4. One table serves columns and rows because both have the same zoom.
    const int32_t source[] = {0, 0, 1, 2, 2, 2, 3, 4};
    for (int32_t zy = 0; zy < 8; ++zy)
        for (int32_t zx = 1; zx < 8; ++zx)  // zoomed column 0 lies left of the client
            EXPECT_EQ(window.pixel(zx - 1, zy + 6), pattern(source[zx], source[zy], 1)) << zx << ", " << zy;
    // Client column 189 shows zoomed column 190, since the display starts at -1, and 190 / 2 is
    // source column 95. Zoomed column 191 falls outside the client.
    EXPECT_EQ(window.pixel(190 - 1, 6), pattern(95, 0, 1)) << "the last client column";
}

// A transfer of one changed rectangle must leave the window exactly as a
// transfer of the whole changed frame would: no seams at its edges.
TEST_F(DisplayTest, PartialTransfersThroughTheZoomLeaveNoSeams) {
    struct Case {
        Size client;
        DirtyRect changed;
    } cases[] = {
        {{91, 60}, {32, 64, 0, 32}},      // 31/32, the top middle cell
        {{91, 60}, {0, 32, 32, 64}},      // the bottom-left corner
        {{91, 60}, {64, 96, 32, 64}},     // the bottom-right corner
        {{150, 100}, {32, 64, 32, 64}},   // 50/32
        {{40, 30}, {0, 96, 0, 32}},       // 13/32: a whole row
        {{1, 1}, {64, 96, 0, 32}},        // the least zoom
    };
    for (const Case& c : cases) {
        showMap(3, 2);
        resizeTo(c.client);
        ASSERT_TRUE(gDisplay.zoomActive);
        fillFrame(1);
        transferRectangle({0, gDisplay.width, 0, gDisplay.height});
        // Only the changed rectangle gets the second seed, so the frame around it still matches
        // what the window shows. By rounding, a zoomed pixel just outside the rectangle's scaled
        // edges may sample a pixel inside it, and the partial transfer has to repaint that one as
        // well.
        fillFrame(2, c.changed.left, c.changed.top, c.changed.right, c.changed.bottom);
        transferRectangle(c.changed);
        const std::vector<int> partial = window.canvas;

        transferRectangle({0, gDisplay.width, 0, gDisplay.height});
        EXPECT_EQ(partial, window.canvas) << "client " << c.client.width << " x " << c.client.height << ", cell at "
                                          << c.changed.left << ", " << c.changed.top;
        // The display was given a pointer to this window, so it is reset before the window object
        // is overwritten with a fresh one for the next case.
        TearDown();
        window = FakeWindow();
    }
}

TEST_F(DisplayTest, BandsAroundACentredDisplay) {
    showMap(3, 1);
    resizeTo({40, 200});  // zoom 44 / 96 -> 14/32: 42 x 14 at (-1, 93)
    ASSERT_DOUBLE_EQ(gDisplay.zoom, 14.0 / 32);
    ASSERT_EQ(gDisplay.offsetX, -1);
    ASSERT_EQ(gDisplay.offsetY, 93);
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const bool inside = y >= 93 && y < 107;
            ASSERT_EQ(window.pixel(x, y) >= 0, inside) << x << ", " << y;
            ASSERT_EQ(window.pixel(x, y) == -2, !inside) << x << ", " << y;
        }
}

TEST_F(DisplayTest, ClientSlightlySmallerThanTheDisplayKeepsZoomOneAndCentres) {
    showMap(15, 10);
    resizeTo({476, 316});
    EXPECT_DOUBLE_EQ(gDisplay.zoom, 1.0);
    EXPECT_FALSE(gDisplay.zoomActive);
    EXPECT_EQ(gDisplay.offsetX, -2);
    EXPECT_EQ(gDisplay.offsetY, -2);
    resizeTo({475, 316});
    EXPECT_DOUBLE_EQ(gDisplay.zoom, 31.0 / 32);
    // 480 x 31 / 32 is 465 and 320 x 31 / 32 is 310, which leaves 10 spare columns and 6 spare
    // rows, halved into the offsets 5 and 3.
    EXPECT_EQ(gDisplay.zoomedWidth, 465);
    EXPECT_EQ(gDisplay.zoomedHeight, 310);
    EXPECT_EQ(gDisplay.offsetX, 5);
    EXPECT_EQ(gDisplay.offsetY, 3);
}

TEST_F(DisplayTest, ZoomTablesStayInsideBothImages) {
    showMap(3, 2);
    for (Size client : {Size{91, 60}, Size{1, 1}, Size{500, 333}}) {
        resizeTo(client);
        const DisplayState& d = gDisplay;
        for (int32_t v : d.tables.forwardX) ASSERT_LT(v, d.zoomedWidth);
        for (int32_t v : d.tables.forwardY) ASSERT_LT(v, d.zoomedHeight);
        // Rounding to the nearest can overshoot at the far edge: at zoom 2, zoomed column 191 of a
        // display 96 wide falls on 95.5, which goes to 96, one past the last column. The entries
        // have to be limited to the image.
        for (int32_t v : d.tables.inverseX) ASSERT_LT(v, d.width);
        // inverseY holds pixel offsets, row times width, rather than row numbers, so its largest
        // allowed value is the start of the last stored row.
        for (int32_t v : d.tables.inverseY) ASSERT_LE(v, (d.height - 1) * d.width);
        EXPECT_EQ(d.tables.inverseY.front(), (d.height - 1) * d.width) << "zoomed row 0 is the top row";
    }
}

TEST_F(DisplayTest, WindowRectangleAroundTheCentreWithinTheScreen) {
    showMap(15, 10);
    // Work area 1024 x 728: centre (512, 364); client 480 x 320, frame 8 x 28.
    EXPECT_EQ(windowRectForDisplay(), (Rect{268, 190, 756, 538}));
    window.setStatusVisible(true);
    EXPECT_EQ(windowRectForDisplay(), (Rect{268, 179, 756, 549}));
    window.setStatusVisible(false);
    // savedZoom, not the current zoom, sets the size here. The limit is the whole 1024 x 768
    // screen, not the 728 high work area that gives the centre.
    gDisplay.savedZoom = 3.0;  // 1440 x 960 does not fit: limited to the screen
    EXPECT_EQ(windowRectForDisplay(), (Rect{0, 0, 1024, 768}));
}

// Dragging one side changes the other dimension too, as the display keeps its proportions. Taking
// the mean of both ratios makes this work: the smaller ratio alone would hold a drag of only the
// width at zoom 1.
TEST_F(DisplayTest, SizingSnapsTheDraggedEdgeToAZoomStep) {
    using E = platform::SizingEdge;
    // Client 480 x 320 in a window 488 x 348; the user proposes 100 pixels
    // more width. z = (320/320 + 580/480) / 2 = 1.104 -> 35/32: client
    // 525 x 350, dx = 55, dy = -30.
    struct Case {
        E edge;
        // The edge decides which corner stays put: the top left for Right and Bottom, the bottom
        // right for Left and TopLeft, the bottom left for TopRight. A moving right edge ends at
        // 533 and a bottom at 378, a moving left edge at 55 and a top at -30.
        Rect expected;
    } cases[] = {
        {E::Right, {0, 0, 588 - 55, 348 + 30}},
        {E::Left, {55, -30, 588, 348}},
        {E::TopLeft, {55, -30, 588, 348}},
        {E::TopRight, {0, -30, 588 - 55, 348}},
        {E::Bottom, {0, 0, 588 - 55, 348 + 30}},
    };
    for (const Case& c : cases) {
        showMap(15, 10);
        window.place({0, 0, 488, 348});
        Rect proposed{0, 0, 588, 348};
        ASSERT_TRUE(window.callbacks.sizing);
        window.callbacks.sizing(c.edge, proposed);
        EXPECT_EQ(proposed, c.expected) << int(c.edge);
        TearDown();
        window = FakeWindow();
    }
}

TEST_F(DisplayTest, SizingIsLeftAloneInDialogMode) {
    showMap(15, 10);
    window.place({0, 0, 488, 348});
    displayHooks.dialogMode = [] { return true; };
    Rect proposed{0, 0, 588, 348};
    window.callbacks.sizing(platform::SizingEdge::Right, proposed);
    EXPECT_EQ(proposed, (Rect{0, 0, 588, 348}));
}

TEST_F(DisplayTest, DrawingAreaIsClearedOnlyWhenTheSizeChanges) {
    showMap(3, 2);
    areaPixel(5, 5) = 212;
    EXPECT_FALSE(setDisplayCells(3, 2));
    EXPECT_EQ(areaPixel(5, 5), 212);
    // 3 x 2 and 2 x 3 cells have the same number of pixels, 6144, so comparing buffer sizes alone
    // would miss this change.
    EXPECT_TRUE(setDisplayCells(2, 3));
    EXPECT_EQ(gDrawingArea.width, 64);
    EXPECT_EQ(gDrawingArea.height, 96);
    for (int32_t y = 0; y < 96; ++y)
        for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(areaPixel(x, y), kClearedDrawingAreaIndex);
}

TEST_F(DisplayTest, NewMainMapSizeResizesTheWindowAroundItsCentre) {
    showMap(15, 10);
    const Rect before = window.rect;
    setMainMap(15, 10, Icon());
    mainMapChanged();
    EXPECT_EQ(window.rect, before) << "same size: the window stays";
    setMainMap(5, 4, Icon());
    mainMapChanged();
    const Rect after = window.rect;
    EXPECT_EQ(window.clientSize(), (Size{160, 128}));
    EXPECT_EQ((after.left + after.right) / 2, (before.left + before.right) / 2);
    EXPECT_EQ((after.top + after.bottom) / 2, (before.top + before.bottom) / 2);
    EXPECT_DOUBLE_EQ(gDisplay.zoom, 1.0);
}

// A main map of another size set before the first redraw leaves the still
// hidden window as it was made; shown, it fits the new map in by the zoom.
TEST_F(DisplayTest, NewMainMapSizeBeforeTheFirstRedrawLeavesTheHiddenWindow) {
    // showMap cannot be used here, because its redraw would show the window before the map
    // changes.
    setMainMap(15, 10, Icon());
    attachWindow(&window, &events);
    setDisplayCells(15, 10);
    ASSERT_TRUE(createMainWindow(values::Text::fromChars("t", 1)));
    ASSERT_FALSE(window.shown);
    const Rect made = window.rect;
    setMainMap(30, 20, Icon());
    mainMapChanged();
    EXPECT_EQ(window.rect, made);
    redraw();
    ASSERT_TRUE(window.shown);
    EXPECT_EQ(window.rect, made);
    EXPECT_EQ(window.clientSize(), (Size{480, 320}));
    EXPECT_DOUBLE_EQ(gDisplay.zoom, 0.5);  // min(484 / 960, 324 / 640), in 32nds
}

// Hidden for console mode, the same: the window keeps its size.
TEST_F(DisplayTest, NewMainMapSizeWhileHiddenForTheConsoleLeavesTheWindow) {
    showMap(15, 10);
    gDisplay.windowShown = false;
    window.hide();
    const Rect before = window.rect;
    setMainMap(5, 4, Icon());
    mainMapChanged();
    EXPECT_EQ(window.rect, before);
}

TEST_F(DisplayTest, NewMainMapSizeLeavesAMaximizedWindowInPlace) {
    showMap(15, 10);
    window.windowState = platform::WindowState::Maximized;
    const Rect before = window.rect;
    setMainMap(5, 4, Icon());
    mainMapChanged();
    EXPECT_EQ(window.rect, before);
}

TEST_F(DisplayTest, StatusLineRules) {
    struct Case {
        // Only what precedes the carriage return is shown, and if that is empty the line is
        // hidden. In full screen the text still reaches the window while the line stays hidden.
        const char* text;
        bool fullScreen;
        const char* shown;
        bool visible;
    } cases[] = {
        {"Score: 10", false, "Score: 10", true},
        {"Score\rhidden part", false, "Score", true},
        {"\rnothing before", false, "", false},
        {"", false, "", false},
        {"Score", true, "Score", false},  // never in full screen
    };
    for (const Case& c : cases) {
        showMap(2, 2);
        window.modes = {{640, 480, 8}};
        if (c.fullScreen) setFullScreen(true);
        setStatusText(values::Text::fromChars(c.text, int32_t(std::strlen(c.text))));
        // setStatusText only leaves a change pending; the redraw hands the text over and clears
        // statusChanged.
        redraw();
        EXPECT_EQ(window.statusText, c.shown) << c.text;
        EXPECT_EQ(window.statusShown, c.visible) << c.text;
        EXPECT_FALSE(gDisplay.statusChanged);
        TearDown();
        window = FakeWindow();
    }
}

TEST_F(DisplayTest, TitleIsCutAtItsCarriageReturnOnTheNextRedraw) {
    showMap(2, 2);
    EXPECT_EQ(window.title, "test");
    setWindowTitle(values::Text::fromChars("Level 2\r(draft)", 15));
    EXPECT_EQ(window.title, "test") << "applied by the redraw, not at once";
    redraw();
    EXPECT_EQ(window.title, "Level 2");
}

TEST(DisplayModes, KeptFilteredAndSorted) {
    using M = platform::DisplayMode;
    // Dropped are 640 x 480 x 16 for its depth, the 100 wide and the 9000 wide mode for their
    // size, and the second 640 x 480 as a duplicate; the rest is sorted by width, then height.
    const std::vector<M> offered = {{1024, 768, 8}, {640, 480, 16}, {640, 480, 8}, {100, 480, 8},
                                    {800, 600, 8},  {640, 480, 8},  {640, 400, 8}, {9000, 600, 8}};
    const std::vector<M> kept = filterDisplayModes(offered);
    EXPECT_EQ(kept, (std::vector<M>{{640, 400, 8}, {640, 480, 8}, {800, 600, 8}, {1024, 768, 8}}));

    std::vector<M> many;
    for (int32_t i = 0; i < 200; ++i) many.push_back({200 + i, 200, 8});
    EXPECT_EQ(filterDisplayModes(many).size(), size_t(kMaxDisplayModes));

    EXPECT_EQ(chooseDisplayMode(kept, 640, 480), (M{640, 480, 8})) << "a 20 x 15 map";
    // Both sides must fit, and the first mode that does in the sorted list is taken: 641 is one
    // pixel too wide for the two 640 modes, so 800 x 600 is next.
    EXPECT_EQ(chooseDisplayMode(kept, 641, 400), (M{800, 600, 8}));
    EXPECT_EQ(chooseDisplayMode(kept, 2000, 100), (M{1024, 768, 8})) << "none is large enough: the largest";
}

TEST_F(DisplayTest, FullScreenChoosesAModeAndComesBack) {
    showMap(20, 15);
    window.modes = {{1024, 768, 8}, {800, 600, 8}, {640, 480, 8}, {320, 240, 8}};
    const Rect before = window.rect;
    setStatusText(values::Text::fromChars("s", 1));
    redraw();
    ASSERT_TRUE(window.statusShown);

    setFullScreen(true);
    EXPECT_TRUE(gDisplay.fullScreen);
    EXPECT_EQ(window.enteredMode, (platform::DisplayMode{640, 480, 8}));
    EXPECT_FALSE(window.statusShown);
    EXPECT_DOUBLE_EQ(gDisplay.zoom, 1.0);
    EXPECT_EQ(gDisplay.entry.clientWidth, 640);
    EXPECT_EQ(window.cursorCount, 0);

    setFullScreen(false);
    EXPECT_FALSE(gDisplay.fullScreen);
    EXPECT_FALSE(window.full);
    redraw();
    EXPECT_TRUE(window.statusShown) << "the status line comes back with its text";
    EXPECT_EQ(window.clientSize(), (Size{640, 480}));
    // The earlier rectangle was taken without the status line, which makes the window taller, so
    // only the widths can be compared.
    EXPECT_EQ(window.rect.width(), before.width());
    EXPECT_EQ(window.cursorCount, 0);
}

TEST_F(DisplayTest, LeavingFullScreenRestoresTheExactRectangleEveryTime) {
    showMap(15, 10);
    window.modes = {{640, 480, 8}, {1024, 768, 8}};
    // The client is 502 x 352, and 506 / 480 = 33.7 / 32 gives zoom 33/32. A display at that zoom
    // needs only 495 x 330, so a rectangle computed from the zoom would come back smaller and
    // centred; the old one has to be remembered.
    window.place({37, 51, 37 + 510, 51 + 380});  // zoom 1 1/32, off-centre
    recomputeZoom();
    setStatusText(values::Text::fromChars("status", 6));
    redraw();
    ASSERT_TRUE(window.statusShown);
    const Rect before = window.rect;
    const double zoom = gDisplay.savedZoom;
    for (int round = 0; round < 3; ++round) {
        setFullScreen(true);
        ASSERT_TRUE(gDisplay.fullScreen);
        setFullScreen(false);
        redraw();  // shows the status line again, below
        EXPECT_EQ(window.rect, before) << "round " << round;
        EXPECT_DOUBLE_EQ(gDisplay.savedZoom, zoom) << "round " << round;
    }
}

TEST_F(DisplayTest, FullScreenIsRefusedWithoutModesAndLeftWhenTheSwitchFails) {
    showMap(2, 2);
    setFullScreen(true);
    EXPECT_FALSE(gDisplay.fullScreen) << "no modes: no driver";

    window.modes = {{640, 480, 8}};
    window.fullScreenFails = true;
    setFullScreen(true);
    EXPECT_FALSE(gDisplay.fullScreen);
    EXPECT_FALSE(window.full);
    EXPECT_EQ(window.cursorCount, 0);

    // With the switch working again and a mode on offer, dialog mode is the only reason left to
    // refuse.
    window.fullScreenFails = false;
    displayHooks.dialogMode = [] { return true; };
    setFullScreen(true);
    EXPECT_FALSE(gDisplay.fullScreen) << "not in dialog mode";
}

TEST_F(DisplayTest, ClosingTheWindowPostsQuitOnlyWhenItMayClose) {
    showMap(2, 2);
    platform::Event close;
    close.kind = platform::EventKind::Close;
    gDisplay.entry.canClose = false;
    // The event counts as handled either way; while closing is not allowed, the request is only
    // noted in closeRequested.
    EXPECT_TRUE(handleMainWindowEvent(close));
    EXPECT_TRUE(gDisplay.entry.closeRequested);
    EXPECT_FALSE(events.quitQueued);
    gDisplay.entry.canClose = true;
    EXPECT_TRUE(handleMainWindowEvent(close));
    EXPECT_TRUE(events.quitQueued);
}

TEST_F(DisplayTest, SizeMessageRecomputesTheZoom) {
    showMap(15, 10);
    window.resizeClient({960, 640});
    platform::Event size;
    size.kind = platform::EventKind::Size;
    handleMainWindowEvent(size);
    EXPECT_DOUBLE_EQ(gDisplay.zoom, 2.0);
    EXPECT_DOUBLE_EQ(gDisplay.savedZoom, 2.0);
    // A maximized window gets its own zoom, here 1, without touching savedZoom, from which
    // windowRectForDisplay sizes the window.
    window.windowState = platform::WindowState::Maximized;
    window.resizeClient({480, 320});
    handleMainWindowEvent(size);
    EXPECT_DOUBLE_EQ(gDisplay.zoom, 1.0);
    EXPECT_DOUBLE_EQ(gDisplay.savedZoom, 2.0) << "kept while maximized";
}

}  // namespace
}  // namespace kesto::gfx::test
