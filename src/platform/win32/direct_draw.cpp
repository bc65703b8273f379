// DirectDraw full screen.
#include "platform/win32/direct_draw.h"

#include <ddraw.h>

#include <algorithm>

namespace kesto::platform::win32 {
namespace {

using CreateFunction = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);

// DirectDraw calls this once for each mode while EnumDisplayModes runs, with `context` being the
// vector that modes() passed. Returning DDENUMRET_OK asks for the next mode.
HRESULT CALLBACK collectMode(LPDDSURFACEDESC desc, LPVOID context) {
    auto* out = static_cast<std::vector<DisplayMode>*>(context);
    out->push_back({int32_t(desc->dwWidth), int32_t(desc->dwHeight), int32_t(desc->ddpfPixelFormat.dwRGBBitCount)});
    return DDENUMRET_OK;
}

// Nulling the pointer makes a second release harmless and lets active() and the drawing methods
// see that the object is gone.
template <class T>
void release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

}  // namespace

// The driver is looked for once. `tried_` remembers a failure, so later calls return false without
// loading again, while a created object stays in `draw_` across leave() and serves the next
// enter().
bool DirectDrawScreen::load() {
    if (draw_) return true;
    if (tried_) return false;
    tried_ = true;
    HMODULE library = LoadLibraryA("DDRAW.DLL");
    auto create = library ? reinterpret_cast<CreateFunction>(reinterpret_cast<void*>(GetProcAddress(library, "DirectDrawCreate")))
                          : nullptr;
    if (!create || create(nullptr, &draw_, nullptr) != DD_OK) draw_ = nullptr;
    return draw_ != nullptr;
}

std::vector<DisplayMode> DirectDrawScreen::modes(HWND) {
    std::vector<DisplayMode> out;
    if (load()) draw_->EnumDisplayModes(0, nullptr, &out, &collectMode);
    return out;
}

// The steps build on each other: exclusive control comes before the mode change, and the primary
// surface is created after it so that it has the new mode's format. The && chain stops at the
// first failure, and leave() then undoes the steps already taken. `palette` must point to 256
// entries.
bool DirectDrawScreen::enter(HWND window, DisplayMode mode, const PaletteEntry* palette) {
    leave();
    if (!load()) return false;
    // Set before the first step, because leave() restores the mode and the cooperative level only
    // when a window is recorded.
    window_ = window;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    PALETTEENTRY entries[256] = {};
    for (int i = 0; i < 256; ++i) entries[i] = {palette[i].red, palette[i].green, palette[i].blue, 0};
    const bool ok = draw_->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) == DD_OK &&
                    draw_->SetDisplayMode(DWORD(mode.width), DWORD(mode.height), DWORD(mode.bitsPerPixel)) == DD_OK &&
                    draw_->CreateSurface(&desc, &primary_, nullptr) == DD_OK &&
                    draw_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette_, nullptr) == DD_OK &&
                    primary_->SetPalette(palette_) == DD_OK;
    if (!ok) leave();
    return ok;
}

// The palette and surface go first, then the mode is restored while the window still has exclusive
// control, which is given up last. Clearing `window_` makes a repeated call do nothing, so enter()
// and the destructor can call this in any state.
void DirectDrawScreen::leave() {
    release(palette_);
    release(primary_);
    if (draw_ && window_) {
        draw_->RestoreDisplayMode();
        draw_->SetCooperativeLevel(window_, DDSCL_NORMAL);
    }
    window_ = nullptr;
}

void DirectDrawScreen::setPalette(const PaletteEntry* palette) {
    if (!palette_) return;
    PALETTEENTRY entries[256];
    for (int i = 0; i < 256; ++i) entries[i] = {palette[i].red, palette[i].green, palette[i].blue, 0};
    palette_->SetEntries(0, 0, 256, entries);
}

// 8-bit rows straight into the locked surface; any other depth, or a lock
// that fails, through a device context of the surface.
void DirectDrawScreen::present(const FrameRegion& region, const RGBQUAD* colours) {
    if (!primary_) return;
    // The system can take a surface's memory away, for example on a switch to another program.
    // Restore() gives the memory back but not the picture, which this call draws only within its
    // region.
    if (primary_->IsLost() == DDERR_SURFACELOST) primary_->Restore();
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (primary_->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) == DD_OK) {
        if (desc.ddpfPixelFormat.dwRGBBitCount == 8) {
            auto* base = static_cast<uint8_t*>(desc.lpSurface);
            for (int32_t row = 0; row < region.height; ++row) {
                const int32_t y = region.destination.y + region.height - 1 - row;
                if (y < 0 || y >= int32_t(desc.dwHeight)) continue;
                // Columns are clipped to the surface, and the source start moves by the same
                // amount. At x -5 with width 100, x0 is 0, x1 is 95, and copying starts at the
                // row's sixth pixel.
                const int32_t x0 = std::max(0, region.destination.x), x1 = std::min<int32_t>(region.destination.x + region.width, int32_t(desc.dwWidth));
                if (x1 > x0)
                    std::copy_n(region.pixels + size_t(row) * size_t(region.pitch) + (x0 - region.destination.x), x1 - x0,
                                base + ptrdiff_t(y) * desc.lPitch + x0);
            }
            primary_->Unlock(nullptr);
            return;
        }
        // The lock has to end before GetDC, which fails on a locked surface.
        primary_->Unlock(nullptr);
    }
    HDC dc = nullptr;
    if (primary_->GetDC(&dc) != DD_OK) return;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    // The bitmap's width is the pitch, so that GDI steps through the rows correctly, and only
    // region.width columns are drawn. GDI expects rows padded to 4 bytes, so the pitch must be a
    // multiple of 4. The positive height marks the rows as bottom up.
    info.header = {sizeof info.header, region.pitch, region.height, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    std::copy_n(colours, 256, info.colours);
    SetDIBitsToDevice(dc, region.destination.x, region.destination.y, DWORD(region.width), DWORD(region.height), 0, 0,
                      0, UINT(region.height), region.pixels, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    primary_->ReleaseDC(dc);
}

void DirectDrawScreen::fill(const Rect& area, PaletteEntry colour) {
    HDC dc = nullptr;
    if (!primary_ || primary_->GetDC(&dc) != DD_OK) return;
    HBRUSH brush = CreateSolidBrush(RGB(colour.red, colour.green, colour.blue));
    const RECT r{LONG(area.left), LONG(area.top), LONG(area.right), LONG(area.bottom)};
    // FillRect leaves out the right and bottom edges: left 0 and right 10 fill columns 0 to 9.
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    primary_->ReleaseDC(dc);
}

}  // namespace kesto::platform::win32
