// An icon as the platform's icon and cursor: the icon file image and the
// monochrome cursor planes made from the pixels, and the handles the
// backend makes from them, cached on the icon's block.
#include <cstring>

#include "graphics/colour_tables.h"
#include "graphics/icons.h"

namespace kesto::gfx {

SystemImageHooks systemImageHooks;

namespace {

constexpr int32_t kDirectoryEntryEnd = 22;         // icon directory and its one entry
constexpr int32_t kPaletteOffset = kDirectoryEntryEnd + 40;
constexpr int32_t kPixelsOffset = kPaletteOffset + 256 * 4;
constexpr int32_t kMaskOffset = kPixelsOffset + kIconPixels;
static_assert(kMaskOffset + 128 == kIconFileSize);

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

void writeHeaders(uint8_t* f) {
    put16(f + 2, 1);  // an icon
    put16(f + 4, 1);  // one image
    f[6] = kIconSide;
    f[7] = kIconSide;
    put32(f + 14, kIconFileSize - kDirectoryEntryEnd);
    put32(f + 18, kDirectoryEntryEnd);
    uint8_t* bmp = f + kDirectoryEntryEnd;
    put32(bmp, 40);
    put32(bmp + 4, kIconSide);
    put32(bmp + 8, 2 * kIconSide);  // image and mask
    put16(bmp + 12, 1);
    put16(bmp + 14, 8);
    put32(bmp + 20, kIconPixels);
}

// One bit per pixel, top row first or bottom row first, leftmost pixel in
// the high bit.
void setBit(uint8_t* plane, int32_t x, int32_t rowInPlane, bool on) {
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    uint8_t& b = plane[rowInPlane * 4 + x / 8];
    b = on ? b | bit : b & ~bit;
}

}  // namespace

IconFile iconFileBytes(const Icon& icon) {
    IconFile file{};
    uint8_t* f = file.data();
    writeHeaders(f);
    // Entry 0 stays black; the rest as in the display's palette.
    std::memcpy(f + kPaletteOffset + 4, gColourTables.displayHeader.bytes.data() + kBitmapHeaderSize + 4, 255 * 4);
    const uint8_t* pixels = icon.pixels();
    std::memcpy(f + kPixelsOffset, pixels, kIconPixels);
    for (int32_t row = 0; row < kIconSide; ++row)
        for (int32_t x = 0; x < kIconSide; ++x)
            setBit(f + kMaskOffset, x, row, pixels[row * kIconSide + x] == kTransparentIndex);
    return file;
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
