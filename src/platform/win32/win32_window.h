// The main window of the Windows backend: a window of our own class with a
// status bar of the common controls below its client area. Frames arrive as
// 8-bit pixels and go to the window as device-independent bitmaps with the
// palette as their colour table, the logical palette selected and realised
// for displays that have one; a copy of the client area in 32-bit colour
// repaints what the window system asks for. Messages become our own events.
#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/icon_file.h"
#include "platform/win32/direct_draw.h"
#include "platform/win32/win32_events.h"
#include "platform/window.h"

namespace kesto::platform::win32 {

inline constexpr WindowHandle kMainWindowHandle{1};

class Win32Window final : public MainWindow {
public:
    explicit Win32Window(Win32Events& events) : events_(events) {}
    ~Win32Window() override;

    bool create(Size client, const char* title, int32_t titleLength) override;
    void destroy() override;
    WindowHandle handle() const override { return hwnd_ ? kMainWindowHandle : WindowHandle{}; }

    void show(bool activate) override;
    void hide() override;
    bool visible() const override { return hwnd_ && IsWindowVisible(hwnd_); }

    void setTitle(const char* bytes, int32_t n) override;
    void setStatusText(const char* bytes, int32_t n) override;
    void setStatusVisible(bool visible) override;
    bool statusVisible() const override { return statusVisible_; }
    int32_t statusBarHeight() const override;

    Size clientSize() const override;
    Rect windowRect() const override;
    Rect normalRect() const override;
    Size windowSizeForClient(Size client) const override;
    void place(const Rect& window) override;

    WindowState state() const override;
    void setState(WindowState state, bool activate) override;
    void setTopmost(bool on) override;

    Size screenSize() const override;
    Rect workArea() const override;

    std::vector<DisplayMode> displayModes() override { return screen_.modes(hwnd_); }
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
    void setIcon(IconHandle icon) override;
    void setCursor(CursorHandle cursor) override;
    void showCursor(bool show) override;
    void setCallbacks(const WindowCallbacks& callbacks) override { callbacks_ = callbacks; }

    // Backend side: the client area as the screen shows it (the copy when
    // the window is not on the screen), top row first.
    bool readClient(std::vector<PaletteEntry>& out, Size& size);
    HWND hwnd() const { return hwnd_; }
    // For controls: an icon made here, and the palette as a colour table.
    HICON iconOf(IconHandle icon) const {
        return icon.value && icon.value <= icons_.size() ? icons_[icon.value - 1] : nullptr;
    }
    const std::array<RGBQUAD, 256>& colourTable() const { return colours_; }
    // Who answers the messages the window's controls send it.
    using ChildMessages = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;
    void setChildMessages(ChildMessages handler) { childMessages_ = std::move(handler); }
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // A key or character message as the run-time's event, whichever window
    // of ours it was typed into; false for other messages.
    bool postKeyMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void resizeCopy(Size client);
    void paint(HDC dc, const RECT& area);
    void postKey(EventKind kind, WPARAM wParam, LPARAM lParam, bool system);
    void postMouse(EventKind kind, MouseButton button, WPARAM wParam, LPARAM lParam);
    void postSize();
    HCURSOR cursorOf(CursorHandle handle) const;

    Win32Events& events_;
    HWND hwnd_ = nullptr;
    HWND status_ = nullptr;
    HPALETTE palette_ = nullptr;
    std::array<RGBQUAD, 256> colours_{};
    std::vector<uint32_t> copy_;  // client pixels, 0x00RRGGBB, top row first
    Size copySize_;
    bool statusVisible_ = false;
    WindowCallbacks callbacks_;
    std::vector<HCURSOR> cursors_;  // handle n is cursors_[n - 1]
    std::vector<bool> ownCursor_;
    std::vector<HICON> icons_;
    std::map<IconFile, IconHandle> iconOfFile_;  // each image made once
    CursorHandle cursor_;
    ChildMessages childMessages_;
    DirectDrawScreen screen_;
    std::array<PaletteEntry, 256> paletteEntries_{};
    bool fullScreen_ = false;
    DisplayMode mode_;
    LONG_PTR savedStyle_ = 0;
    RECT savedRect_{};
};

}  // namespace kesto::platform::win32
