// The headless backend as a run and as the display's tests see it: scripted
// events by tick, the run limit, screenshots decoded back from PNG, frames
// presented into the client image, the window's geometry and states, and
// the events that scripted input becomes.
#include <png.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>

#include "platform/headless/headless_backend.h"

namespace kesto::platform::headless {
namespace {

// Drives one backend through its public interface and compares what comes back: events taken from
// the queue, pixels, rectangles, problem texts and PNG files read from disk. A test calls start
// before anything else, opens a window if it needs one, then acts through script lines, direct
// window calls or a running timer. Taking events empties the queue, so tests first throw away what
// window creation queued and then look only at what their own action caused. Scripts, logs and
// pictures share one temporary directory and name prefix, so each test must use file names of its
// own.
std::string tempPath(const std::string& name) { return ::testing::TempDir() + "kesto_platform_" + name; }

std::string writeScript(const std::string& name, const std::string& text) {
    const std::string path = tempPath(name);
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before the backend opens the path. Binary mode keeps each newline a single byte.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A palette whose entries tell their index apart in every channel.
std::array<PaletteEntry, 256> testPalette() {
    std::array<PaletteEntry, 256> p{};
    // The third value wraps at 256: entry 200 is {200, 55, 120}, since 1400 mod 256 is 120. The
    // first two values add up to 255, so no entry equals the all-zero colour that tests expect
    // where nothing is drawn.
    for (int i = 0; i < 256; ++i) p[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
    return p;
}

// ok stays false unless the whole picture was decoded, so a missing file and a broken one look
// alike to the tests.
struct Png {
    bool ok = false;
    uint32_t width = 0, height = 0;
    std::vector<PaletteEntry> pixels;
};

Png readPng(const std::string& path) {
    Png out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    // The format must be set between the two read calls, because the second converts the file's
    // pixels to it.
    image.format = PNG_FORMAT_RGB;
    out.pixels.resize(size_t(image.width) * image.height);
    // libpng writes straight into the vector, so a PaletteEntry has to be exactly three bytes in
    // red, green, blue order. The zero stride means rows follow each other without padding, which
    // lets tests index a pixel as y * width + x.
    out.ok = png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
    out.width = image.width;
    out.height = image.height;
    png_image_free(&image);
    return out;
}

// Equality covers all three fields, so the expected lists also require character to be 0 for every
// event that is not a Char.
struct Recorded {
    int64_t tick;
    EventKind kind;
    uint8_t character;
    friend bool operator==(const Recorded&, const Recorded&) = default;
};

struct Headless : ::testing::Test {
    HeadlessBackend backend;
    const std::array<PaletteEntry, 256> palette = testPalette();

    // May be called again on the same backend: tests count on a new configuration putting the tick
    // back to 0 and dropping the earlier run's problems. The helpers that use ASSERT_TRUE return
    // void because the macro returns from the function without a value.
    void start(const RunOptions& options) {
        std::string error;
        ASSERT_TRUE(backend.configure(options, error)) << error;
    }
    void openWindow(Size client) {
        ASSERT_TRUE(backend.window().create(client, "t", 1));
        backend.window().setPalette(palette.data());
    }
    // Takes events without waiting, so the virtual clock stands still and the loop ends once
    // nothing is queued.
    std::vector<Event> drain() {
        std::vector<Event> out;
        Event e;
        while (backend.events().next(e, false)) out.push_back(e);
        return out;
    }
    // Events of other kinds are taken and lost too, so after one action a test can ask for one
    // kind only; a second call would find the queue empty.
    std::vector<Event> drainOf(EventKind kind) {
        std::vector<Event> out;
        for (const Event& e : drain()) {
            if (e.kind == kind) out.push_back(e);
        }
        return out;
    }
    // A blocking wait lets the virtual clock go on when nothing is queued, so with the timer
    // running one call moves the run on by one tick. Events that come before the timer are thrown
    // away.
    void waitForTimer() {
        Event e;
        while (backend.events().next(e, true) && e.kind != EventKind::Timer) {
        }
    }
    // Waits until the quit message, recording what came at which tick.
    std::vector<Recorded> runToQuit(int64_t tickLimit) {
        std::vector<Recorded> log;
        Event e;
        // The tick check keeps a backend that never quits from feeding timer events forever. It
        // runs before the wait, so the log can still hold an event from tickLimit + 1.
        while (backend.tick() <= tickLimit && backend.events().next(e, true)) {
            // The tick is read after next returned, since next itself may have moved the clock;
            // reading it earlier would date the event one tick too soon.
            log.push_back({backend.tick(), e.kind, e.character});
            if (e.kind == EventKind::Quit) break;
        }
        return log;
    }
    // Hands the parsed entries to the backend at once instead of through a configured script, so a
    // test can check the result right after the call. The script format still needs a tick on each
    // line, which the tests write as 0; several lines can be joined by newlines.
    void play(const std::string& line) {
        std::vector<ScriptEntry> entries;
        std::string error;
        ASSERT_TRUE(parseScript(line, "line", entries, error)) << error;
        for (const ScriptEntry& entry : entries) backend.play(entry);
    }
};

TEST_F(Headless, ScriptedEventsArriveAtTheirTickBeforeThatTicksTimer) {
    RunOptions o;
    // The lines are out of tick order on purpose: the key of tick 0 must still come first, while b
    // and c, both due at tick 2, keep the order they were written in.
    o.script = writeScript("order.txt", "2 char \"b\"\n0 key down 65\n2 char \"c\"\n4 quit\n");
    start(o);
    backend.events().startTimer(60);
    // Tick 0 has no timer event, because the first period ends with the step to tick 1. The quit
    // of tick 4 comes ahead of that tick's timer, so the log ends without it.
    const std::vector<Recorded> expected = {
        {0, EventKind::KeyDown, 0}, {1, EventKind::Timer, 0}, {2, EventKind::Char, 'b'},
        {2, EventKind::Char, 'c'},  {2, EventKind::Timer, 0}, {3, EventKind::Timer, 0},
        {4, EventKind::Quit, 0},
    };
    EXPECT_EQ(runToQuit(10), expected);
}

TEST_F(Headless, TheRunLimitClosesTheWindowAndQuits) {
    // A limit of 0 has to end the run before any period passes. The second round reuses the
    // backend and so also checks that its clock starts over.
    for (int64_t limit : {0, 3}) {
        RunOptions o;
        o.maxTicks = limit;
        start(o);
        backend.events().startTimer(60);
        // The five spare ticks let a quit that comes too late show up in the log with its wrong
        // tick.
        std::vector<Recorded> log = runToQuit(limit + 5);
        // Guards the index below: size() - 2 is unsigned and would wrap on a shorter log.
        ASSERT_GE(log.size(), 2u) << limit;
        EXPECT_EQ(log[log.size() - 2], (Recorded{limit, EventKind::Close, 0})) << limit;
        EXPECT_EQ(log.back(), (Recorded{limit, EventKind::Quit, 0})) << limit;
        EXPECT_EQ(backend.tick(), limit);
    }
}

// Ticks with nothing due pass without the backend's tick work: what is due
// far apart must still come at its very tick, not one early or late.
TEST_F(Headless, ScriptLinesAndTheLimitFarApartComeAtTheirTicks) {
    RunOptions o;
    // 7 to 40 is a long gap with nothing due, while 40 to 41 leaves no idle tick between, so both
    // a jump and the step right after it are checked.
    o.script = writeScript("sparse.txt", "7 char \"a\"\n40 char \"b\"\n41 char \"c\"\n");
    o.maxTicks = 60;
    start(o);
    backend.events().startTimer(60);
    std::vector<Recorded> got;
    for (const Recorded& r : runToQuit(70))
        if (r.kind != EventKind::Timer) got.push_back(r);
    const std::vector<Recorded> expected = {{7, EventKind::Char, 'a'},
                                            {40, EventKind::Char, 'b'},
                                            {41, EventKind::Char, 'c'},
                                            {60, EventKind::Close, 0},
                                            {60, EventKind::Quit, 0}};
    EXPECT_EQ(got, expected);
}

TEST_F(Headless, ABadScriptIsRefusedWithItsLine) {
    RunOptions o;
    o.script = writeScript("bad.txt", "0 close\n1 key down 999\n");
    std::string error;
    EXPECT_FALSE(backend.configure(o, error));
    EXPECT_NE(error.find("bad.txt:2: "), std::string::npos) << error;
}

// A 4 x 3 frame whose pixel (x, y from the top) is 10 + 4y + x + shift.
std::vector<uint8_t> frame(uint8_t shift) {
    std::vector<uint8_t> rows(4 * 3);
    // Rows are stored bottom-up, as present takes them, so y from the top lands in row 2 - y. With
    // shift 20 the top left pixel is 30 at index 8 and the bottom right one is 41 at index 3.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) rows[size_t((2 - y) * 4 + x)] = uint8_t(10 + 4 * y + x + shift);
    return rows;
}

TEST_F(Headless, ScreenshotsShowTheEndOfTheirTickAndTheEndOfTheRun) {
    RunOptions o;
    // Requested out of tick order, and tick 99 lies beyond the end of the run, so that picture
    // must end up as a problem and not as a file.
    o.screenshots = {{1, tempPath("shot1.png")}, {0, tempPath("shot0.png")}, {99, tempPath("never.png")},
                     {2, tempPath("shot2.png")}};
    o.screenshotAtExit = tempPath("exit.png");
    // Removes pictures left by an earlier run, which could otherwise pass for new ones or make
    // never.png exist. Failure is ignored, as the files are usually not there.
    for (const auto& s : o.screenshots) std::remove(s.file.c_str());
    start(o);
    openWindow({4, 3});
    backend.events().startTimer(60);
    for (uint8_t shift = 0; shift < 3; ++shift) {
        const std::vector<uint8_t> rows = frame(uint8_t(shift * 20));
        backend.window().present({rows.data(), 4, 3, 4, {0, 0}});
        // No wait follows the third frame, so the run is still inside tick 2 when finish is
        // called, and finish has to write the picture of that unfinished tick as well as the one
        // at exit.
        if (shift < 2) waitForTimer();
    }
    backend.window().destroy();  // the last image outlives the window
    backend.finish();
    const std::pair<std::string, uint8_t> shots[] = {
        {"shot0.png", 0}, {"shot1.png", 20}, {"shot2.png", 40}, {"exit.png", 40}};  // the run ends in tick 2
    for (const auto& [name, shift] : shots) {
        const Png png = readPng(tempPath(name));
        ASSERT_TRUE(png.ok) << name;
        // The size is checked before the loops, which index 12 pixels.
        ASSERT_EQ(png.width, 4u);
        ASSERT_EQ(png.height, 3u);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(png.pixels[size_t(y * 4 + x)], palette[size_t(10 + 4 * y + x + shift)])
                    << name << " " << x << "," << y;
    }
    EXPECT_FALSE(readPng(tempPath("never.png")).ok);
    ASSERT_EQ(backend.problems().size(), 1u);
    EXPECT_NE(backend.problems()[0].find("tick 99"), std::string::npos);
}

TEST_F(Headless, ScreenshotsFarApartShowTheFrameOfTheirTick) {
    RunOptions o;
    o.screenshots = {{25, tempPath("sparse25.png")}, {51, tempPath("sparse51.png")}};
    for (const auto& s : o.screenshots) std::remove(s.file.c_str());
    start(o);
    openWindow({4, 3});
    backend.events().startTimer(60);
    // Runs past tick 51 because a picture is taken when its tick ends. Each tick presents its own
    // frame, so a picture taken one tick off has another colour: tick 25 must show entry 35, not
    // 34 or 36.
    for (int64_t tick = 0; tick < 55; ++tick) {
        ASSERT_EQ(backend.tick(), tick);
        const std::vector<uint8_t> rows = frame(uint8_t(tick));
        backend.window().present({rows.data(), 4, 3, 4, {0, 0}});
        waitForTimer();
    }
    // The files are read without a call to finish, so pictures must be complete on disk once their
    // tick is over.
    for (const auto& [name, tick] : {std::pair<std::string, int>{"sparse25.png", 25}, {"sparse51.png", 51}}) {
        const Png png = readPng(tempPath(name));
        ASSERT_TRUE(png.ok) << name;
        EXPECT_EQ(png.pixels[0], palette[size_t(10 + tick)]) << name;
    }
    EXPECT_TRUE(backend.problems().empty());
}

TEST_F(Headless, AScreenshotThatCannotBeWrittenIsReported) {
    RunOptions o;
    o.screenshotAtExit = "/nonexistent/dir/x.png";
    start(o);
    openWindow({2, 2});
    // A failed write does not stop finish; it only leaves a text that names the path.
    backend.finish();
    ASSERT_EQ(backend.problems().size(), 1u);
    EXPECT_NE(backend.problems()[0].find("/nonexistent/dir/x.png"), std::string::npos);
}

// A run that shows no dialog leaves an empty log, not the last run's lines;
// a log that cannot be written is reported, as a screenshot is.
TEST_F(Headless, TheDialogLogStartsEmptyAndAnUnwritableOneIsReported) {
    const std::string log = tempPath("stale_dialogs.txt");
    std::ofstream(log, std::ios::binary) << "tick 6: from an earlier run\n";
    RunOptions o;
    o.dialogLog = log;
    start(o);
    backend.finish();
    std::ifstream in(log, std::ios::binary);
    // The file must exist even though it is empty; without this check a deleted log would read as
    // an empty one.
    ASSERT_TRUE(in.good());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");
    EXPECT_TRUE(backend.problems().empty());

    o.dialogLog = "/nonexistent/dir/dialogs.txt";
    // The problem is there right after start, with no dialog shown and no finish, so the log is
    // tried during configuration. start still succeeds, which means an unwritable log does not
    // refuse the run.
    start(o);
    ASSERT_EQ(backend.problems().size(), 1u);
    EXPECT_NE(backend.problems()[0].find("/nonexistent/dir/dialogs.txt"), std::string::npos);
}

TEST_F(Headless, PresentedRowsAreBottomUpAndClippedToTheClientArea) {
    start({});
    openWindow({6, 4});
    // The rectangle reaches past the client area on all sides, so this also checks clipping and
    // gives every pixel a known colour.
    backend.window().fillClient({-5, -5, 100, 100}, palette[200]);
    // Two rows of three, pitch 4: bottom row 1 2 3, top row 4 5 6.
    const uint8_t rows[] = {1, 2, 3, 99, 4, 5, 6, 99};
    // The image covers columns 4 to 6 and rows 3 to 4 of a 6 x 4 area, so column 6 and row 4 fall
    // away, leaving 4 and 5 at the bottom right. The 99s are row padding and would show if the
    // width were taken for the pitch.
    backend.window().present({rows, 3, 2, 4, {4, 3}});   // only the top row's first two fit
    // The top row lands at y = -1 and the first column at x = -1, which leaves 2 and 3 at the top
    // left corner.
    backend.window().present({rows, 3, 2, 4, {-1, -1}});  // only the bottom row's last two fit
    std::array<std::array<int, 6>, 4> expected{};
    for (auto& row : expected) row.fill(200);
    expected[3][4] = 4;
    expected[3][5] = 5;
    expected[0][0] = 2;
    expected[0][1] = 3;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(backend.pixel(x, y), palette[size_t(expected[size_t(y)][size_t(x)])]) << x << "," << y;
    EXPECT_EQ(backend.pixel(6, 0), PaletteEntry{});  // outside reads black
}

TEST_F(Headless, TheStatusBarGrowsTheWindowAndKeepsTheClientArea) {
    start({});
    openWindow({480, 320});
    drain();
    const Rect before = backend.window().windowRect();
    EXPECT_EQ(before.width(), 480 + 2 * kFrameBorder);
    EXPECT_EQ(before.height(), 320 + 2 * kFrameBorder + kCaptionHeight);
    backend.window().setStatusText("ready", 5);
    backend.window().setStatusVisible(true);
    EXPECT_EQ(backend.window().windowRect().height(), before.height() + kStatusBarHeight);
    EXPECT_EQ(backend.window().clientSize(), (Size{480, 320}));
    // The window grew but the client area did not, and Size events report only the client area.
    EXPECT_TRUE(drainOf(EventKind::Size).empty());
    EXPECT_EQ(backend.statusText(), "ready");
    EXPECT_TRUE(backend.statusShown());
    // Placing the window now counts the bar as part of the window.
    backend.window().place({0, 0, 500, 400});
    EXPECT_EQ(backend.window().clientSize(),
              (Size{500 - 2 * kFrameBorder, 400 - 2 * kFrameBorder - kCaptionHeight - kStatusBarHeight}));
}

TEST_F(Headless, AScriptedResizeChangesTheClientSizeAndSaysSo) {
    start({});
    openWindow({480, 320});
    drain();
    // The script gives the client size, not the outer window size, and the image follows it.
    play("0 resize 475 316");
    EXPECT_EQ(backend.window().clientSize(), (Size{475, 316}));
    EXPECT_EQ(backend.imageSize(), (Size{475, 316}));
    const std::vector<Event> sizes = drainOf(EventKind::Size);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].size, (Size{475, 316}));
    EXPECT_EQ(sizes[0].windowState, WindowState::Normal);
    // Nobody can make a window larger than the screen.
    play("0 resize 16000 100\n0 drag bottom 0 16000");
    EXPECT_EQ(backend.window().clientSize(), kDefaultScreen);
}

// What the sizing callback was asked, and a correction it makes: the
// width snaps to a multiple of 32.
SizingEdge askedEdge;
// The callback leaves the rectangle here as it was before its own correction, so the test can
// compare the asked size with the applied one.
Rect askedRect;
void snapWidth(SizingEdge edge, Rect& r) {
    askedEdge = edge;
    askedRect = r;
    // Only the client width counts, so both borders come off first. Dragging 480 by 40 gives 520,
    // which is 8 over a multiple of 32, and the client becomes 512.
    const int32_t extra = (r.width() - 2 * kFrameBorder) % 32;
    // The correction goes to the edge being dragged, so the opposite edge stays where it is.
    if (edge == SizingEdge::Left) r.left += extra;
    else r.right -= extra;
}

TEST_F(Headless, ADraggedEdgeIsCorrectedByTheSizingCallbackThenApplied) {
    start({});
    openWindow({480, 320});
    backend.window().setCallbacks({&snapWidth, nullptr});
    const Rect start = backend.window().windowRect();
    drain();
    play("0 drag right 40 0");
    EXPECT_EQ(askedEdge, SizingEdge::Right);
    EXPECT_EQ(askedRect, (Rect{start.left, start.top, start.right + 40, start.bottom}));
    EXPECT_EQ(backend.window().windowRect(), (Rect{start.left, start.top, start.right + 32, start.bottom}));
    EXPECT_EQ(backend.window().clientSize(), (Size{512, 320}));
    EXPECT_EQ(drainOf(EventKind::Size).size(), 1u);
    play("0 drag left -40 0");
    EXPECT_EQ(askedEdge, SizingEdge::Left);
    // The drag asks for a client width of 552; the callback takes back 8, so the left edge moves
    // by 32 and not 40.
    EXPECT_EQ(backend.window().windowRect(), (Rect{start.left - 32, start.top, start.right + 32, start.bottom}));
    // Moving the left edge shifts the window's origin, which is why this drag also sends a Move.
    EXPECT_EQ(drainOf(EventKind::Move).size(), 1u);
    // Without a callback the drag stands as it is.
    backend.window().setCallbacks({});
    play("0 drag bottom 0 7");
    EXPECT_EQ(backend.window().clientSize(), (Size{544, 327}));
}

TEST_F(Headless, MaximizedAndMinimizedClientSizes) {
    RunOptions o;
    o.screen = {800, 600};
    start(o);
    openWindow({100, 100});
    drain();
    play("0 maximize");
    const Size maxClient{800 - 2 * kFrameBorder, 600 - 2 * kFrameBorder - kCaptionHeight};
    EXPECT_EQ(backend.window().clientSize(), maxClient);
    EXPECT_EQ(backend.window().state(), WindowState::Maximized);
    // The window was never shown, so maximizing must have made it visible.
    EXPECT_TRUE(backend.window().visible());
    play("0 minimize");
    EXPECT_EQ(backend.window().clientSize(), (Size{0, 0}));
    // Restoring goes straight to the normal size, although the window was maximized before it was
    // minimized.
    play("0 restore");
    EXPECT_EQ(backend.window().clientSize(), (Size{100, 100}));
    std::vector<WindowState> states;
    for (const Event& e : drainOf(EventKind::Size)) states.push_back(e.windowState);
    EXPECT_EQ(states, (std::vector<WindowState>{WindowState::Maximized, WindowState::Minimized, WindowState::Normal}));
}

TEST_F(Headless, FullScreenTakesOnlyAListedEightBitMode) {
    RunOptions o;
    // The two refusals below differ: 1024 x 768 is listed but not eight bit, and 320 x 200 is
    // eight bit but not listed. The list itself comes back unfiltered.
    o.displayModes = {{640, 480, 8}, {800, 600, 8}, {1024, 768, 32}};
    o.displayModesGiven = true;
    start(o);
    openWindow({480, 320});
    EXPECT_EQ(backend.window().displayModes(), o.displayModes);
    EXPECT_FALSE(backend.window().enterFullScreen({1024, 768, 32}));
    EXPECT_FALSE(backend.window().enterFullScreen({320, 200, 8}));
    EXPECT_FALSE(backend.window().fullScreen());
    drain();
    ASSERT_TRUE(backend.window().enterFullScreen({800, 600, 8}));
    EXPECT_TRUE(backend.window().fullScreen());
    EXPECT_EQ(backend.window().clientSize(), (Size{800, 600}));
    EXPECT_EQ(backend.window().screenSize(), (Size{800, 600}));
    // Full screen has no frame, so window, client area and screen are all the same size.
    EXPECT_EQ(backend.window().windowRect(), (Rect{0, 0, 800, 600}));
    EXPECT_EQ(drainOf(EventKind::Size).size(), 1u);
    backend.window().leaveFullScreen();
    EXPECT_FALSE(backend.window().fullScreen());
    EXPECT_EQ(backend.window().clientSize(), (Size{480, 320}));
    EXPECT_EQ(backend.window().screenSize(), kDefaultScreen);
}

TEST_F(Headless, NoDisplayModesMeansNoDriver) {
    RunOptions o;
    // The flag tells an empty list given on purpose from no list at all; without it the backend
    // falls back to modes of its own.
    o.displayModesGiven = true;
    start(o);
    EXPECT_TRUE(backend.window().displayModes().empty());
    start({});
    EXPECT_FALSE(backend.window().displayModes().empty());
}

// The position the run-time's mouse input reads from a client pixel.
double mouseCellX(const DisplayPlacement& p, Point c) { return (c.x - p.offset.x) / p.zoom / 32; }
// Cells count upwards while pixels count downwards. In the first case below the zoomed picture
// ends at pixel row 659, which reads (640 + 20 - 659 - 1) = 0, the bottom of the lowest cell.
double mouseCellY(const DisplayPlacement& p, Point c) {
    return (p.zoomed.height + p.offset.y - c.y - 1) / p.zoom / 32;
}

TEST_F(Headless, CellPositionsGoThroughTheDisplaysZoomAndOffset) {
    struct Case {
        DisplayPlacement placement;
        double x, y;
    };
    const Case cases[] = {
        {{{480, 320}, 2.0, {960, 640}, {10, 20}}, 0, 0},
        {{{480, 320}, 2.0, {960, 640}, {10, 20}}, 3, 7},
        {{{480, 320}, 31.0 / 32, {465, 310}, {5, 3}}, 1, 0.5},
        {{{480, 320}, 31.0 / 32, {465, 310}, {5, 3}}, 14.25, 9.75},
        {{{640, 480}, 1.0 / 32, {20, 15}, {0, 0}}, 19.5, 14.5},
        {{{640, 480}, 1.5, {960, 720}, {-3, -4}}, 2.1, 3.9},
    };
    start({});
    openWindow({1000, 800});
    for (const Case& c : cases) {
        backend.window().setDisplayPlacement(c.placement);
        drain();
        play("0 mouse move cell " + std::to_string(c.x) + " " + std::to_string(c.y));
        const std::vector<Event> moves = drainOf(EventKind::MouseMove);
        ASSERT_EQ(moves.size(), 1u);
        const Point at = moves[0].position;
        // The first pixel that reads at least the position asked for.
        const double step = 1 / c.placement.zoom / 32;
        EXPECT_GE(mouseCellX(c.placement, at), c.x - 1e-9) << c.x;
        EXPECT_LT(mouseCellX(c.placement, at), c.x + step) << c.x;
        EXPECT_GE(mouseCellY(c.placement, at), c.y - 1e-9) << c.y;
        EXPECT_LT(mouseCellY(c.placement, at), c.y + step) << c.y;
    }
}

TEST_F(Headless, CellPositionsBeforeAnyPlacementUseTheWholeClientArea) {
    start({});
    openWindow({64, 64});
    drain();
    play("0 mouse move cell 1 0");
    const std::vector<Event> moves = drainOf(EventKind::MouseMove);
    ASSERT_EQ(moves.size(), 1u);
    // Without a placement the zoom is 1 and the offset 0, so cell x 1 is pixel 32, and cell y 0 is
    // the lowest row, 64 - 0 - 1 = 63.
    EXPECT_EQ(moves[0].position, (Point{32, 63}));
}

TEST_F(Headless, KeysTypedWithAltAreSystemKeys) {
    start({});
    openWindow({10, 10});
    drain();
    play("0 key down alt\n0 key down enter\n0 char \"x\"\n0 key up enter\n0 key up alt\n0 key down enter\n"
         "0 key press f10\n");
    struct Expect {
        EventKind kind;
        int32_t key;
        bool system;
    };
    // Alt's own press and release count as system keys, Enter stops being one once Alt is up, and
    // F10 is one without Alt.
    const Expect expected[] = {
        {EventKind::KeyDown, 18, true}, {EventKind::KeyDown, 13, true}, {EventKind::Char, 0, true},
        {EventKind::KeyUp, 13, true},   {EventKind::KeyUp, 18, true},   {EventKind::KeyDown, 13, false},
        {EventKind::KeyDown, 121, true}, {EventKind::KeyUp, 121, true},
    };
    const std::vector<Event> events = drain();
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, expected[i].kind) << i;
        if (expected[i].kind != EventKind::Char) {
            EXPECT_EQ(events[i].key, expected[i].key) << i;
        }
        EXPECT_EQ(events[i].system, expected[i].system) << i;
    }
    // The last Enter was pressed and never released, so it still reads as down.
    EXPECT_TRUE(backend.input().keyDown(13));
    EXPECT_FALSE(backend.input().keyDown(18));
}

