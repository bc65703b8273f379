// Conversion of 8-bit palette pixels to and from true-colour pixel records,
// with optional error diffusion on the way back. Works on pixel buffers; the
// picture owner unpacks and un-shares its data around these calls.
#pragma once
#include <cstdint>

namespace kesto::gfx {

// transparency: 0 opaque .. 255 transparent; shadow: 0 none .. 255 full.
struct TrueColourPixel {
    uint8_t blue = 0, green = 0, red = 0, transparency = 0, shadow = 0;
};
static_assert(sizeof(TrueColourPixel) == 5);

// A new array (from the memory manager) of width x height records in the
// same order as the pixels. Null when the size is empty or too large.
TrueColourPixel* toTrueColour(const uint8_t* pixels, int32_t width, int32_t height);

// Overwrites every one of the width x height palette pixels from the
// records, rows in storage order. With diffusion, the colour error of each
// opaque pixel is carried into the next pixels and the next row.
void fromTrueColour(uint8_t* pixels, const TrueColourPixel* records, int32_t width, int32_t height,
                    bool diffuse);

// The index one record stands for without diffusion.
uint8_t indexOfTrueColour(const TrueColourPixel& p);

}  // namespace kesto::gfx
