// Redraw, tick and pump: dirty marking, composition layers and the
// transparency rule, sprites pulled into the redraw, the dirty rectangle
// sent to the window, the tick's order and its redraw every fourth tick,
// pausing, the pump with and without waiting, and console mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/console.h"
#include "display_fixture.h"
#include "engine/flow.h"
#include "graphics/colour_tables.h"
#include "host/tick_work.h"

namespace kesto::gfx::test {
namespace {

// Base of the redraw, sprite layer and tick tests below. Several of them call TearDown themselves
// between table cases and the framework calls it once more at the end, so TearDown has to stand
// being run repeatedly in one test.
class RedrawTest : public DisplayFixture {
protected:
    // The flow state goes first, then the display. The tick tests write engine::flags and
    // engine::loopCheck directly, and a quit flag left standing would make a later waitTicks
    // return at once.
    void TearDown() override {
        engine::resetFlow();
        DisplayFixture::TearDown();
    }
    // Everything composed and sent; the window's record starts afresh.
    void settle() {
        // The redraw uses up the marks left by the set-up, so whatever is dirty or presented
        // afterwards comes from the test's own calls.
        redraw();
        window.presented.clear();
    }
};

TEST_F(RedrawTest, MarkingCellsClipsToTheMap) {
    showMap(4, 3);
    settle();
    // Arguments are first column, first row, last column, last row, both ends included. On the 4 x
    // 3 map (-1, 2, 0, 7) clips to column 0, row 2, and (3, 2, 99, 99) to the last cell. (2, 1, 1,
    // 1) has its first column after its last and marks nothing, rather than being put in order.
    struct Case {
        int32_t a, b, c, d;
        std::vector<std::pair<int, int>> dirty;
    } cases[] = {
        {1, 1, 1, 1, {{1, 1}}},
        {-5, -5, 0, 0, {{0, 0}}},
        {3, 2, 99, 99, {{3, 2}}},
        {2, 1, 1, 1, {}},  // an empty range
        {-1, 2, 0, 7, {{0, 2}}},
    };
    for (const Case& c : cases) {
        markCellsDirty(c.a, c.b, c.c, c.d);
        std::vector<std::pair<int, int>> dirty;
        // Cells are gathered row by row, so an expected list with more than one cell must be
        // written in that order to compare equal.
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t col = 0; col < 4; ++col)
                if (cellDirty(col, r)) dirty.push_back({col, r});
        EXPECT_EQ(dirty, c.dirty) << c.a << " " << c.b << " " << c.c << " " << c.d;
        settle();
    }
}

TEST_F(RedrawTest, PixelRectangleOnACellBoundaryMarksTheNextCell) {
    showMap(4, 3);
    settle();
    // The right and top edges count as touched: 32 / 32 = 1 marks column 1 as well, while 31 / 32
    // = 0 keeps row 1 clear.
    markPixelsDirty(0, 0, 32, 31);  // a picture 32 wide at x 0: its right edge is x 32
    EXPECT_TRUE(cellDirty(0, 0));
    EXPECT_TRUE(cellDirty(1, 0));
    EXPECT_FALSE(cellDirty(0, 1));
    EXPECT_FALSE(cellDirty(2, 0));
}

TEST_F(RedrawTest, OnlyTheDirtyRectangleIsSent) {
    showMap(15, 10);
    settle();
    markCellsDirty(0, 0, 0, 0);
    redraw();
    ASSERT_EQ(window.presented.size(), 1u);
    // Cells count rows from the bottom, the window counts pixels from the top. The map is 10 x 32
    // = 320 pixels high, so row 0 starts at 320 - 32 = 288.
    EXPECT_EQ(window.presented[0].destination, (platform::Point{0, 288})) << "row 0 is the bottom row";
    EXPECT_EQ(window.presented[0].width, 32);
    EXPECT_EQ(window.presented[0].height, 32);

    window.presented.clear();
    // Two separate cells go out as one enclosing rectangle. Columns 2 to 5 give x 64 and width 4 x
    // 32 = 128; rows 1 to 3 give height 96 and top 320 - 4 x 32 = 192.
    markCellsDirty(2, 3, 2, 3);
    markCellsDirty(5, 1, 5, 1);
    redraw();
    ASSERT_EQ(window.presented.size(), 1u);
    EXPECT_EQ(window.presented[0].destination, (platform::Point{64, 192}));
    EXPECT_EQ(window.presented[0].width, 128);
    EXPECT_EQ(window.presented[0].height, 96);

    window.presented.clear();
    redraw();
    EXPECT_TRUE(window.presented.empty()) << "nothing dirty, nothing sent";
}

TEST_F(RedrawTest, ShadowPixelDarkensTheDrawingAreaBelow) {
    Icon shadow = iconOf([](int x, int y) { return x == 3 && y == 4 ? kShadowIndex : kTransparentIndex; });
    showMap(2, 1, shadow);
    std::memset(gDrawingArea.pixels, kWhiteIndex, 64 * 32);
    // The memset wrote the drawing area's bytes directly, which marks no cell, so the marks are
    // set by hand before the redraw.
    markAllCellsDirty();
    redraw();
    EXPECT_EQ(shadow->transparency, kSeeThrough);
    EXPECT_EQ(framePixel(3, 4), 214);
    EXPECT_EQ(framePixel(35, 4), 214) << "the same icon in the next cell";
    EXPECT_EQ(framePixel(4, 4), kWhiteIndex);
    EXPECT_EQ(framePixel(3, 5), kWhiteIndex);
}

// Each class over a drawing area of grey 216: what the frame shows at a
// transparent, a shadow and a coloured pixel of the icon.
TEST_F(RedrawTest, TransparencyClassesOverTheDrawingArea) {
    constexpr uint8_t kGrey = 216, kColour = 30;
    struct Case {
        const char* name;
        Icon icon;
        Transparency cls;
        // -1 stands for darken(kGrey), worked out in the loop below; the other values are compared
        // as they are.
        int expectedAt00;  // pixel (0, 0) of the cell
    } cases[] = {
        {"opaque", solidIcon(kColour), kOpaque, kColour},
        {"invisible", solidIcon(kTransparentIndex), kInvisible, kGrey},
        {"see-through, transparent here", iconOf([](int x, int) { return x == 0 ? kTransparentIndex : kColour; }),
         kSeeThrough, kGrey},
        {"see-through, shadow here", iconOf([](int x, int) { return x == 0 ? kShadowIndex : kColour; }), kSeeThrough,
         -1},
    };
    for (Case& c : cases) {
        showMap(1, 1, c.icon);
        std::memset(gDrawingArea.pixels, kGrey, 32 * 32);
        // A redraw that skipped the drawing area under an invisible or see-through icon would
        // leave this 7 in the frame instead of the grey.
        std::memset(gDisplay.frame.pixels, 7, 32 * 32);  // what a stale frame held
        markAllCellsDirty();
        redraw();
        EXPECT_EQ(c.icon->transparency, c.cls) << c.name;
        const int expected = c.expectedAt00 >= 0 ? c.expectedAt00 : darken(kGrey);
        EXPECT_EQ(framePixel(0, 0), expected) << c.name;
        // The invisible icon has no coloured pixel to look for; in the other three, column 1 is
        // kColour.
        if (c.cls != kInvisible) {
            EXPECT_EQ(framePixel(1, 0), kColour) << c.name;
        }
        TearDown();
        window = FakeWindow();
    }
}

// Fake sprite engine: one sprite of a solid colour covering a pixel
// rectangle of the display, drawn through the hooks.
struct FakeSprite {
    int32_t x = 0, y = 0, width = 32, height = 32;  // pixels, bottom-up
    uint8_t colour = 0;
    bool behind = false;
    bool queued = false;
    int timesDrawn = 0;
};
// The hooks are plain functions without a context argument, so they reach the fixture's sprite
// through this pointer. It must be set before any redraw that runs them.
FakeSprite* gSprite = nullptr;

// Stands in for the engine's queueing: when the given cell touches the sprite, it queues the
// sprite and marks the cells the sprite covers, so the icons under all of it are composed again.
// The queued flag makes this happen once per redraw, however many cells touch it.
void queueOverCell(int32_t column, int32_t row) {
    FakeSprite& s = *gSprite;
    const int32_t left = column * 32, bottom = row * 32;
    // Ranges are half open, so touching edges do not overlap: a sprite at x 0, 32 wide, ends at 32
    // and does not meet column 1, whose left is 32.
    const bool overlaps = s.x < left + 32 && s.x + s.width > left && s.y < bottom + 32 && s.y + s.height > bottom;
    if (s.queued || !overlaps) return;
    s.queued = true;
    // The end edge is included, so a sprite ending exactly on a boundary also marks the next cell:
    // x 0 and width 32 give columns 0 to 1.
    for (int32_t r = s.y / 32; r <= (s.y + s.height) / 32; ++r)
        for (int32_t c = s.x / 32; c <= (s.x + s.width) / 32; ++c) markCoveredCell(c, r);
}
// Draws only when the sprite is queued and belongs to the asked layer, so one redraw can call it
// for both layers and timesDrawn still rises once. Pixels are written without clipping; a test
// must keep the sprite inside the frame.
void drawSprite(bool behind) {
    FakeSprite& s = *gSprite;
    if (!s.queued || s.behind != behind) return;
    ++s.timesDrawn;
    for (int32_t y = s.y; y < s.y + s.height; ++y)
        for (int32_t x = s.x; x < s.x + s.width; ++x) gDisplay.frame.pixels[y * gDisplay.frame.width + x] = s.colour;
}
void drawBehind() { drawSprite(true); }
bool queuedBehind() { return gSprite->queued && gSprite->behind; }
// The last step of a redraw's sprite work, so it empties the queue for a sprite of either layer.
// Were the flag left set, queueOverCell would return early at the next redraw and mark no covered
// cells.
void drawInFront() {
    drawSprite(false);
    gSprite->queued = false;
}

class SpriteLayerTest : public RedrawTest {
protected:
    FakeSprite sprite;
    void SetUp() override {
        gSprite = &sprite;
        spriteHooks.queueOverCell = &queueOverCell;
        spriteHooks.drawBehind = &drawBehind;
        spriteHooks.anyQueuedBehind = &queuedBehind;
        spriteHooks.drawInFront = &drawInFront;
    }
};

TEST_F(SpriteLayerTest, LayersFromTheDrawingAreaUpToTheSpritesInFront) {
    // Left half of each icon opaque colour 30, right half transparent; the
    // drawing area grey 216.
    Icon half = iconOf([](int x, int) { return x < 16 ? uint8_t(30) : kTransparentIndex; });
    struct Case {
        bool behind;
        int atOpaque, atTransparent;  // frame at an opaque and a transparent icon pixel under the sprite
    } cases[] = {
        {true, 30, 100},   // behind the icons: hidden by opaque pixels, seen through transparent ones
        {false, 100, 100}, // in front: covers the icons
    };
    for (const Case& c : cases) {
        // The fields not listed return to their defaults, so the sprite starts each case unqueued
        // and undrawn.
        sprite = {0, 0, 32, 32, 100, c.behind};
        showMap(3, 2, half);
        std::memset(gDrawingArea.pixels, 216, size_t(96 * 64));
        markAllCellsDirty();
        redraw();
        EXPECT_EQ(framePixel(5, 5), c.atOpaque) << (c.behind ? "behind" : "in front");
        EXPECT_EQ(framePixel(20, 5), c.atTransparent) << (c.behind ? "behind" : "in front");
        // x 52 is pixel 20 of cell 1: in the transparent half of its icon and beyond the sprite,
        // which ends at x 31.
        EXPECT_EQ(framePixel(52, 5), 216) << "outside the sprite the drawing area shows";
        TearDown();
        SetUp();
        window = FakeWindow();
    }
}

TEST_F(SpriteLayerTest, ASpriteOverFourCellsIsRedrawnWholeWhenOneOfThemIsDirty) {
    showMap(5, 4, solidIcon(40));  // wider than 4 cells: zoom 1 at the window's own size
    ASSERT_DOUBLE_EQ(gDisplay.zoom, 1.0);
    // Covers pixels 16 to 47 both ways, a quarter of each of the cells (0, 0) to (1, 1).
    sprite = {16, 16, 32, 32, 100, false};
    settle();
    // New icons everywhere, but only one cell under the sprite is marked.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) setCellIcon(x, y, solidIcon(50));
    sprite.timesDrawn = 0;
    // setCellIcon marks nothing, so this is the only mark. The sprite's queueing adds the other
    // three cells, which makes the sent rectangle 64 x 64, while cell (2, 0) keeps showing its old
    // icon.
    markCellsDirty(1, 1, 1, 1);
    redraw();
    EXPECT_EQ(sprite.timesDrawn, 1);
    ASSERT_EQ(window.presented.size(), 1u);
    EXPECT_EQ(window.presented[0].width, 64);
    EXPECT_EQ(window.presented[0].height, 64);
    EXPECT_EQ(framePixel(0, 0), 50) << "cell (0, 0) recomposed";
    EXPECT_EQ(framePixel(63, 63), 50) << "cell (1, 1) recomposed";
    EXPECT_EQ(framePixel(20, 20), 100) << "the sprite on top";
    EXPECT_EQ(framePixel(70, 5), 40) << "cell (2, 0) untouched";
    EXPECT_FALSE(cellDirty(0, 0));
}

// The tick's services in their order; the sprites and the redraw only
// when not paused.
std::vector<std::string>* gLog = nullptr;
// Each name makes a separate function without parameters, the shape the hooks take. A string
// literal cannot be a template argument, hence the named arrays below.
template <const char* Name>
void logged() {
    gLog->push_back(Name);
}
constexpr char kMouse[] = "mouse", kJoy[] = "joysticks", kSound[] = "sound", kMusic[] = "music", kCd[] = "cd",
               kFiles[] = "files", kSprites[] = "sprites";

class TickTest : public RedrawTest {
protected:
    std::vector<std::string> log;
    void SetUp() override {
        gLog = &log;
        tickHooks = {&logged<kMouse>, &logged<kJoy>, &logged<kSound>, &logged<kMusic>, &logged<kCd>, &logged<kFiles>};
        // Sprites advance only in a tick that is not paused, so the tests below count "sprites"
        // entries to count such ticks.
        spriteHooks.advance = &logged<kSprites>;
    }
};

TEST_F(TickTest, ServicesRunInOrderAndPauseStopsBeforeTheSprites) {
    showMap(2, 2);
    settle();
    tick();
    EXPECT_EQ(log, (std::vector<std::string>{"mouse", "joysticks", "sound", "music", "cd", "files", "sprites"}));
    log.clear();
    setPaused(true);
    // At 1 the next tick that got as far as the countdown would redraw. It is still 1 afterwards,
    // so a paused tick stops before counting.
    setRedrawCountdown(1);
    markAllCellsDirty();
    tick();
    EXPECT_EQ(log, (std::vector<std::string>{"mouse", "joysticks", "sound", "music", "cd", "files"}));
    EXPECT_TRUE(window.presented.empty()) << "no redraw while paused";
    EXPECT_EQ(redrawCountdown(), 1);
}

// A joystick tick that gives the sound output work.
void joysticksWakingSound() {
    gLog->push_back(kJoy);
    // Sets the sound bit while the tick is already running; the sound service comes later in the
    // order and must see it.
    host::tickWorkComing(host::kSoundWork);
}

// Gated services run while their bit of the work word is set; an entry
// not gated runs whatever the word says; a bit set by an earlier service
// of the same tick counts at once.
TEST_F(TickTest, GatedServicesRunOnlyWithWork) {
    showMap(2, 2);
    settle();
    // Mouse and sprites stand in every expected list, even with all gated and no work:
    // kAllTickWork does not hold them back.
    struct Case {
        const char* what;
        uint32_t gated, work;
        bool joysticksWake;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"all gated, no work", host::kAllTickWork, 0, false, {"mouse", "sprites"}},
        {"all gated, all work", host::kAllTickWork, host::kAllTickWork, false,
         {"mouse", "joysticks", "sound", "music", "cd", "files", "sprites"}},
        {"music and files have work", host::kAllTickWork, host::kMusicWork | host::kFilesWork, false,
         {"mouse", "music", "files", "sprites"}},
        {"only the sound is gated", host::kSoundWork, 0, false, {"mouse", "joysticks", "music", "cd", "files", "sprites"}},
        {"the joysticks give the sound work", host::kAllTickWork, host::kJoysticksWork, true,
         {"mouse", "joysticks", "sound", "sprites"}},
        {"nothing gated", 0, 0, false, {"mouse", "joysticks", "sound", "music", "cd", "files", "sprites"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        tickHooks.joysticks = c.joysticksWake ? &joysticksWakingSound : &logged<kJoy>;
        tickHooks.gated = c.gated;
        host::tickWork = c.work;
        tick();
        EXPECT_EQ(log, c.expected);
    }
    // The work word is global and the cases overwrite it; with every bit set, gating holds nothing
    // back in later tests.
    host::tickWork = host::kAllTickWork;
}

TEST_F(TickTest, AChangedCellReachesTheWindowOnTheFourthTick) {
    showMap(2, 2, solidIcon(40));
    settle();
    EXPECT_EQ(redrawCountdown(), kRedrawPeriod);
    setCellIcon(1, 1, solidIcon(60));
    markCellsDirty(1, 1, 1, 1);
    for (int i = 1; i <= 3; ++i) {
        tick();
        EXPECT_TRUE(window.presented.empty()) << "tick " << i;
    }
    tick();
    ASSERT_EQ(window.presented.size(), 1u);
    // Window rows count from the top, so in this 64 pixel high display y 10 lies in the upper row,
    // row 1, and x 40 in column 1.
    EXPECT_EQ(window.pixel(40, 10), 60);
    EXPECT_EQ(redrawCountdown(), kRedrawPeriod);
}

TEST_F(TickTest, WaitingPumpTicksOnceAndTakesTheTimerWithoutAnother) {
    showMap(2, 2);
    settle();
    // Any value other than the period would do: it shows that the pump sets the counter back.
    engine::loopCheck = 3;
    pumpMessages(true);
    EXPECT_EQ(std::count(log.begin(), log.end(), "sprites"), 1);
    EXPECT_EQ(events.timersDelivered, 1);
    EXPECT_EQ(engine::loopCheck, engine::loopCheckPeriod);

    log.clear();
    events.timerQueued = true;
    pumpMessages(false);
    EXPECT_EQ(std::count(log.begin(), log.end(), "sprites"), 1) << "a queued timer ticks when not waiting";
    log.clear();
    pumpMessages(false);
    EXPECT_TRUE(log.empty()) << "nothing queued, nothing happens";
}

TEST_F(TickTest, QuitSetsTheQuitFlagWithOrWithoutWaiting) {
    for (bool wait : {false, true}) {
        showMap(2, 2);
        events.postQuit();
        pumpMessages(wait);
        EXPECT_EQ(engine::flags & engine::flagQuit, engine::flagQuit) << wait;
        // Flow state, hooks, window and event queue all start afresh, so the waiting pass cannot
        // succeed on the flag or the quit event of the first.
        TearDown();
        SetUp();
        window = FakeWindow();
        events = FakeEvents();
    }
}

TEST_F(TickTest, OtherEventsGoThroughTheInputFilterFirst) {
    showMap(2, 2);
    // Static because the filter is a lambda without captures, which cannot reach an ordinary
    // local. It outlives the test, so it is cleared first.
    static std::vector<platform::EventKind> filtered;
    filtered.clear();
    inputHooks.filter = [](const platform::Event& e) {
        filtered.push_back(e.kind);
        return e.kind == platform::EventKind::Close;  // consumed: the display never sees it
    };
    events.post(platform::EventKind::KeyDown);
    events.post(platform::EventKind::Close);
    pumpMessages(false);
    EXPECT_EQ(filtered, (std::vector<platform::EventKind>{platform::EventKind::KeyDown, platform::EventKind::Close}));
    // An unfiltered Close would have led to a quit event; none is queued because the filter
    // consumed it.
    EXPECT_FALSE(events.quitQueued);
}

int gTicksUntilResume = 0;
// Ends the pause on the call that brings the counter to exactly 0; later calls go negative and do
// nothing. It runs as the data files service, before the tick looks at the pause, so that same
// tick goes on to the sprites.
void resumeLater() {
    if (--gTicksUntilResume == 0) setPaused(false);
}

TEST_F(TickTest, WaitTicksCountsRoundsAndOutlastsThePause) {
    showMap(2, 2);
    waitTicks(3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "sprites"), 3);

    log.clear();
    setPaused(true);
    gTicksUntilResume = 5;
    tickHooks.dataFiles = &resumeLater;
    // Four paused rounds pass without moving sprites and the fifth ends the pause, so five pumps
    // run although one tick was asked for.
    waitTicks(1);
    EXPECT_EQ(gTicksUntilResume, 0) << "pumps until the pause ends";
    EXPECT_FALSE(paused());
    EXPECT_EQ(std::count(log.begin(), log.end(), "sprites"), 1) << "only the tick that ended the pause moved sprites";

    log.clear();
    engine::flags = engine::flagQuit;
    waitTicks(10);
    EXPECT_TRUE(log.empty()) << "returns at once with a flag set";
}

TEST_F(RedrawTest, FirstRedrawShowsTheWindow) {
    // The set-up is written out here because settle or a redraw beforehand would already have
    // shown the window.
    setMainMap(2, 2, solidIcon(40));
    attachWindow(&window, &events);
    setDisplayCells(2, 2);
    ASSERT_TRUE(createMainWindow(values::Text::fromChars("t", 1)));
    EXPECT_FALSE(window.shown);
    redraw();
    EXPECT_TRUE(window.shown);
    EXPECT_TRUE(gDisplay.windowShown);
    EXPECT_EQ(window.pixel(0, 0), 40) << "shown with the display painted";
}

TEST_F(RedrawTest, ConsoleModeComposesNothing) {
    registerDisplayHandlers();  // console mode reaches the window through its hooks
    showMap(2, 2, solidIcon(40));
    settle();
    dialogs::setConsoleMode(true);
    EXPECT_FALSE(window.shown);
    setCellIcon(0, 0, solidIcon(60));
    markAllCellsDirty();
    setRedrawCountdown(1);
    redraw();
    EXPECT_TRUE(window.presented.empty());
    // The marks survive a redraw in console mode, though the countdown restarts, so the changed
    // icon is still waiting to be composed.
    EXPECT_TRUE(cellDirty(0, 0));
    EXPECT_EQ(redrawCountdown(), kRedrawPeriod);
    dialogs::setConsoleMode(false);
    EXPECT_TRUE(window.shown) << "shown again when console mode ends";
    // No redraw is called here: ending console mode paints the waiting cells itself. y 63 is the
    // bottom line of the window, in cell (0, 0).
    EXPECT_EQ(window.pixel(0, 63), 60);
    dialogs::resetConsoleForTests();
}

}  // namespace
}  // namespace kesto::gfx::test
