// Exclusive full screen through DirectDraw, loaded by name: DDRAW.DLL and
// its DirectDrawCreate are looked up the first time modes are asked for; a
// system without them has no display driver, and full screen stays off.
// In a mode the primary surface takes 8-bit rows straight when it is 8 bits
// deep (with the palette as the surface's palette), else through a device
// context of the surface.
#pragma once
#include <windows.h>

#include <vector>

#include "platform/window.h"

struct IDirectDraw;
struct IDirectDrawSurface;
struct IDirectDrawPalette;

namespace kesto::platform::win32 {

class DirectDrawScreen {
public:
    ~DirectDrawScreen() { leave(); }

    // Every mode the driver offers; empty without a driver.
    std::vector<DisplayMode> modes(HWND window);
    // Takes the screen in this mode for the window; false (and nothing
    // kept) when any step fails.
    bool enter(HWND window, DisplayMode mode, const PaletteEntry* palette);
    void leave();
    bool active() const { return primary_ != nullptr; }

    void setPalette(const PaletteEntry* palette);
    void present(const FrameRegion& region, const RGBQUAD* colours);
    void fill(const Rect& area, PaletteEntry colour);

private:
    bool load();
    HWND window_ = nullptr;
    IDirectDraw* draw_ = nullptr;
    IDirectDrawSurface* primary_ = nullptr;
    IDirectDrawPalette* palette_ = nullptr;
    bool tried_ = false;
};

}  // namespace kesto::platform::win32