TEST_F(Headless, LockKeysToggleAsTheyGoDown) {
    start({});
    InputDevices& in = backend.input();
    EXPECT_FALSE(in.lockState(LockKey::NumLock));
    play("0 key down numlock");
    EXPECT_TRUE(in.lockState(LockKey::NumLock));
    play("0 key down numlock");  // auto-repeat does not toggle again
    EXPECT_TRUE(in.lockState(LockKey::NumLock));
    // The release does not toggle; it ends the repeat, so that the following press counts as a new
    // one and switches NumLock off. CapsLock goes down once and is on.
    play("0 key up numlock\n0 key press numlock\n0 key press capslock");
    EXPECT_FALSE(in.lockState(LockKey::NumLock));
    EXPECT_TRUE(in.lockState(LockKey::CapsLock));
    in.setLockState(LockKey::ScrollLock, true);
    EXPECT_TRUE(in.lockState(LockKey::ScrollLock));
}

TEST_F(Headless, ClicksMoveTheMouseFirstAndDoubleClicksLookAsTheSystemReportsThem) {
    start({});
    openWindow({100, 100});
    drain();
    play("0 click left 5 6\n0 click left 5 6\n0 double right 5 6");
    struct Expect {
        EventKind kind;
        MouseButton button;
        uint32_t buttons;
    };
    // One MouseMove is enough, since the pointer is already in place for the later clicks. Two
    // single clicks at the same spot are not merged; only the double command replaces its second
    // ButtonDown with DoubleClick. buttons holds the state after the event, so it is 0 on each
    // release.
    const Expect expected[] = {
        {EventKind::MouseMove, MouseButton::None, 0},
        {EventKind::ButtonDown, MouseButton::Left, kLeftButtonBit},
        {EventKind::ButtonUp, MouseButton::Left, 0},
        {EventKind::ButtonDown, MouseButton::Left, kLeftButtonBit},
        {EventKind::ButtonUp, MouseButton::Left, 0},
        {EventKind::ButtonDown, MouseButton::Right, kRightButtonBit},
        {EventKind::ButtonUp, MouseButton::Right, 0},
        {EventKind::DoubleClick, MouseButton::Right, kRightButtonBit},
        {EventKind::ButtonUp, MouseButton::Right, 0},
    };
    const std::vector<Event> events = drain();
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, expected[i].kind) << i;
        EXPECT_EQ(events[i].button, expected[i].button) << i;
        EXPECT_EQ(events[i].buttons, expected[i].buttons) << i;
        EXPECT_EQ(events[i].position, (Point{5, 6})) << i;
        EXPECT_FALSE(events[i].nonClient) << i;
    }
    const Point origin = backend.headlessWindow().clientOrigin();
    // The cursor position is kept in screen coordinates, so the client's origin is added here and
    // taken off again by screenToClient.
    EXPECT_EQ(backend.input().cursorPosition(), (Point{origin.x + 5, origin.y + 6}));
    EXPECT_EQ(backend.input().screenToClient(backend.window().handle(), backend.input().cursorPosition()),
              (Point{5, 6}));
}

