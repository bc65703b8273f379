// Sprite import: the header, the picture order from a sheet and from
// separate files, and the checks on options and picture sizes.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "asm/assets.h"
#include "assets_test_helpers.h"
#include "graphics/palette.h"

namespace kesto::assets {
namespace {

using testing::Rgba;
using testing::u16At;
using testing::u32At;
using testing::unpackBlock;

// Palette colours that tell the pictures apart: picture k is painted in
// colour group k (base colour, index 2 + 6k).
uint8_t pictureIndex(int k) { return uint8_t(2 + 6 * k); }
// The sheet is painted with the palette's own red, green and blue, so the import has to map each
// pixel back to exactly pictureIndex(k) before it can match expectedPicture(k).
gfx::Rgb pictureColour(int k) { return gfx::palette()[pictureIndex(k)]; }

// A sheet of phases x directions frames of w x h, frame (p, d) at column p,
// row d from the top, each with its top-left pixel a shadow marker.
Rgba makeSheet(int phases, int directions, int w, int h) {
    Rgba sheet(phases * w, directions * h);
    for (int d = 0; d < directions; ++d)
        for (int p = 0; p < phases; ++p) {
            // Numbering the phases first gives the order the item must store: with 3 phases, the
            // frame at column 1, row 1 is picture 1 + 3 * 1 = 4, colour index 26.
            gfx::Rgb c = pictureColour(p + phases * d);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) sheet.set(p * w + x, d * h + y, c.red, c.green, c.blue);
            // Set after the fill loops, which would otherwise paint over it. One marked corner
            // makes a flipped or shifted frame show up, which a frame of a single colour would
            // hide.
            sheet.set(p * w, d * h, 97, 30, 111);
        }
    return sheet;
}

// Expected pixels of picture k: its colour, with the shadow pixel at the
// start of the top row, which is stored last.
Bytes expectedPicture(int k, int w, int h) {
    Bytes px(std::size_t(w) * h, pictureIndex(k));
    // For 5 x 4 this is px[15], the first pixel of the last stored row. The colour of the marker
    // is expected to come back as index 1.
    px[std::size_t(h - 1) * w] = 1;
    return px;
}

// Copies the bytes because a double inside a byte vector need not be aligned. Unlike u32At it does
// no range check, so the caller must know that 8 bytes follow at.
double f64At(const Bytes& b, std::size_t at) {
    double v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

TEST(SpriteImport, SheetGivesHeaderAndPicturesInPhaseThenDirectionOrder) {
    SpriteOptions o;
    o.phases = 3;
    o.directions = 2;
    o.restPhases = 2;
    o.delay = 110;
    o.level = -5;
    o.stepsPerCell = 4.5;
    // Width and height differ, so swapped fields or swapped row and column steps cannot pass. The
    // whole sheet is 15 x 8 pixels.
    const int w = 5, h = 4;
    AssetResult r = spriteFromSheetPng(makeSheet(3, 2, w, h).png(), "walker.png", o);
    ASSERT_TRUE(r.ok()) << r.error.message;
    const Bytes& item = r.item;
    EXPECT_EQ(u32At(item, 0), 3u);
    EXPECT_EQ(u32At(item, 4), 2u);
    EXPECT_EQ(u32At(item, 8), 2u);
    EXPECT_EQ(u16At(item, 12), w);
    EXPECT_EQ(u16At(item, 14), h);
    EXPECT_EQ(u32At(item, 16), 110u);
    // The level is stored as a 32-bit word, so a negative one reads back as a large unsigned
    // number until it is cast.
    EXPECT_EQ(int32_t(u32At(item, 20)), -5);
    EXPECT_EQ(f64At(item, 24), 4.5);
    // The pictures start right after the header, whose last field is the 8-byte double at 24.
    std::size_t at = 32;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(unpackBlock(item, at, w * h, w, &at), expectedPicture(k, w, h)) << k;
    // After the sixth block the offset must be the item's end, so trailing bytes fail the test.
    EXPECT_EQ(at, item.size());
}

TEST(SpriteImport, OneFilePerPictureInPictureOrder) {
    testing::TempDir dir("sprite");
    SpriteOptions o;
    o.phases = 2;
    o.directions = 2;
    std::vector<std::string> names;
    for (int k = 0; k < 4; ++k) {
        // Starts as picture 0 with the shadow marker at the top left. The lines below repaint the
        // other five pixels in colour k and leave that marker alone.
        Rgba frame = makeSheet(1, 1, 3, 2);
        gfx::Rgb c = pictureColour(k);
        for (int x = 0; x < 3; ++x) frame.set(x, 1, c.red, c.green, c.blue);
        frame.set(1, 0, c.red, c.green, c.blue);
        frame.set(2, 0, c.red, c.green, c.blue);
        names.push_back("frames/f" + std::to_string(k) + ".png");
        dir.write(names.back(), frame.png());
    }
    // The names are relative and are found in the directory of the program path. prog.kes itself
    // is never written here; its path only gives the place.
    AssetResult r = importSpriteFiles(dir.path / "prog.kes", names, o);
    ASSERT_TRUE(r.ok()) << r.error.message;
    std::size_t at = 32;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(unpackBlock(r.item, at, 6, 3, &at), expectedPicture(k, 3, 2)) << k;
    EXPECT_EQ(at, r.item.size());

    dir.write("frames/odd.png", Rgba(4, 2).png());
    // The replaced picture is 4 pixels wide where its neighbours are 3. The error must start with
    // the name as it was passed in, which rfind(..., 0) == 0 checks.
    names[2] = "frames/odd.png";
    AssetResult bad = importSpriteFiles(dir.path / "prog.kes", names, o);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error.message.rfind("frames/odd.png: is 4x2 pixels", 0), 0u) << bad.error.message;
}

TEST(SpriteImport, DefaultOptionsMatchTheDefaultSprite) {
    AssetResult r = spriteFromSheetPng(makeSheet(1, 1, 2, 2).png(), "one.png", SpriteOptions{});
    ASSERT_TRUE(r.ok()) << r.error.message;
    EXPECT_EQ(u32At(r.item, 0), 1u);
    EXPECT_EQ(u32At(r.item, 4), 1u);
    EXPECT_EQ(u32At(r.item, 8), 1u);
    EXPECT_EQ(u32At(r.item, 16), 55u);
    EXPECT_EQ(u32At(r.item, 20), 1000u);
    EXPECT_EQ(f64At(r.item, 24), 8.0);
}

TEST(SpriteImport, BadOptionsAndSheetsAreRefused) {
    struct Case {
        const char* what;
        SpriteOptions options;
        int sheetW, sheetH;
        const char* mentions;
    };
    // The defaults for delay and steps equal those of SpriteOptions, as the test above shows, so a
    // row differs only in the option it is about.
    auto opts = [](int phases, int dirs, int rest, int delay = 55, double steps = 8.0) {
        SpriteOptions o;
        o.phases = phases, o.directions = dirs, o.restPhases = rest, o.delay = delay, o.stepsPerCell = steps;
        return o;
    };
    // The last three rows have valid options and fail on the 4 x 4 sheet: 4 pixels do not divide
    // by 3, and 8 phases would leave less than one pixel each.
    const Case cases[] = {
        {"no phases", opts(0, 1, 1), 4, 4, "phases"},
        {"too many directions", opts(1, 1025, 1), 4, 4, "directions"},
        {"rest phases above phases", opts(2, 1, 3), 4, 4, "rest phases"},
        {"rest phases 0", opts(2, 1, 0), 4, 4, "rest phases"},
        {"negative delay", opts(1, 1, 1, -1), 4, 4, "delay"},
        {"NaN steps", opts(1, 1, 1, 55, std::nan("")), 4, 4, "steps per cell"},
        {"width not divisible", opts(3, 1, 1), 4, 4, "does not split"},
        {"height not divisible", opts(1, 3, 1), 4, 4, "does not split"},
        {"more pictures than pixels", opts(8, 1, 1), 4, 4, "does not split"},
    };
    for (const Case& c : cases) {
        AssetResult r = spriteFromSheetPng(Rgba(c.sheetW, c.sheetH).png(), "s.png", c.options);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_NE(r.error.message.find(c.mentions), std::string::npos) << c.what << ": " << r.error.message;
    }
    SpriteOptions two;
    two.phases = 2;
    // Two phases with the default single direction need two pictures. a.png is not created by this
    // test, so the count has to be checked before a failed read is reported.
    AssetResult few = importSpriteFiles("prog.kes", {"a.png"}, two);
    ASSERT_FALSE(few.ok());
    EXPECT_NE(few.error.message.find("needs 2 picture files, got 1"), std::string::npos) << few.error.message;
}

}  // namespace
}  // namespace kesto::assets
