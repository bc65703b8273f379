// An icon as the platform's icon and cursor: the icon file image and the
// monochrome cursor planes made from the pixels, and the handles the
// backend makes from them, cached on the icon's block.
#include "graphics/colour_tables.h"
#include "graphics/icons.h"
#include "platform/icon_file.h"

namespace kesto::gfx {

SystemImageHooks systemImageHooks;

namespace {

// One bit per pixel, top row first or bottom row first, leftmost pixel in
// the high bit.
void setBit(uint8_t* plane, int32_t x, int32_t rowInPlane, bool on) {
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    uint8_t& b = plane[rowInPlane * 4 + x / 8];
    b = on ? b | bit : b & ~bit;
}

}  // namespace

// Entry 0 stays black; the rest as in the display's palette.
IconFile iconFileBytes(const Icon& icon) {
    return platform::iconFile(icon.pixels(), gColourTables.displayHeader.bytes.data() + kBitmapHeaderSize);
}

CursorPlanes cursorPlanes(const Icon& icon) {
    CursorPlanes c;
    c.andPlane.fill(0xFF);
    const uint8_t* pixels = icon.pixels();
    for (int32_t stored = 0; stored < kIconSide; ++stored) {
        const int32_t y = kIconSide - 1 - stored;  // from the top
        for (int32_t x = 0; x < kIconSide; ++x) {
            const uint8_t p = pixels[stored * kIconSide + x];
            if (p == kTransparentIndex) continue;
            if (p >= kFirstGreyIndex) {  // white half of the ramp shows white, the rest black
                setBit(c.andPlane.data(), x, y, false);
                setBit(c.xorPlane.data(), x, y, p < kFirstGreyIndex + 6);
                continue;
            }
            if (p >= 50) c.hotX = x, c.hotY = y;  // the last such pixel wins
            if (p <= 62) {
                setBit(c.xorPlane.data(), x, y, true);  // inverts the screen
            } else if (p <= 127) {
                setBit(c.andPlane.data(), x, y, false);
                setBit(c.xorPlane.data(), x, y, (p - 2) % 6 < 3);
            }
        }
    }
    return c;
}

void* systemIcon(const Icon& icon) {
    IconData* d = icon.record();
    if (!d->systemIcon && systemImageHooks.makeIcon) d->systemIcon = systemImageHooks.makeIcon(iconFileBytes(icon));
    return d->systemIcon;
}

void* systemCursor(const Icon& icon) {
    IconData* d = icon.record();
    if (d->systemCursor) return d->systemCursor;
    if (systemImageHooks.makeCursor) d->systemCursor = systemImageHooks.makeCursor(cursorPlanes(icon));
    return d->systemCursor;
}

}  // namespace kesto::gfx
