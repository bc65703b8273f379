// Colour numbers and the colour functions of the language.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "graphics/colour_functions.h"
#include "graphics/colour_tables.h"

namespace kesto::gfx {
namespace {

// Tests the path from a number in the program to a colour: colourBits reduces it to 24 bits,
// matchColourNumber finds its palette index, and further functions build numbers from an icon,
// from components or from a brightness. Red is the low byte, green the middle and blue the high
// one. Expected indices and RGB values rely on the colour tables being built before the tests run.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ColourNumber, RoundsHalvesToEvenAndKeepsLow24Bits) {
    // Rounding comes first, then the cut to 24 bits: 2.5 gives 2, and -256 is FFFFFF00 in 32 bits,
    // which leaves FFFF00. NaN and the infinities have no integer value and give 0.
    const std::pair<double, uint32_t> cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1, 0xFFFFFF},                   // the sign is ignored: two's complement low bits
        {-256, 0xFFFF00},
        {0x1FF00FF, 0xFF00FF},            // bit 24 and up ignored
        {4294967296.0 + 255, 255},        // beyond 32 bits as well
        {-4294967296.0 - 1, 0xFFFFFF},
        {0xFFFFFF, 0xFFFFFF},
        {kNaN, 0},
        {kInf, 0},
        {-kInf, 0},
    };
    for (auto [number, bits] : cases) EXPECT_EQ(colourBits(number), bits) << "number " << number;
}

TEST(ColourNumber, MatchesPaletteIndices) {
    // 255 is pure red at index 2 and 0xFF0000 pure blue at 134, which would swap if the byte order
    // were reversed.
    const std::pair<double, int> cases[] = {
        {0, 223},        {0xFFFFFF, 212}, {-1, 212},       {255, 2},
        {0xFF00, 80},    {0xFF0000, 134}, {0xFFFF, 56},    {0.5, 223},
        {0x1000000, 223},  // only bit 24: black
    };
    for (auto [number, index] : cases) EXPECT_EQ(matchColourNumber(number), index) << "number " << number;
}

TEST(ColourConstant, SamplesByte528OrWhite) {
    std::vector<uint8_t> icon(1024, 7);
    // Index 134 is the palette's pure blue, hence 0xFF0000 below.
    icon[528] = 134;
    icon[527] = icon[529] = 2;  // neighbours must not be read
    EXPECT_EQ(colourConstant(icon.data()), 0xFF0000);
    icon[528] = 0;  // transparent pixel: RGB value 0
    EXPECT_EQ(colourConstant(icon.data()), 0);
    EXPECT_EQ(colourConstant(nullptr), 0xFFFFFF);
}

struct ComponentsCase {
    double red, green, blue, result;
};

TEST(ColourFromComponents, ScalesRoundsAndLimits) {
    // Each component is limited to 0..1, multiplied by 255 and rounded with halves to even: 0.2
    // gives 51, and 1.5 / 255 gives 2. A NaN component counts as 0 without spoiling the others, so
    // the last row keeps its green.
    const ComponentsCase cases[] = {
        {0, 0, 0, 0},
        {1, 1, 1, 0xFFFFFF},
        {2.0, -1, 0, 255},             // limited
        {0.5, 0, 0, 128},              // 127.5 rounds to even 128
        {0, 0.5 / 255, 0, 0},          // 0.5 rounds to even 0
        {0, 1.5 / 255, 0, 2 * 256},
        {0, 0, 0.2, 51 * 65536},
        {1e300, -1e300, kInf, 255 + 0 + 255 * 65536},  // limited before any integer conversion
        {kNaN, 1, kNaN, 0xFF00},
    };
    for (const ComponentsCase& c : cases)
        EXPECT_EQ(colourFromComponents(c.red, c.green, c.blue), c.result)
            << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

struct BrightnessCase {
    double colour, brightness;
    int index;  // expected palette index, -1 for the result 0
    const char* why;
};

TEST(ColourWithBrightness, PicksTheShadeOfTheGroup) {
    // Brightness becomes a step k, rounded from brightness times 6, or times 11 for greys. The
    // shade lies k steps up from the dark end: red at 0.5 has k = 3 and index 2 + 6 - 3 = 5, green
    // at 2/6 has k = 2 and index 80 + 6 - 2 = 84. A k of 0 lies outside the group and gives the
    // result 0.
    const BrightnessCase cases[] = {
        {255, 1.0, 2, "full brightness: base colour"},
        {255, 0.5, 5, "k = 3 of 6"},
        {255, 1.0 / 6, 7, "darkest shade"},
        {255, 0.0, -1, "0 gives 0"},
        {255, 0.05, -1, "rounds to k = 0"},
        {255, -3.0, -1, "negative"},
        {255, 7.0, 2, "k limited to 6"},
        {255, kInf, 2, "infinite: limited"},
        {255, kNaN, -1, "NaN"},
        {0x000083, 1.0, 2, "a darker shade (131, 0, 0) leads to its group's base"},
        {0x8383FF, 1.0, 14, "(255, 131, 131) matches group 2"},
        {0xFFFFFF, 1.0, 212, "grey ramp"},
        {0x737373, 1.0, 212, "any grey at 1 gives white"},
        {0, 1.0, 212, "black is a grey too"},
        {0, 1.0 / 11, 222, "darkest non-black grey"},
        {0, 0.5, 217, "grey: k = round(5.5) = 6 (even), index 212 + 11 - 6"},
        {0xFF00, 2.0 / 6, 84, "green group 80..85, k = 2"},
    };
    for (const BrightnessCase& c : cases) {
        // The function returns an RGB number, not an index, so the expected index is looked up in
        // the table first.
        const double want = c.index < 0 ? 0 : gColourTables.rgbValues[c.index];
        EXPECT_EQ(colourWithBrightness(c.colour, c.brightness), want) << c.why;
    }
}

}  // namespace
}  // namespace kesto::gfx
