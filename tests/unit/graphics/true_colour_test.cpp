// Palette pixels to true colour and back, with and without error diffusion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/colour_tables.h"
#include "graphics/true_colour.h"
#include "host/memory.h"

namespace kesto::gfx {
namespace {

TrueColourPixel opaque(uint8_t blue, uint8_t green, uint8_t red) { return {blue, green, red, 0, 0}; }
TrueColourPixel grey(uint8_t v) { return opaque(v, v, v); }

std::vector<uint8_t> convert(const std::vector<TrueColourPixel>& records, int32_t width, bool diffuse) {
    std::vector<uint8_t> out(records.size(), 0xEE);
    fromTrueColour(out.data(), records.data(), width, static_cast<int32_t>(records.size()) / width, diffuse);
    return out;
}

struct Released {
    void operator()(TrueColourPixel* p) const { mem::release(p); }
};
using TrueColourImage = std::unique_ptr<TrueColourPixel, Released>;

TEST(ToTrueColour, MarkersBecomeTransparencyAndShadow) {
    const uint8_t pixels[] = {0, 1, 2, 161, 223, 240};
    const TrueColourImage img(toTrueColour(pixels, 3, 2));
    ASSERT_NE(img, nullptr);
    const TrueColourPixel* p = img.get();
    const TrueColourPixel want[] = {{0, 0, 0, 255, 0}, {0, 0, 0, 0, 255}, {0, 0, 255, 0, 0},
                                    {131, 122, 108, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(p[i].blue == want[i].blue && p[i].green == want[i].green && p[i].red == want[i].red &&
                    p[i].transparency == want[i].transparency && p[i].shadow == want[i].shadow)
            << "pixel " << i;
    }
}

TEST(ToTrueColour, EmptyOrOversizedGivesNull) {
    const uint8_t pixel = 2;
    EXPECT_EQ(toTrueColour(&pixel, 0, 5), nullptr);
    EXPECT_EQ(toTrueColour(&pixel, 5, -1), nullptr);
    EXPECT_EQ(toTrueColour(&pixel, 1 << 16, 1 << 16), nullptr);  // more records than one block holds
}

// Every palette colour is its own nearest match, so the way back restores
// each index; with diffusion every error is then zero and nothing changes.
TEST(TrueColourRoundTrip, PaletteImagesComeBackUnchanged) {
    std::vector<uint8_t> pixels(256);
    for (int i = 0; i < 256; ++i) pixels[i] = static_cast<uint8_t>(i);
    const TrueColourImage img(toTrueColour(pixels.data(), 16, 16));
    const std::vector<TrueColourPixel> records(img.get(), img.get() + 256);
    for (bool diffuse : {false, true}) {
        const std::vector<uint8_t> back = convert(records, 16, diffuse);
        for (int i = 0; i < 256; ++i) {
            const int want = i < 224 ? i : 223;  // unused entries are black
            EXPECT_EQ(back[i], want) << "index " << i << (diffuse ? " with" : " without") << " diffusion";
        }
    }
}

struct MaskCase {
    uint8_t transparency, shadow;
    int index;
};

TEST(FromTrueColour, TransparencyAndShadowThresholds) {
    const MaskCase cases[] = {
        {128, 0, 2},   {129, 0, 0},   {255, 255, 0}, {100, 29, 1}, {100, 28, 2},
        {0, 129, 1},   {0, 128, 2},   {0, 255, 1},   {129, 255, 0},
    };
    for (bool diffuse : {false, true}) {
        for (const MaskCase& c : cases) {
            const std::vector<uint8_t> out = convert({{0, 0, 255, c.transparency, c.shadow}}, 1, diffuse);
            EXPECT_EQ(out[0], c.index) << "transparency " << int(c.transparency) << " shadow " << int(c.shadow);
        }
    }
}

// Grey 122 matches 218 (115) and leaves an error of -7 per component; the
// next pixel, 123, is corrected by -(-7 x 5 / 8) = +4 (truncated toward
// zero, not floored to +5) to 127, which matches 161 (108, 122, 131).
// Without diffusion both match 218.
TEST(ErrorDiffusion, CarriesTheErrorToTheRight) {
    const std::vector<TrueColourPixel> row = {grey(122), grey(123)};
    EXPECT_EQ(convert(row, 2, false), (std::vector<uint8_t>{218, 218}));
    EXPECT_EQ(convert(row, 2, true), (std::vector<uint8_t>{218, 161}));
}

TEST(ErrorDiffusion, MaskedPixelsClearTheirError) {
    const std::vector<TrueColourPixel> row = {grey(122), {0, 0, 0, 255, 0}, grey(123), {9, 9, 9, 0, 200}};
    EXPECT_EQ(convert(row, 4, true), (std::vector<uint8_t>{218, 0, 218, 1}));
}

// Three columns, two rows of distinct components: this fixture gives a
// different result if the division floors, if the error is taken against the
// corrected value, if the previous row or the right neighbour is left out,
// or if red and blue are swapped in the lookup.
TEST(ErrorDiffusion, UsesThisRowLeftAndPreviousRowHereAndRight) {
    const std::vector<TrueColourPixel> img = {
        opaque(113, 148, 99), opaque(111, 107, 149), opaque(134, 124, 95),
        opaque(109, 133, 110), opaque(109, 101, 141), opaque(95, 130, 99),
    };
    EXPECT_EQ(convert(img, 3, true), (std::vector<uint8_t>{95, 29, 161, 218, 29, 95}));
}

// Over a flat field the diffused image averages close to the source colour,
// which the single nearest match cannot do.
TEST(ErrorDiffusion, FlatFieldAveragesToTheSource) {
    for (const TrueColourPixel colour : {grey(128), opaque(40, 200, 90)}) {
        const std::vector<TrueColourPixel> field(32 * 32, colour);
        auto meanDistance = [&](bool diffuse) {
            const std::vector<uint8_t> out = convert(field, 32, diffuse);
            double sum[3] = {};
            for (uint8_t i : out) {
                const Rgb c = palette()[i];
                sum[0] += c.blue;
                sum[1] += c.green;
                sum[2] += c.red;
            }
            const double n = static_cast<double>(out.size());
            return std::abs(sum[0] / n - colour.blue) + std::abs(sum[1] / n - colour.green) +
                   std::abs(sum[2] / n - colour.red);
        };
        const double plain = meanDistance(false), diffused = meanDistance(true);
        EXPECT_LT(diffused, plain / 2) << "colour " << int(colour.red) << "," << int(colour.green) << ","
                                       << int(colour.blue);
        EXPECT_LT(diffused, 20.0);
    }
}

// Red 250 matches 2 (255) leaving +5, which would take the next red of 1 to
// -2; red 6 matches black leaving -6, which would take 254 to 257. Both are
// held to 0..255 before the lookup.
TEST(ErrorDiffusion, ClampsCorrectedComponents) {
    const std::vector<TrueColourPixel> row = {opaque(0, 0, 250), opaque(0, 0, 1), opaque(0, 0, 6),
                                              opaque(0, 0, 254)};
    EXPECT_EQ(convert(row, 4, true), (std::vector<uint8_t>{2, 223, 223, 2}));
}

}  // namespace
}  // namespace kesto::gfx