// An empty handle makes no choice. For x = -1 this would return 777, so the arrow expected there
// shows that the callback was not asked.
CursorHandle leftHalfCursor(Point client) { return client.x < 50 ? CursorHandle{777} : CursorHandle{}; }

TEST_F(Headless, TheCursorIsAskedForAtEveryMouseMessageInTheClientArea) {
    start({});
    openWindow({100, 100});
    backend.window().setCallbacks({nullptr, &leftHalfCursor});
    const CursorHandle arrow = backend.window().standardCursor(StandardCursor::Arrow);
    struct Case {
        const char* line;
        CursorHandle expected;
    };
    const Case cases[] = {
        {"0 mouse move 10 10", CursorHandle{777}},
        {"0 mouse move 60 10", arrow},             // the callback leaves it to the class cursor
        {"0 click left 49 99", CursorHandle{777}},
        {"0 mouse move -1 10", arrow},             // outside the client area nobody asks
        {"0 mouse move 10 10", CursorHandle{777}},
        {"0 nc click left 0 0", CursorHandle{777}},  // the frame does not ask either
    };
    // The cases share one window and run in order: the last one expects the cursor that the line
    // before it set.
    for (const Case& c : cases) {
        play(c.line);
        EXPECT_EQ(backend.headlessWindow().cursor(), c.expected) << c.line;
    }
}

