// The main window of the headless backend: its geometry and states as a
// window system would keep them, the title and status bar as text, and the
// client area as an RGB image that frames are presented into through the
// palette. Changes of the client size are reported as Size events.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless_events.h"
#include "platform/window.h"

namespace kesto::platform::headless {

// The frame a window of the main window's styles has around its client
// area, and the status bar's height.
inline constexpr int32_t kFrameBorder = 4;
inline constexpr int32_t kCaptionHeight = 22;
inline constexpr int32_t kStatusBarHeight = 20;
inline constexpr Size kDefaultScreen{1024, 768};

std::vector<DisplayMode> defaultDisplayModes();

class HeadlessWindow final : public MainWindow {
public:
    explicit HeadlessWindow(HeadlessEvents& events) : events_(events) {}

    bool create(Size client, const char* title, int32_t titleLength) override;
    void destroy() override;
    WindowHandle handle() const override { return created_ ? kMainWindowHandle : WindowHandle{}; }

    void show(bool activate) override;
    void hide() override;
    bool visible() const override { return visible_; }

    void setTitle(const char* bytes, int32_t n) override;
    void setStatusText(const char* bytes, int32_t n) override;
    void setStatusVisible(bool visible) override;
    bool statusVisible() const override { return statusVisible_; }
    int32_t statusBarHeight() const override { return kStatusBarHeight; }

    Size clientSize() const override { return client_; }
    Rect windowRect() const override;
    Rect normalRect() const override { return normal_; }
    Size windowSizeForClient(Size client) const override;
    void place(const Rect& window) override;

    WindowState state() const override { return state_; }
    void setState(WindowState state, bool activate) override;
    void setTopmost(bool on) override { topmost_ = on; }

    Size screenSize() const override { return fullScreen_ ? Size{mode_.width, mode_.height} : screen_; }
    Rect workArea() const override;

    std::vector<DisplayMode> displayModes() override { return modes_; }
    bool enterFullScreen(DisplayMode mode) override;
    void leaveFullScreen() override;
    bool fullScreen() const override { return fullScreen_; }

    void setPalette(const PaletteEntry* entries) override;
    void present(const FrameRegion& region) override;
    void fillClient(const Rect& area, PaletteEntry colour) override;
    bool captureScreen(const Rect& area, PaletteEntry* out) override;

    CursorHandle createCursor(const CursorImage& image) override;
    CursorHandle standardCursor(StandardCursor which) override;
    IconHandle createIcon(const uint8_t* pixels) override;
    void setIcon(IconHandle icon) override { icon_ = icon; }
    void setCursor(CursorHandle cursor) override { cursor_ = cursor; }
    void showCursor(bool show) override { cursorCount_ += show ? 1 : -1; }

    void setCallbacks(const WindowCallbacks& callbacks) override { callbacks_ = callbacks; }
    void setDisplayPlacement(const DisplayPlacement& placement) override;

    // Backend side: configuration, the state a test reads, and what the
    // script does to the window.
    void configure(Size screen, std::vector<DisplayMode> modes);
    void clear();  // back to no window at all
    // Standing in for a display that is not there: the first time the
    // window would be shown (or go full screen) the run ends with exit 252
    // and a message saying how to run headless.
    void setStandInForDisplay(bool on) { standIn_ = on; }
    const std::string& title() const { return title_; }
    const std::string& statusText() const { return statusText_; }
    bool focused() const { return focused_; }
    bool topmost() const { return topmost_; }
    bool cursorShown() const { return cursorCount_ >= 0; }
    CursorHandle cursor() const { return cursor_; }
    IconHandle icon() const { return icon_; }
    // What a cursor or icon was made from; null for handles not made here.
    const CursorImage* cursorImage(CursorHandle cursor) const;
    const std::vector<uint8_t>* iconPixels(IconHandle icon) const;
    const std::vector<PaletteEntry>& image() const { return image_; }
    const std::array<PaletteEntry, 256>& palette() const { return palette_; }
    PaletteEntry pixel(int32_t x, int32_t y) const;
    const DisplayPlacement& placement() const { return placement_; }
    bool placementKnown() const { return placementKnown_; }
    const WindowCallbacks& callbacks() const { return callbacks_; }
    Point clientOrigin() const;  // screen position of client pixel (0, 0)
    // Moves with every call that may change the handle, the window's
    // rectangle, its state or full screen (what clientOrigin depends on).
    uint64_t changes() const { return changes_; }
    // The user resizes the client area, or moves the window (top-left).
    void userResize(Size client);
    void userMove(Point topLeft);
    // The user drags an edge of the frame by (dx, dy); the sizing callback
    // may correct the rectangle before it is applied.
    void userDrag(SizingEdge edge, int32_t dx, int32_t dy);
    void setFocus(bool focused);
    // The mouse is over a client pixel: the window asks which cursor to
    // show, as the window system does before each mouse message.
    void cursorRequest(Point client);
    // Told of every client rectangle whose pixels changed (frames, fills,
    // a new client size), for a backend that shows the image somewhere.
    void setChangeObserver(std::function<void(const Rect& changed)> observer) { onChange_ = std::move(observer); }

private:
    void applyClientSize(Size client);
    Rect limitToScreen(Rect r) const;
    Size clientForState() const;
    void postSize();

    void endForMissingDisplay() const;

    HeadlessEvents& events_;
    uint64_t changes_ = 0;
    bool standIn_ = false;
    bool created_ = false, visible_ = false, focused_ = false, topmost_ = false;
    bool statusVisible_ = false, fullScreen_ = false;
    WindowState state_ = WindowState::Normal;
    std::string title_, statusText_;
    Size screen_ = kDefaultScreen;
    std::vector<DisplayMode> modes_ = defaultDisplayModes();
    DisplayMode mode_;
    Rect normal_;
    Size client_;
    std::vector<PaletteEntry> image_;  // client_ pixels, top row first
    std::array<PaletteEntry, 256> palette_{};
    DisplayPlacement placement_;
    bool placementKnown_ = false;
    WindowCallbacks callbacks_;
    std::vector<CursorImage> cursorImages_;
    std::vector<std::vector<uint8_t>> iconPixels_;
    CursorHandle cursor_;
    IconHandle icon_;
    int32_t cursorCount_ = 0;
    std::function<void(const Rect&)> onChange_;
};

}  // namespace kesto::platform::headless
