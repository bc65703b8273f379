// The colour-match rule: which palette index (2..223) stands for a colour.
// The 64x64x64 table of 6-bit colours it produces is what the run-time
// carries as its "LOADER" resource; the build-time generator and the tests
// compute it here, the run-time only looks it up.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kesto::gfx {

inline constexpr std::size_t kColourMatchSize = 64 * 64 * 64;

// Offset of the cell for 6-bit components.
constexpr std::size_t colourMatchCell(int r6, int g6, int b6) {
    return static_cast<std::size_t>(b6) * 4096 + static_cast<std::size_t>(g6) * 64 + static_cast<std::size_t>(r6);
}

// Cell for 8-bit components: each is divided by 4.
constexpr std::size_t colourMatchCell8(int red, int green, int blue) {
    return colourMatchCell(red >> 2, green >> 2, blue >> 2);
}

// A 6-bit component widened to 8 bits by repeating its top two bits.
constexpr int widenComponent(int c6) { return 4 * c6 + c6 / 16; }

// Index among 2..223 nearest to an 8-bit colour (sum of absolute component
// differences; the lowest index wins ties). One search, for checks.
uint8_t nearestPaletteIndex(int red, int green, int blue);

// Fills all kColourMatchSize cells by the rule.
void buildColourMatchTable(uint8_t* table);

}  // namespace kesto::gfx