TEST_F(Headless, FrameClicksCarryScreenPositions) {
    start({});
    openWindow({100, 100});
    drain();
    play("0 nc button down left 300 200");
    const std::vector<Event> events = drain();
    // Unlike a click in the client area, a frame click queues no MouseMove, though the cursor
    // position does change.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::ButtonDown);
    EXPECT_TRUE(events[0].nonClient);
    EXPECT_EQ(events[0].position, (Point{300, 200}));
    EXPECT_EQ(backend.input().cursorPosition(), (Point{300, 200}));
    // The left mouse button is read as key code 1, and it stays down because the script sent no
    // release.
    EXPECT_TRUE(backend.input().keyDown(1));
}

TEST_F(Headless, ShowingPaintsAndFocusesHidingLosesFocus) {
    start({});
    openWindow({10, 10});
    drain();
    EXPECT_FALSE(backend.window().visible());
    backend.window().show(true);
    std::vector<EventKind> kinds;
    for (const Event& e : drain()) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<EventKind>{EventKind::FocusGained, EventKind::Paint}));
    backend.window().hide();
    kinds.clear();
    for (const Event& e : drain()) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<EventKind>{EventKind::FocusLost}));
}

TEST_F(Headless, ScreenCaptureSeesTheVisibleClientAreaOnBlack) {
    start({});
    openWindow({2, 2});
    backend.window().fillClient({0, 0, 2, 2}, palette[7]);
    const Point o = backend.headlessWindow().clientOrigin();
    std::vector<PaletteEntry> shot(9);
    // Starts one pixel left of and above the client area, with right and bottom exclusive, so it
    // is 3 x 3 and fills the nine entries of shot row by row.
    const Rect area{o.x - 1, o.y - 1, o.x + 2, o.y + 2};
    ASSERT_TRUE(backend.window().captureScreen(area, shot.data()));
    for (const PaletteEntry& p : shot) EXPECT_EQ(p, PaletteEntry{});  // hidden: nothing of it shows
    backend.window().show(false);
    ASSERT_TRUE(backend.window().captureScreen(area, shot.data()));
    for (int i = 0; i < 9; ++i) {
        // Column 0 and row 0 lie outside, which leaves indices 4, 5, 7 and 8 for the four client
        // pixels.
        const bool inside = i % 3 != 0 && i / 3 != 0;
        EXPECT_EQ(shot[size_t(i)], inside ? palette[7] : PaletteEntry{}) << i;
    }
}

}  // namespace
}  // namespace kesto::platform::headless
