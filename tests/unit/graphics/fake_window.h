// Test support: a main window and an event queue that keep in memory what
// the display asked of them. The client area is a grid of palette indices
// (-1 where nothing was drawn, -2 where a band was filled) so tests read
// exactly which frame pixel landed where.
#pragma once
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/window.h"

namespace kesto::gfx::test {

// The frame adds 8 pixels to the width and 28 to the height, so a 320 x 192 client needs a 328 x
// 220 window before any status bar.
inline constexpr int32_t kFakeBorder = 4, kFakeCaption = 20, kFakeStatusHeight = 22;

// The client size is not stored but derived from rect, statusShown, full and screen, and canvas is
// laid out by it, row by row. Whatever changes the client size must therefore be followed by
// clearCanvas before pixels are read. Tests set the public fields to steer answers and read them
// back to see what was asked.
class FakeWindow final : public platform::MainWindow {
public:
    // Drawn client pixels, top row first.
    std::vector<int> canvas;
    std::vector<platform::FrameRegion> presented;
    std::string title, statusText;
    bool statusShown = false, shown = false, full = false;
    platform::WindowState windowState = platform::WindowState::Normal;
    platform::Rect rect;
    platform::Size screen{1024, 768};
    std::vector<platform::DisplayMode> modes;
    // When set, enterFullScreen returns false before it changes anything, so a test can check how
    // a refused mode is handled.
    bool fullScreenFails = false;
    platform::DisplayMode enteredMode;
    // Net balance of showCursor calls: up one for show, down one for hide, so unbalanced calls
    // leave it away from 0.
    int cursorCount = 0;
    platform::WindowCallbacks callbacks;

    // Returns -3 outside the client area, a value that neither drawing, filling nor clearing puts
    // in the canvas, so a wrong coordinate cannot pass for an undrawn pixel.
    int pixel(int32_t x, int32_t y) const {
        const platform::Size c = clientSize();
        if (x < 0 || y < 0 || x >= c.width || y >= c.height) return -3;
        return canvas[size_t(y) * size_t(c.width) + size_t(x)];
    }
    void clearCanvas() {
        const platform::Size c = clientSize();
        canvas.assign(size_t(c.width) * size_t(c.height), -1);
    }
    // Sets the client size as a user resize would (the window grows around it).
    void resizeClient(platform::Size client) {
        const platform::Size outer = windowSizeForClient(client);
        rect.right = rect.left + outer.width;
        // windowSizeForClient leaves out the status bar, so its height is added here. For a 192
        // pixel client with the bar shown the window is 192 + 28 + 22 = 242 high, and clientSize
        // takes the same 50 off again.
        rect.bottom = rect.top + outer.height + (statusShown ? kFakeStatusHeight : 0);
        clearCanvas();
    }

