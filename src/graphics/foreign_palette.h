// The foreign-palette map: how the colour table of an imported image (BMP
// style blue, green, red, reserved entries) maps onto our palette, with the
// two marker colours giving transparent and shadow pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace kesto::gfx {

// Entries of an image's colour table: the header's count, or 2 to the power
// of the bit depth when the count is 0; never more than 256, 0 when the
// image has no table (depth above 8).
int32_t foreignPaletteEntries(uint32_t headerCount, int32_t bitDepth);

// Rebuilds gColourTables.foreignMap from the first n entries of colourTable
// (4 bytes each). Entries beyond n, or beyond what colourTable holds, map to
// black.
void buildForeignPaletteMap(std::span<const uint8_t> colourTable, int32_t n);

// Replaces each pixel byte by its mapped index.
void applyForeignPaletteMap(uint8_t* pixels, std::size_t count);

}  // namespace kesto::gfx
