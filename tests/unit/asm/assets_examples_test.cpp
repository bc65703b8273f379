// The example programs' generated assets go through the importers as the
// assembler would take them, and come out with the layout they were drawn for.
#include <algorithm>

#include <gtest/gtest.h>

#include "asm/assets.h"
#include "assets_test_helpers.h"

namespace kesto::assets {
namespace {

using testing::u16At;
using testing::u32At;
using testing::unpackBlock;

const std::filesystem::path kSource = std::filesystem::path(KESTO_SOURCE_DIR) / "examples/garden/garden.kes";

int32_t gardenIcons(std::string_view name) {
    const char* names[] = {"grass", "wall", "water", "flower"};
    for (int i = 0; i < 4; ++i)
        if (name == names[i]) return i;
    return -1;
}

TEST(ExampleAssets, IconsAreOpaqueTilesInTheirColours) {
    struct Case {
        const char* file;
        int group;  // colour group most of the tile is drawn in
    };
    for (Case c : {Case{"assets/grass.png", 13}, {"assets/water.png", 21}, {"assets/flower.png", 13}}) {
        AssetResult r = importIcon(kSource, c.file);
        ASSERT_TRUE(r.ok()) << r.error.message;
        Bytes px = unpackBlock(r.item, 0, 1024, 32);
        long inGroup = std::count_if(px.begin(), px.end(), [&](uint8_t i) { return (i - 2) / 6 == c.group; });
        EXPECT_GT(inGroup, 512) << c.file;
        EXPECT_EQ(std::count(px.begin(), px.end(), 0), 0) << c.file << " must be opaque";
    }
    EXPECT_TRUE(importIcon(kSource, "assets/wall.png").ok());
}

TEST(ExampleAssets, HeroSheetIsFourPhasesByFourDirectionsWithShadow) {
    SpriteOptions o;
    o.phases = 4;
    o.directions = 4;
    AssetResult r = importSpriteSheet(kSource, "assets/hero.png", o);
    ASSERT_TRUE(r.ok()) << r.error.message;
    EXPECT_EQ(u16At(r.item, 12), 32);
    EXPECT_EQ(u16At(r.item, 14), 32);
    std::size_t at = 32;
    for (int k = 0; k < 16; ++k) {
        Bytes px = unpackBlock(r.item, at, 1024, 32, &at);
        EXPECT_GT(std::count(px.begin(), px.end(), 0), 0) << "picture " << k;
        EXPECT_GT(std::count(px.begin(), px.end(), 1), 0) << "picture " << k;
        // The shadow lies under the feet: in the bottom rows, stored first.
        EXPECT_EQ(std::count(px.begin() + 5 * 32, px.end(), 1), 0) << "picture " << k;
    }
    EXPECT_EQ(at, r.item.size());
}

TEST(ExampleAssets, SoundsMusicPictureAndMap) {
    AssetResult step = importSound(kSource, "assets/step.wav");
    ASSERT_TRUE(step.ok()) << step.error.message;
    EXPECT_EQ(u16At(step.item, 8), 1);
    EXPECT_EQ(step.item[11], 8);

    AssetResult splash = importSound(kSource, "assets/splash.wav");
    ASSERT_TRUE(splash.ok()) << splash.error.message;
    EXPECT_EQ(u16At(splash.item, 8), 0x11);
    EXPECT_EQ(u16At(splash.item, 12 + 16), 2);                 // extra bytes: samples per block
    EXPECT_EQ(u32At(splash.item, 0), 20u + 12u * 256u);        // header and twelve blocks

    AssetResult tune = importMusic(kSource, "assets/tune.mid");
    ASSERT_TRUE(tune.ok()) << tune.error.message;

    AssetResult title = importPicture(kSource, "assets/title.png");
    ASSERT_TRUE(title.ok()) << title.error.message;
    EXPECT_EQ(u32At(title.item, 0), 160u);
    EXPECT_EQ(u32At(title.item, 4), 64u);

    AssetResult map = importMapFile(kSource, "assets/garden.map", gardenIcons);
    ASSERT_TRUE(map.ok()) << map.error.message;
    EXPECT_EQ(u32At(map.item, 0), 15u);
    EXPECT_EQ(u32At(map.item, 4), 10u);
    EXPECT_EQ(u32At(map.item, 8), 1u);             // cell (0, 0): wall
    EXPECT_EQ(u32At(map.item, 12), 1u << 27);      // with flag 1
    std::size_t flowerCell = 8 + 8 * (2 + 2 * 15);  // (2, 2): flower, third row from the bottom
    EXPECT_EQ(u32At(map.item, flowerCell), 3u);
    EXPECT_EQ(u32At(map.item, flowerCell + 4), 1u);
}

}  // namespace
}  // namespace kesto::assets