    bool create(platform::Size client, const char* t, int32_t n) override {
        title.assign(t, size_t(n));
        // Puts the window at the origin; resizeClient then works out right and bottom from the
        // left and top corner.
        rect = {0, 0, 0, 0};
        resizeClient(client);
        return true;
    }
    void destroy() override { shown = false; }
    platform::WindowHandle handle() const override { return platform::WindowHandle{1}; }
    void show(bool) override { shown = true; }
    void hide() override { shown = false; }
    bool visible() const override { return shown; }
    void setTitle(const char* b, int32_t n) override { title.assign(b, size_t(n)); }
    void setStatusText(const char* b, int32_t n) override { statusText.assign(b, size_t(n)); }
    void setStatusVisible(bool v) override {
        // Without this return, a repeated call would grow or shrink the window by 22 pixels each
        // time.
        if (v == statusShown) return;
        statusShown = v;
        // The window height changes by just the bar's height, so the client size stays the same
        // and the canvas can be kept.
        rect.bottom += v ? kFakeStatusHeight : -kFakeStatusHeight;
    }
    bool statusVisible() const override { return statusShown; }
    int32_t statusBarHeight() const override { return kFakeStatusHeight; }
    platform::Size clientSize() const override {
        // In full screen there is no frame or status bar, and rect is left alone so that the
        // window has its old size on return.
        if (full) return screen;
        return {rect.width() - 2 * kFakeBorder,
                rect.height() - 2 * kFakeBorder - kFakeCaption - (statusShown ? kFakeStatusHeight : 0)};
    }
    platform::Rect windowRect() const override { return rect; }
    platform::Rect normalRect() const override { return rect; }
    platform::Size windowSizeForClient(platform::Size c) const override {
        return {c.width + 2 * kFakeBorder, c.height + 2 * kFakeBorder + kFakeCaption};
    }
    // Takes an outer rectangle, frame included, and wipes the canvas even when only the position
    // changes.
    void place(const platform::Rect& r) override {
        rect = r;
        clearCanvas();
    }
    platform::WindowState state() const override { return windowState; }
    // Only records the state; rect and the client size do not follow it.
    void setState(platform::WindowState s, bool) override { windowState = s; }
    void setTopmost(bool) override {}
    platform::Size screenSize() const override { return screen; }
    // Leaves 40 pixels free at the bottom, so the default screen gives 1024 x 728.
    platform::Rect workArea() const override { return {0, 0, screen.width, screen.height - 40}; }
    std::vector<platform::DisplayMode> displayModes() override { return modes; }
    bool enterFullScreen(platform::DisplayMode mode) override {
        if (fullScreenFails) return false;
        enteredMode = mode;
        // The screen size and the full flag must be set before clearCanvas, which sizes the canvas
        // through clientSize.
        screen = {mode.width, mode.height};
        full = true;
        clearCanvas();
        return true;
    }
    void leaveFullScreen() override {
        full = false;
        // Goes back to the default size, not to a size a test may have put in screen beforehand.
        screen = {1024, 768};
    }
    bool fullScreen() const override { return full; }
    void setPalette(const platform::PaletteEntry*) override {}
    void present(const platform::FrameRegion& region) override {
        presented.push_back(region);
        const platform::Size c = clientSize();
        // Leaving full screen changes the client size without touching the canvas, so a canvas of
        // another size is rebuilt here before it is indexed.
        if (canvas.size() != size_t(c.width) * size_t(c.height)) clearCanvas();
        for (int32_t y = 0; y < region.height; ++y)
            for (int32_t x = 0; x < region.width; ++x) {
                // Region rows run from the bottom up while the canvas runs from the top down. For
                // a region 32 high at destination y 64, row 0 lands on client row 95 and row 31 on
                // row 64.
                const int32_t cx = region.destination.x + x, cy = region.destination.y + region.height - 1 - y;
                // Pixels off the client area are dropped one by one, so a region that hangs over
                // an edge still shows its visible part.
                if (cx < 0 || cy < 0 || cx >= c.width || cy >= c.height) continue;
                canvas[size_t(cy) * size_t(c.width) + size_t(cx)] = region.pixels[y * region.pitch + x];
            }
    }
    // The colour is ignored; -2 marks the pixels instead, so tests can tell a filled band from
    // drawn frame pixels. Right and bottom are exclusive.
    void fillClient(const platform::Rect& area, platform::PaletteEntry) override {
        const platform::Size c = clientSize();
        if (canvas.size() != size_t(c.width) * size_t(c.height)) clearCanvas();
        // Clipped to the client area, as a window system would.
        for (int32_t y = std::max(area.top, 0); y < std::min(area.bottom, c.height); ++y)
            for (int32_t x = std::max(area.left, 0); x < std::min(area.right, c.width); ++x)
                canvas[size_t(y) * size_t(c.width) + size_t(x)] = -2;
    }
    bool captureScreen(const platform::Rect&, platform::PaletteEntry*) override { return false; }
    platform::CursorHandle createCursor(const platform::CursorImage&) override { return {}; }
    platform::CursorHandle standardCursor(platform::StandardCursor) override { return {}; }
    platform::IconHandle createIcon(const uint8_t*) override { return {}; }
    void setIcon(platform::IconHandle) override {}
    void setCursor(platform::CursorHandle) override {}
    void showCursor(bool s) override { cursorCount += s ? 1 : -1; }
    // Kept so that tests can call the handlers themselves, as the platform would.
    void setCallbacks(const platform::WindowCallbacks& c) override { callbacks = c; }
};

// A queue whose timer message arrives whenever someone waits for one.
class FakeEvents final : public platform::EventQueue {
public:
    std::deque<platform::Event> queued;
    bool timerQueued = false;
    // A flag and not a count: several postQuit calls before the next read give a single Quit
    // event.
    bool quitQueued = false;
    int timersDelivered = 0;

    void post(platform::EventKind kind) {
        platform::Event e;
        e.kind = kind;
        queued.push_back(e);
    }
    // Posted events come first, in order, then a pending quit, then the timer. With wait set it
    // does not block but makes up a timer event when nothing else is there, so loops that wait for
    // ticks keep running without a clock. False comes back only when nothing is pending and wait
    // is not set.
    bool next(platform::Event& out, bool wait) override {
        out = platform::Event{};
        if (!queued.empty()) {
            out = queued.front();
            queued.pop_front();
            return true;
        }
        if (quitQueued) {
            quitQueued = false;
            out.kind = platform::EventKind::Quit;
            return true;
        }
        if (timerQueued || wait) {
            timerQueued = false;
            // Counts both timers a test queued and those made up for a waiting caller.
            ++timersDelivered;
            out.kind = platform::EventKind::Timer;
            return true;
        }
        return false;
    }
    bool timerPending() override { return timerQueued; }
    void postQuit() override { quitQueued = true; }
    void startTimer(int32_t) override {}
    void stopTimer() override {}
};

}  // namespace kesto::gfx::test
