// The main window: a top-level window with a client area that shows the
// display, a status bar below it, a title, the window and full-screen states,
// and cursors. The core computes sizes, zoom and placement; the backend only
// does what it is asked and reports what the window system decided.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/events.h"
#include "platform/geometry.h"

namespace kesto::platform {

struct PaletteEntry {
    uint8_t red = 0, green = 0, blue = 0;
    friend constexpr bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// A region of 8-bit pixels (palette indices) to show at `destination` in the
// client area. Rows are bottom-up: row 0 of `pixels` is the region's bottom
// row; `pitch` (bytes from one row to the next) is a multiple of 4.
struct FrameRegion {
    const uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    int32_t pitch = 0;
    Point destination;  // client position of the region's top-left pixel
};

struct DisplayMode {
    int32_t width = 0, height = 0;
    int32_t bitsPerPixel = 8;
    friend constexpr bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

// Which edge of the frame the user drags while sizing the window.
enum class SizingEdge : uint8_t { Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// Where the display lies in the client area, as the core last computed it
// (after every zoom change). Backends use it to turn input given in display
// cells into client pixels; nothing else depends on it.
struct DisplayPlacement {
    Size display;      // display pixels (cells x 32)
    double zoom = 1.0;
    Size zoomed;       // display pixels times the zoom, rounded
    Point offset;      // client position of the display's top-left pixel
};

enum class StandardCursor : uint8_t { Arrow, Wait, Cross, Hand, IBeam };

// A monochrome 32 x 32 cursor as the window system takes it: an AND and an
// XOR plane, rows top first, 4 bytes a row, the leftmost pixel in the high
// bit. Per pixel (AND, XOR): (1, 0) transparent, (0, 0) black, (0, 1) white,
// (1, 1) inverts the screen beneath. The hot spot counts from the top-left.
struct CursorImage {
    std::array<uint8_t, 128> andPlane{}, xorPlane{};
    Point hotSpot;

    bool bit(const std::array<uint8_t, 128>& plane, int32_t x, int32_t y) const {
        return (plane[size_t(y * 4 + x / 8)] >> (7 - (x & 7))) & 1;
    }
    bool andBit(int32_t x, int32_t y) const { return bit(andPlane, x, y); }
    bool xorBit(int32_t x, int32_t y) const { return bit(xorPlane, x, y); }
};

// Synchronous questions the window system asks while the core is not
// running a handler (during dispatch or a user drag). Null entries leave
// the backend's default behaviour.
struct WindowCallbacks {
    // Corrects a proposed window rectangle (screen coordinates) while the
    // user drags `edge`; the backend applies the corrected rectangle.
    void (*sizing)(SizingEdge edge, Rect& proposed) = nullptr;
    // The cursor to show at a client position; a null handle means the
    // window's class cursor (the arrow).
    CursorHandle (*cursorAt)(Point client) = nullptr;
};

class MainWindow {
public:
    virtual ~MainWindow() = default;

    // Creates the window hidden, with a client area of `client` pixels, the
    // title (bytes in the program's code page) and a hidden, empty status bar.
    // False when the window cannot be made (the run ends with 252).
    virtual bool create(Size client, const char* title, int32_t titleLength) = 0;
    virtual void destroy() = 0;
    virtual WindowHandle handle() const = 0;

    virtual void show(bool activate) = 0;  // activate: also give it the keyboard focus
    virtual void hide() = 0;
    virtual bool visible() const = 0;

    virtual void setTitle(const char* bytes, int32_t n) = 0;

    // The status bar. Showing or hiding it grows or shrinks the window by
    // its height, so the client size above it stays the same.
    virtual void setStatusText(const char* bytes, int32_t n) = 0;
    virtual void setStatusVisible(bool visible) = 0;
    virtual bool statusVisible() const = 0;
    virtual int32_t statusBarHeight() const = 0;

    // The client area above the status bar (the whole screen in full screen).
    virtual Size clientSize() const = 0;
    // Window rectangle in screen coordinates, now and when restored.
    virtual Rect windowRect() const = 0;
    virtual Rect normalRect() const = 0;
    // The window size the current styles need around a client area of
    // `client` (the status bar not counted).
    virtual Size windowSizeForClient(Size client) const = 0;
    // Moves and sizes the window (screen coordinates); in the normal state only.
    virtual void place(const Rect& window) = 0;

    virtual WindowState state() const = 0;
    virtual void setState(WindowState state, bool activate) = 0;
    virtual void setTopmost(bool on) = 0;

    virtual Size screenSize() const = 0;
    virtual Rect workArea() const = 0;

    // Full screen. The modes are what the display driver offers (the core
    // filters and sorts them); an empty list means no driver. Entering makes
    // the window cover the screen in that mode, exclusively, with the
    // palette; false when that fails (the window is then as before).
    // Leaving restores the desktop mode and the window's styles; the core
    // places the window afterwards.
    virtual std::vector<DisplayMode> displayModes() = 0;
    virtual bool enterFullScreen(DisplayMode mode) = 0;
    virtual void leaveFullScreen() = 0;
    virtual bool fullScreen() const = 0;

    // The logical palette through which every frame is shown: 256 entries.
    virtual void setPalette(const PaletteEntry* entries) = 0;
    // Shows 8-bit pixels in the client area through the palette.
    virtual void present(const FrameRegion& region) = 0;
    // Fills a client rectangle with one colour (the bands around the display).
    virtual void fillClient(const Rect& area, PaletteEntry colour) = 0;
    // Copies a screen rectangle into `out` (width x height entries, top row
    // first); parts outside the screen are black. False when impossible.
    virtual bool captureScreen(const Rect& area, PaletteEntry* out) = 0;

    // Cursors from their planes, icons from 32 x 32 icon pixels (palette
    // indices, bottom row first; 0 transparent, 1 shadow). Released by the
    // backend at the end.
    virtual CursorHandle createCursor(const CursorImage& image) = 0;
    virtual CursorHandle standardCursor(StandardCursor which) = 0;
    virtual IconHandle createIcon(const uint8_t* pixels) = 0;
    virtual void setIcon(IconHandle icon) = 0;
    virtual void setCursor(CursorHandle cursor) = 0;
    // Counted like the system's show/hide cursor: shown while the count is >= 0.
    virtual void showCursor(bool show) = 0;

    virtual void setCallbacks(const WindowCallbacks& callbacks) = 0;
    virtual void setDisplayPlacement(const DisplayPlacement& placement) { (void)placement; }
};

}  // namespace kesto::platform
