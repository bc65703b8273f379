// Colour numbers of the language (red + 256 green + 65536 blue) and the
// colour functions built on them: colour constant (element 301), colour
// from components (417) and colour with brightness (345). These read the
// start-up colour tables.
#pragma once
#include <cstdint>

namespace kesto::gfx {

// Bits 0-23 of a colour number after rounding to nearest (halves to even);
// higher bits and the sign are dropped. Non-finite numbers give 0.
uint32_t colourBits(double number);

// Palette index (2..223) of a colour number, through the colour-match table.
uint8_t matchColourNumber(double number);

// Element 301: the colour of the pixel at byte 528 (column 16 of stored row
// 16) of an icon's 1024 pixels; null (reference outside the icon table)
// gives white.
double colourConstant(const uint8_t* iconPixels);

// Element 417: each component is round(value x 255) limited to 0..255.
double colourFromComponents(double red, double green, double blue);

// Element 345: the shade of the colour's group (or of the grey ramp) that
// the brightness 0..1 selects; 0 gives black (colour number 0).
double colourWithBrightness(double colour, double brightness);

}  // namespace kesto::gfx
