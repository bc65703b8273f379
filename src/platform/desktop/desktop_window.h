// The main window of the desktop backend: a GTK top-level window with a
// drawing area as its client area and a status bar below it. Frames arrive
// as 8-bit pixels and are converted through the palette into an image the
// size of the client area; only the rectangle presented is converted and
// invalidated, and GTK's draw paints from that image. Window-system events
// become our own events in the queue. Full screen covers the monitor and
// shows the chosen mode's image at the largest whole scale that fits,
// centred on black, as a display switched to that mode would.
#pragma once
#include <gtk/gtk.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop/desktop_events.h"
#include "platform/window.h"

namespace kesto::platform::desktop {

inline constexpr WindowHandle kMainWindowHandle{1};

class DesktopWindow final : public MainWindow {
public:
    explicit DesktopWindow(DesktopEvents& events) : events_(events) {}
    ~DesktopWindow() override;

    bool create(Size client, const char* title, int32_t titleLength) override;
    void destroy() override;
    WindowHandle handle() const override { return window_ ? kMainWindowHandle : WindowHandle{}; }

    void show(bool activate) override;
    void hide() override;
    bool visible() const override { return visible_; }

    void setTitle(const char* bytes, int32_t n) override;
    void setStatusText(const char* bytes, int32_t n) override;
    void setStatusVisible(bool visible) override;
    bool statusVisible() const override { return statusVisible_; }
    int32_t statusBarHeight() const override { return statusHeight_; }

    Size clientSize() const override { return client_; }
    Rect windowRect() const override;
    Rect normalRect() const override;
    Size windowSizeForClient(Size client) const override;
    void place(const Rect& window) override;

    WindowState state() const override { return state_; }
    void setState(WindowState state, bool activate) override;
    void setTopmost(bool on) override;

    Size screenSize() const override;
    Rect workArea() const override;

    std::vector<DisplayMode> displayModes() override;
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
    // What an icon handle shows (controls draw it too), or null.
    GdkPixbuf* iconPixbuf(IconHandle icon) const;
    const std::array<PaletteEntry, 256>& palette() const { return paletteEntries_; }
    void setCursor(CursorHandle cursor) override;
    void showCursor(bool show) override;

    void setCallbacks(const WindowCallbacks& callbacks) override { callbacks_ = callbacks; }
    void setDisplayPlacement(const DisplayPlacement& placement) override {
        placement_ = placement;
        placementKnown_ = true;
    }
    // Where the display lies, for a replayed script's cell positions; before
    // the display has told, the whole client area at zoom 1.
    DisplayPlacement displayPlacement() const {
        return placementKnown_ ? placement_ : DisplayPlacement{client_, 1.0, client_, {0, 0}};
    }

    // Backend side.
    // The keys held, as the window saw them go down and up (virtual keys,
    // Shift, Ctrl and Alt down while either of their two keys is).
    bool keyDown(int32_t key) const;
    bool insertLocked() const { return insertLock_; }
    void setInsertLocked(bool on) { insertLock_ = on; }
    uint32_t buttonsHeld() const { return buttons_; }
    // A replayed key or mouse input: held keys and buttons follow it, as
    // they follow the user's.
    void replayInput(const Event& e);
    // A replay changes the window as the headless backend does, at once and
    // with the same events, and asks the window system to follow; the
    // window system's own size, place, state and focus news is then ignored,
    // as the user's input is.
    void setReplaying(bool on) { replaying_ = on; }
    void replayResize(Size client);
    void replayMove(Point topLeft);
    void replayDrag(SizingEdge edge, int32_t dx, int32_t dy);
    void replayState(WindowState state, bool activate);
    void replayFocus(bool focused);
    // While a dialog of the run-time is open, the focus it takes from the
    // main window and gives back is none of the program's news.
    void setDialogOpen(bool open) { dialogOpen_ = open; }
    // Whether `text` is the printable character the key being handled types
    // (none with Alt), which the event script's char line types into a
    // focused edit again; it is taken then.
    bool takeTyped(const std::string& text) {
        if (text.empty() || text != typed_) return false;
        typed_.clear();
        return true;
    }
    // Sees the widget a key is about to reach, before the key's events are
    // posted (the controls' focus follows it first).
    void setKeyFocusHook(std::function<void(GtkWidget*)> hook) { keyFocusHook_ = std::move(hook); }
    // Client pixels of a window position of the drawing area and back.
    Point clientFromArea(double x, double y) const;
    Point clientOrigin() const;  // screen position of client pixel (0, 0)
    // Waits (briefly) until what was presented has been drawn and the
    // window system has it.
    void flushDrawing();
    // The client area as the window system shows it (read back from the
    // screen when the window is on it, else from the image); top row first.
    bool readClient(std::vector<PaletteEntry>& out, Size& size);
    // Keys typed in another top-level window (a program window) reach the
    // program as those typed in this one.
    void takeKeysOf(GtkWidget* toplevel);
    GtkWidget* toplevel() const { return window_; }
    GtkWidget* clientArea() const { return area_; }
    // The fixed container over the client area that holds the controls.
    GtkWidget* controlLayer() const { return controls_; }

private:
    friend struct WindowSignals;

