// Redraw throughput: a full 20 x 15 main map of mixed opaque and
// see-through icons composed over the drawing area and transferred to a
// window that copies what it is sent, at zoom 1 and at zoom 2; set against
// a memcpy of one frame's bytes (case frame640x480).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "baseline.h"
#include "graphics/colour_tables.h"
#include "graphics/display.h"
#include "graphics/maps.h"
#include "graphics/redraw.h"
#include "host/memory.h"

namespace {

using namespace kesto;
namespace platform = kesto::platform;

constexpr int32_t kAcross = 20, kUp = 15;
// 20 x 15 cells of 32 x 32 one-byte pixels: 307200 bytes, or 640 x 480.
constexpr std::size_t kFrameBytes = std::size_t{kAcross} * kUp * 32 * 32;

// A window that keeps a client image and copies every region into it, as a
// backend that blits would.
class CopyingWindow final : public platform::MainWindow {
public:
    // Changed only together with image in resize(), so that image holds client.width *
    // client.height bytes, top row first.
    platform::Size client;
    std::vector<uint8_t> image;

    bool create(platform::Size c, const char*, int32_t) override { return resize(c), true; }
    void resize(platform::Size c) {
        client = c;
        image.assign(std::size_t(c.width) * std::size_t(c.height), 0);
    }
    void destroy() override {}
    platform::WindowHandle handle() const override { return platform::WindowHandle{1}; }
    void show(bool) override {}
    void hide() override {}
    bool visible() const override { return true; }
    void setTitle(const char*, int32_t) override {}
    void setStatusText(const char*, int32_t) override {}
    void setStatusVisible(bool) override {}
    bool statusVisible() const override { return false; }
    int32_t statusBarHeight() const override { return 0; }
    platform::Size clientSize() const override { return client; }
    platform::Rect windowRect() const override { return {0, 0, client.width, client.height}; }
    platform::Rect normalRect() const override { return windowRect(); }
    // The window has no borders, so its outer size equals its client size.
    platform::Size windowSizeForClient(platform::Size c) const override { return c; }
    void place(const platform::Rect&) override {}
    platform::WindowState state() const override { return platform::WindowState::Normal; }
    void setState(platform::WindowState, bool) override {}
    void setTopmost(bool) override {}
    // Large enough for the 1280 x 960 client of the zoom 2 case.
    platform::Size screenSize() const override { return {4096, 4096}; }
    platform::Rect workArea() const override { return {0, 0, 4096, 4096}; }
    std::vector<platform::DisplayMode> displayModes() override { return {}; }
    bool enterFullScreen(platform::DisplayMode) override { return false; }
    void leaveFullScreen() override {}
    bool fullScreen() const override { return false; }
    void setPalette(const platform::PaletteEntry*) override {}
    // The source rows run bottom to top while image runs top to bottom, so the rows are flipped.
    // With destination.y 32 and height 32, source row 0 lands in row 63 and source row 31 in row
    // 32. The pitch may be larger than the width. Nothing is clipped: the region must lie inside
    // the client area.
    void present(const platform::FrameRegion& r) override {
        for (int32_t y = 0; y < r.height; ++y) {
            const int32_t row = r.destination.y + r.height - 1 - y;
            std::memcpy(image.data() + std::size_t(row) * std::size_t(client.width) + std::size_t(r.destination.x),
                        r.pixels + std::size_t(y) * std::size_t(r.pitch), std::size_t(r.width));
        }
    }
    void fillClient(const platform::Rect&, platform::PaletteEntry) override {}
    bool captureScreen(const platform::Rect&, platform::PaletteEntry*) override { return false; }
    platform::CursorHandle createCursor(const platform::CursorImage&) override { return {}; }
    platform::CursorHandle standardCursor(platform::StandardCursor) override { return {}; }
    platform::IconHandle createIcon(const uint8_t*) override { return {}; }
    void setIcon(platform::IconHandle) override {}
    void setCursor(platform::CursorHandle) override {}
    void showCursor(bool) override {}
    void setCallbacks(const platform::WindowCallbacks&) override {}
};

// A queue that never has an event or a pending timer, so no input or tick interferes with the
// measured redraws.
class NoEvents final : public platform::EventQueue {
public:
    bool next(platform::Event&, bool) override { return false; }
    bool timerPending() override { return false; }
    void postQuit() override {}
    void startTimer(int32_t) override {}
    void stopTimer() override {}
};

// Opaque and see-through icons in a checkerboard; see-through ones have
// transparent corners and a shadow band.
gfx::Map mixedMap() {
    gfx::Map map = gfx::Map::create(kAcross, kUp);
    for (int32_t i = 0; i < 4; ++i) {
        gfx::Icon icon = gfx::Icon::create();
        uint8_t* p = icon.pixelsForOverwrite();
        const bool seeThrough = i % 2 == 1;
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                // Stays within 2 to 211, so the values 0 (transparent) and 1 (shadow) come only
                // from the two lines below.
                uint8_t v = uint8_t(2 + (x * 3 + y * 5 + i * 40) % 210);
                // Clears the corner at row 0, column 0 and the columns 27 to 31. The shadow line
                // must follow, as it overwrites the first three rows across the full width,
                // cleared pixels included.
                if (seeThrough && (x + y < 10 || x > 26)) v = 0;
                if (seeThrough && y < 3) v = 1;
                p[y * 32 + x] = v;
            }
        // Icon i goes to every fourth cell. As 20 is a multiple of 4, column x gets icon x % 4 in
        // every row, so opaque and see-through columns alternate.
        for (int32_t c = i; c < kAcross * kUp; c += 4) map.cellInPlace(c % kAcross, c / kAcross).icon = icon;
    }
    return map;
}

