// The drawing area: the 8-bit image the program draws into, of the display's
// size, behind the map and the sprites. The display owns and fills it; the
// image functions (icon and picture from the drawing area) only read it.
#pragma once
#include <cstdint>

namespace kesto::gfx {

// A plain 8-bit image: width x height palette indices, bottom row first,
// no row padding. Does not own its pixels.
struct ImageBuffer {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* pixels = nullptr;

    bool empty() const { return !pixels || width <= 0 || height <= 0; }
    uint8_t* row(int32_t y) const { return pixels + int64_t(y) * width; }
};

// Empty until the display creates it; its size is the display's size.
extern ImageBuffer gDrawingArea;

}  // namespace kesto::gfx