    void buildWidgets(const std::string& titleUtf8);
    void applyClientSize(Size client);
    void postSize();
    void postMove();
    void resizeImage(Size client);
    void invalidateClient(const Rect& r);
    void applyCursor();
    Size decoration() const;
    Rect frameRect() const;
    GdkMonitor* monitor() const;
    void requestContentSize(Size content);
    bool userConfigured(Size content, Rect frame);  // true when it took a new size
    void stateChanged(GdkWindowState now);
    Size clientOfContent(Size content) const;
    void requestFrame(const Rect& frame);
    void draw(cairo_t* cr);
    void updateFullScreenPlacement();
    void noteKey(int32_t key, bool extended, uint8_t scanCode, bool down);
    GdkCursor* cursorFor(CursorHandle handle);

    DesktopEvents& events_;
    GtkWidget* window_ = nullptr;
    GtkWidget* area_ = nullptr;
    GtkWidget* controls_ = nullptr;
    GtkWidget* status_ = nullptr;       // the bar
    GtkWidget* statusLabel_ = nullptr;  // its text
    cairo_surface_t* image_ = nullptr;  // client_ pixels
    std::array<uint32_t, 256> palette_{};
    std::array<PaletteEntry, 256> paletteEntries_{};

    bool visible_ = false, statusVisible_ = false, fullScreen_ = false, topmost_ = false;
    bool drawPending_ = false;
    bool replaying_ = false, focused_ = false, dialogOpen_ = false;
    WindowState state_ = WindowState::Normal;
    int32_t statusHeight_ = 0;
    Size client_;
    Rect normal_;           // the frame when restored
    Size requested_;        // content size last asked of the window system
    Rect lastFrame_;        // frame at the last configure, for the edge dragged
    DisplayMode mode_;
    // Left full screen: configure events that still give the full-screen
    // size come after it and are no sizing by the user.
    Size fullScreenArea_;
    bool leftFullScreen_ = false;
    std::vector<Size> askedSinceFullScreen_;
    int32_t modeScale_ = 1;
    Point modeOrigin_;      // area position of the mode image in full screen
    WindowCallbacks callbacks_;
    DisplayPlacement placement_;
    bool placementKnown_ = false;

    std::vector<GdkCursor*> cursors_;
    std::array<GdkCursor*, 5> standard_{};
    GdkCursor* blank_ = nullptr;
    CursorHandle cursor_;
    CursorHandle shownCursor_;  // from the window's cursor request
    int32_t cursorCount_ = 0;
    std::vector<GdkPixbuf*> icons_;

    std::array<bool, 256> keys_{};
    bool leftShift_ = false, rightShift_ = false, leftCtrl_ = false, rightCtrl_ = false;
    bool leftAlt_ = false, rightAlt_ = false;
    bool insertLock_ = false;
    uint32_t buttons_ = 0;
    std::string typed_;
    std::function<void(GtkWidget*)> keyFocusHook_;
    uint32_t lastPressTime_ = 0, lastPressButton_ = 0;
    double lastPressX_ = 0, lastPressY_ = 0;
    bool lastPressWasDouble_ = false;
};

}  // namespace kesto::platform::desktop
