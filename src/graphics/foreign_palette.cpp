// Mapping an imported image's own colour table onto the fixed palette.
#include "graphics/foreign_palette.h"

#include <algorithm>

#include "graphics/colour_tables.h"

namespace kesto::gfx {
namespace {

// Exact match of all four bytes, reserved byte included, with a palette
// entry as the display header stores it (blue, green, red, 0).
bool isMarker(const uint8_t* entry, Rgb marker) {
    return entry[0] == marker.blue && entry[1] == marker.green && entry[2] == marker.red && entry[3] == 0;
}

}  // namespace

int32_t foreignPaletteEntries(uint32_t headerCount, int32_t bitDepth) {
    if (headerCount != 0) return static_cast<int32_t>(std::min<uint32_t>(headerCount, 256));
    if (bitDepth < 1 || bitDepth > 8) return 0;
    return 1 << bitDepth;
}

void buildForeignPaletteMap(std::span<const uint8_t> colourTable, int32_t n) {
    uint8_t* map = gColourTables.foreignMap;
    const auto available = static_cast<int32_t>(std::min<std::size_t>(colourTable.size() / 4, 256));
    const int32_t used = std::clamp(n, 0, available);
    for (int32_t j = 0; j < used; ++j) {
        const uint8_t* e = &colourTable[4 * static_cast<std::size_t>(j)];
        if (isMarker(e, kTransparentMarker)) {
            map[j] = kTransparentIndex;
        } else if (isMarker(e, kShadowMarker)) {
            map[j] = kShadowIndex;
        } else {
            map[j] = matchComponents(e[2], e[1], e[0]);
        }
    }
    std::fill(map + used, map + 256, kBlackIndex);
}

void applyForeignPaletteMap(uint8_t* pixels, std::size_t count) {
    const uint8_t* map = gColourTables.foreignMap;
    for (std::size_t i = 0; i < count; ++i) pixels[i] = map[pixels[i]];
}

}  // namespace kesto::gfx
