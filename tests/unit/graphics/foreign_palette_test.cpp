// Mapping an imported image's colour table onto the palette.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/colour_tables.h"
#include "graphics/foreign_palette.h"

namespace kesto::gfx {
namespace {

// Colour-table entries are blue, green, red, reserved.
const std::vector<uint8_t> kTable = {
    140, 34,  149, 0,   // transparent marker exactly
    111, 30,  97,  0,   // shadow marker exactly
    140, 34,  149, 1,   // marker colour, other reserved byte: matched like any colour
    10,  20,  200, 0,   // red 200: shade 3 (215, 0, 0)
    255, 255, 255, 0,   // white
    0,   0,   255, 0,   // beyond n in the tests below
};

std::vector<uint8_t> mapOf(std::span<const uint8_t> table, int32_t n) {
    buildForeignPaletteMap(table, n);
    return {gColourTables.foreignMap, gColourTables.foreignMap + 256};
}

TEST(ForeignPalette, MarkersMapToTransparentAndShadow) {
    const std::vector<uint8_t> map = mapOf(kTable, 5);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[1], 1);
    // The nearest-colour rule alone gives a magenta shade for the marker.
    EXPECT_EQ(gColourTables.colourMatch[colourMatchCell8(149, 34, 140)], 185);
    EXPECT_EQ(map[2], 185);
    EXPECT_EQ(map[3], 3);
    EXPECT_EQ(map[4], 212);
    for (int j = 5; j < 256; ++j) EXPECT_EQ(map[j], 223) << "entry " << j;
}

// The count comes from an untrusted header: it never reads past the table
// it was given nor past 256 entries.
TEST(ForeignPalette, CountBeyondTheTableMapsTheRestToBlack) {
    const std::vector<uint8_t> map = mapOf(std::span(kTable).first(8), 200);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[1], 1);
    EXPECT_EQ(map[2], 223);
    std::vector<uint8_t> big(300 * 4, 255);
    const std::vector<uint8_t> all = mapOf(big, 300);
    EXPECT_EQ(all[255], 212);
    EXPECT_EQ(mapOf(kTable, -4)[0], 223);
}

TEST(ForeignPalette, RebuildingForgetsTheEarlierImport) {
    mapOf(kTable, 5);
    const std::vector<uint8_t> map = mapOf(std::span(kTable).subspan(12), 2);
    EXPECT_EQ(map[0], 3);
    EXPECT_EQ(map[1], 212);
    EXPECT_EQ(map[2], 223);
}

TEST(ForeignPalette, EntryCountFromHeaderOrBitDepth) {
    struct Case {
        uint32_t headerCount;
        int32_t bitDepth;
        int32_t entries;
    };
    const Case cases[] = {{0, 1, 2}, {0, 4, 16}, {0, 8, 256}, {12, 8, 12}, {1000, 8, 256},
                          {0, 24, 0}, {0, 0, 0}, {3, 24, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(foreignPaletteEntries(c.headerCount, c.bitDepth), c.entries)
            << c.headerCount << " entries at depth " << c.bitDepth;
}

TEST(ForeignPalette, PixelsAreReplacedThroughTheMap) {
    buildForeignPaletteMap(kTable, 5);
    std::vector<uint8_t> pixels = {0, 1, 2, 3, 4, 5, 255};
    applyForeignPaletteMap(pixels.data(), pixels.size());
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 1, 185, 3, 212, 223, 223}));
}

}  // namespace
}  // namespace kesto::gfx