// Puts the display into a known state for one case and returns its window, or null if the memory
// manager or colour tables could not be set up. That part runs once per process; the rest is
// repeated for each call.
CopyingWindow* setUpDisplay(double zoom) {
    static const bool ready = mem::setUp() && gfx::initColourTables();
    if (!ready) return nullptr;
    // Static because attachWindow is handed their addresses and the benchmark goes on using them
    // after this function returns.
    static CopyingWindow window;
    static NoEvents events;
    gfx::resetDisplay();
    // An earlier run may have left a map in the store; then slot 0 is simply replaced.
    if (values::mapStore.count() == 0) values::mapStore.appendEmpty();
    values::mapStore[0] = mixedMap();
    gfx::attachWindow(&window, &events);
    gfx::setDisplayCells(kAcross, kUp);
    const int32_t w = int32_t(kAcross * 32 * zoom), h = int32_t(kUp * 32 * zoom);
    // This window ignores its callbacks and reports no size change, so the zoom has to be
    // recomputed by hand once the size is set. Zoom 2 gives 1280 x 960.
    window.resize({w, h});
    // No createMainWindow call is made here, so the flag is set directly.
    gfx::gDisplay.windowShown = true;
    gfx::recomputeZoom();
    // Must follow setDisplayCells, which gives the drawing area its size; the fill assumes a full
    // 640 x 480 bytes.
    std::memset(gfx::gDrawingArea.pixels, 212, kFrameBytes);
    return &window;
}

void BM_redraw_zoom(benchmark::State& state, double zoom) {
    CopyingWindow* window = setUpDisplay(zoom);
    // The zoom is worked out from the window's size, so this catches a run that would measure
    // another scale. The exact comparison works because 1.0 and 2.0 have exact double values.
    if (!window || gfx::gDisplay.zoom != zoom) {
        state.SkipWithError("display not set up at the asked zoom");
        return;
    }
    for (auto _ : state) {
        // Without this, later iterations would find no changed cells to compose.
        gfx::markAllCellsDirty();
        gfx::redraw();
        benchmark::DoNotOptimize(window->image.data());
        benchmark::ClobberMemory();
    }
    // Counts the drawing area's 307200 bytes at either zoom, although the client image at zoom 2
    // holds 1228800, so both cases are rated per frame against the same memcpy.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Both zooms use the case name frame640x480 to be paired with the memcpy, so they need separate
// function names to stay apart in the results.
void BM_redraw_zoom1(benchmark::State& state, double zoom) { BM_redraw_zoom(state, zoom); }
void BM_redraw_zoom2(benchmark::State& state, double zoom) { BM_redraw_zoom(state, zoom); }

}  // namespace

BENCHMARK_CAPTURE(BM_memcpy, frame640x480, kFrameBytes);
BENCHMARK_CAPTURE(BM_redraw_zoom1, frame640x480, 1.0);
BENCHMARK_CAPTURE(BM_redraw_zoom2, frame640x480, 2.0);
