// The colour tables the run-time builds once at start-up and reads for the
// rest of the run: display header, logical palette, RGB values, darkening,
// the colour-match table (from the "LOADER" resource) and the
// foreign-palette map. All of it lives in one object, gColourTables.
#pragma once
#include <array>
#include <cstdint>

#include "graphics/colour_match.h"
#include "graphics/palette.h"

namespace kesto::gfx {

struct ColourTables {
    DisplayHeader displayHeader;
    LogicalPalette logicalPalette;
    std::array<uint32_t, 256> rgbValues{};
    std::array<uint8_t, 256> darkening{};
    uint8_t* colourMatch = nullptr;  // kColourMatchSize bytes, from the memory manager
    uint8_t* foreignMap = nullptr;   // 256 bytes, rewritten by every import
};

extern ColourTables gColourTables;

// Builds the palette tables and unpacks the colour-match table from the
// "LOADER" 54 resource. False when that resource is missing or does not
// unpack to a whole table; start-up then exits with 251. Needs the memory
// manager to be set up.
bool initColourTables();

// Releases what initColourTables allocated.
void releaseColourTables();

// Table lookups for the rest of the graphics code (tables must be built).
inline uint8_t matchComponents(int red, int green, int blue) {
    return gColourTables.colourMatch[colourMatchCell8(red, green, blue)];
}
inline uint32_t rgbValue(uint8_t index) { return gColourTables.rgbValues[index]; }
inline uint8_t darken(uint8_t index) { return gColourTables.darkening[index]; }

}  // namespace kesto::gfx
