// The fixed palette and the tables derived from it at start-up.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/colour_tables.h"
#include "graphics/palette.h"

namespace kesto::gfx {
namespace {

// Compares the fixed 256-colour palette, and the tables built from it at start-up, with values
// worked out by hand. Indices 0 and 1 are markers, 2 to 211 hold 35 groups of six shades, 212 to
// 223 a grey ramp from white to black, and 224 to 255 are unused black entries. The later tests
// read the shared gColourTables, and the one that changes a header builds its own. They differ in
// how they treat markers and unused entries, so those indices appear in most of the case lists.
struct EntryCase {
    int index;
    Rgb colour;
};

// Shades worked out by hand: factor x component / 256, truncated.
TEST(Palette, EntriesByConstructionRule) {
    // An index is 2 + 6 x group + shade: 161 = 2 + 6 x 26 + 3 is shade 3 of group 26. Truncation
    // matters, since rounding would turn 215.9 or 43.8 into the next value.
    const EntryCase cases[] = {
        {0, {149, 34, 140}},   // transparent marker
        {1, {97, 30, 111}},    // shadow marker
        {2, {255, 0, 0}},      // group 0 base
        {3, {215, 0, 0}},      // 216 x 255 / 256 = 215.16
        {7, {43, 0, 0}},       // 44 x 255 / 256 = 43.83
        {8, {255, 72, 72}},    // group 1 base
        {9, {215, 60, 60}},    // 216 x 72 / 256 = 60.75
        {23, {131, 85, 81}},   // group 3 at 132: 131.48, 85.59, 81.47
        {56, {255, 255, 0}},   // yellow
        {80, {0, 255, 0}},     // green
        {134, {0, 0, 255}},    // blue
        {161, {108, 122, 131}},  // group 26 at 132: 108.28, 122.72, 131.48
        {211, {43, 31, 36}},   // last shade of group 34: 44 x (255, 186, 210) / 256
        {212, {255, 255, 255}},
        {217, {139, 139, 139}},  // (2805 - 1275) / 11 = 139.09
        {218, {115, 115, 115}},  // (2805 - 1530) / 11 = 115.9
        {222, {23, 23, 23}},
        {223, {0, 0, 0}},
        {224, {0, 0, 0}},
        {255, {0, 0, 0}},
    };
    for (const EntryCase& c : cases) {
        const Rgb got = palette()[c.index];
        // The components are converted to int because a uint8_t would be printed as a character.
        EXPECT_EQ(got, c.colour) << "index " << c.index << " is (" << int(got.red) << ", " << int(got.green)
                                 << ", " << int(got.blue) << ")";
    }
}

TEST(Palette, GreyRampFallsFromWhiteToBlack) {
    // Step k is (2805 - 255 x k) / 11, truncated: k = 1 gives 2550 / 11 = 231.8, stored as 231.
    const int expected[12] = {255, 231, 208, 185, 162, 139, 115, 92, 69, 46, 23, 0};
    for (int k = 0; k < 12; ++k) {
        const Rgb g = palette()[212 + k];
        EXPECT_EQ(g, (Rgb{uint8_t(expected[k]), uint8_t(expected[k]), uint8_t(expected[k])})) << "k " << k;
    }
}

TEST(DisplayHeader, FieldsAndEntries) {
    const DisplayHeader& h = gColourTables.displayHeader;
    // The bytes follow the Windows bitmap header, lowest byte first: size 40, width and height 32,
    // 1 plane, 8 bits per pixel. The 224 at byte 36 is the count of important colours, while the
    // count of colours used at byte 32 stays 0.
    const uint8_t fields[40] = {40, 0, 0, 0, 32, 0, 0, 0, 32, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0,
                                0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 224, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(h.bytes.data(), fields, sizeof fields));
    // Entries are blue, green, red, 0; the markers are written too.
    auto entry = [&](int i) { return h.bytes.data() + kBitmapHeaderSize + 4 * i; };
    // Red comes third here, so palette colour (108, 122, 131) is stored as 131, 122, 108.
    const uint8_t marker0[4] = {140, 34, 149, 0}, red[4] = {0, 0, 255, 0}, shade[4] = {131, 122, 108, 0};
    EXPECT_EQ(0, std::memcmp(entry(0), marker0, 4));
    EXPECT_EQ(0, std::memcmp(entry(2), red, 4));
    EXPECT_EQ(0, std::memcmp(entry(161), shade, 4));
    const uint8_t zero[4] = {};
    EXPECT_EQ(0, std::memcmp(entry(255), zero, 4));
}

TEST(DisplayHeader, SizeIsOverwrittenPerBlit) {
    // A local header is used because setSize would change the shared one for other tests.
    DisplayHeader h;
    buildDisplayHeader(h);
    // The height is signed and must be read back as negative; in a Windows bitmap a negative
    // height means that rows run from the top down.
    h.setSize(640, -480);
    EXPECT_EQ(h.width(), 640);
    EXPECT_EQ(h.height(), -480);
    EXPECT_EQ(h.bytes[0], 40);  // the rest is untouched
    EXPECT_EQ(h.bytes[36], 224);
}

TEST(LogicalPalette, VersionAndFirst224Entries) {
    const LogicalPalette& lp = gColourTables.logicalPalette;
    EXPECT_EQ(lp.version, 0x300);
    // The unused entries from 224 on are left out.
    EXPECT_EQ(lp.entryCount, 224);
    for (int i = 0; i < 224; ++i) {
        const Rgb c = palette()[i];
        const LogicalPaletteEntry& e = lp.entries[i];
        EXPECT_TRUE(e.red == c.red && e.green == c.green && e.blue == c.blue && e.flags == 0) << "entry " << i;
    }
}

TEST(RgbValueTable, ColourNumbersAndZeroForMarkersAndUnused) {
    const auto& t = gColourTables.rgbValues;
    // A colour number is red + 256 x green + 65536 x blue, so pure red is 0x0000FF and pure blue
    // 0xFF0000. The markers give 0 here although the palette and the display header hold real
    // colours for them.
    const std::pair<int, uint32_t> cases[] = {
        {0, 0},          {1, 0},          {2, 0x0000FF},   {80, 0x00FF00}, {134, 0xFF0000},
        {161, 108 + 256 * 122 + 65536 * 131}, {212, 0xFFFFFF}, {223, 0}, {224, 0}, {255, 0},
    };
    for (auto [index, value] : cases) EXPECT_EQ(t[index], value) << "index " << index;
}

TEST(DarkeningTable, ShadowTurnsEachIndexDarker) {
    const auto& t = gColourTables.darkening;
    // Inside a group the next index is the next darker shade; the last shade goes to black at 223.
    // Greys move two steps, 212 to 214, and stop at 223. Markers and unused entries also become
    // black.
    const std::pair<int, int> cases[] = {
        {0, 223},   {1, 223},   {2, 3},     {6, 7},     {7, 223},   {8, 9},     {13, 223},
        {205, 223}, {206, 207}, {211, 223}, {212, 214}, {216, 218}, {217, 219}, {220, 222},
        {221, 223}, {222, 223}, {223, 223}, {224, 223}, {255, 223},
    };
    for (auto [index, darker] : cases) EXPECT_EQ(t[index], darker) << "index " << index;
}

TEST(DarkeningTable, EveryGroupEndsInBlack) {
    const auto& t = gColourTables.darkening;
    for (int g = 0; g < 35; ++g) {
        // Group g covers 2 + 6g to 7 + 6g, so group 34 ends at 211, just before the greys.
        for (int s = 0; s < 5; ++s) EXPECT_EQ(t[2 + 6 * g + s], 3 + 6 * g + s) << "group " << g;
        EXPECT_EQ(t[7 + 6 * g], 223) << "group " << g;
    }
    for (int i = 212; i <= 221; ++i) EXPECT_EQ(t[i], i + 2);
}

}  // namespace
}  // namespace kesto::gfx
