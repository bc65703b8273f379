// The loader's media steps: what each media section becomes in its store,
// the defaults a program without maps, icons or sprites gets, and items
// whose sizes the container alone does not bound.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "audio/music.h"
#include "audio/sounds.h"
#include "container/loader.h"
#include "container/loader_media.h"
#include "container/packing.h"
#include "container/reader.h"
#include "container/writer.h"
#include "graphics/maps.h"
#include "graphics/sprites.h"

namespace kesto::loader {
namespace {

using container::ContainerBuilder;
using container::MapCell;
using container::Section;
using container::SpriteHeader;
using values::packedBias;

// Runs the media steps of the loader on containers built in memory and checks the stores they
// fill. A test adds items to the builder, calls load() once and then reads the stores. Icons,
// sounds and music are checked to stay where they lie in the container: their records point into
// the fixture's bytes and carry a biased reference count. So those bytes have to stay unchanged
// until the program is unloaded.
std::vector<uint8_t> packed(const std::vector<uint8_t>& pixels, int32_t width) {
    std::vector<uint8_t> out(pack::packImageBound(int32_t(pixels.size())));
    out.resize(pack::packImage(out.data(), pixels.data(), int32_t(pixels.size()), width));
    return out;
}

// Pixels 0, 1, 2, ... (mod 251) plus a seed, so that images differ.
std::vector<uint8_t> ramp(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    // 251 shares no factor with the row widths 32 and 40, so a row does not repeat its neighbour
    // and a wrong row width can show. With seed 3, pixel 250 is 253 and pixel 251 starts again at
    // 3.
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t((i % 251) + seed);
    return v;
}

class LoaderMediaTest : public ::testing::Test {
protected:
    ContainerBuilder b;

    void load() {
        bytes_ = b.build();
        std::string error;
        ASSERT_TRUE(view_.parse(bytes_, error)) << error;
        // Stores left over from an earlier program are emptied first, and the media steps are
        // installed before loadProgram, which has to run them.
        unloadProgram();
        installMediaLoader();
        loadProgram(view_);
    }
    // This runs before the fixture's members are destroyed, so the stores let go of their items
    // while the bytes they point at still exist.
    void TearDown() override { unloadProgram(); }
    const uint8_t* base() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    // True from the first byte up to, but not including, the end; the tests use it to show that
    // the loader made no copy.
    bool insideContainer(const void* p) const {
        auto q = static_cast<const uint8_t*>(p);
        return q >= base() && q < base() + size();
    }

private:
    std::vector<uint8_t> bytes_;
    container::ContainerView view_;
};

TEST_F(LoaderMediaTest, ProgramWithoutMediaGetsOneIconTheDefaultMapAndBothFigures) {
    load();
    ASSERT_EQ(values::iconStore.count(), 1);
    const gfx::Icon& icon = values::iconStore[0];
    EXPECT_FALSE(icon.isEmpty());  // an icon of its own, not the empty icon
    EXPECT_EQ(icon->refs, 1 + 150);  // the table and every cell of the default map
    EXPECT_EQ(icon.classify(), gfx::kInvisible);

    ASSERT_EQ(values::mapStore.count(), 1);
    const gfx::Map& map = values::mapStore[0];
    EXPECT_EQ(map.width(), 15);
    EXPECT_EQ(map.height(), 10);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 15; ++x) {
            EXPECT_TRUE(map.cell(x, y).icon.sameAs(icon));
            EXPECT_EQ(map.cell(x, y).parameter, 0u);
        }

    ASSERT_EQ(values::spriteStore.count(), 2);
    for (int k = 0; k < 2; ++k) {
        const gfx::SpriteData& d = *values::spriteStore[k].data.record();
        EXPECT_EQ(d.phases, 1);
        EXPECT_EQ(d.directions, 1);
        EXPECT_EQ(d.delay, 55);
        EXPECT_EQ(d.level, 1000);
        EXPECT_EQ(d.stepsPerCell, 8.0);
        EXPECT_TRUE(d.pictures[0].isEmpty());
        EXPECT_EQ(values::spriteStore[k].requestedPhase, -1);
        EXPECT_EQ(values::spriteStore[k].status, -1.0);
    }
    EXPECT_EQ(values::pictureStore.count(), 0);
    EXPECT_EQ(values::soundStore.count(), 0);
    EXPECT_EQ(values::musicStore.count(), 0);
}

TEST_F(LoaderMediaTest, IconsStayPackedInTheContainerUntilRead) {
    const std::vector<uint8_t> first = ramp(1024, 3), second(1024, 77);
    b.addIcon(packed(first, 32));
    b.addIcon(packed(second, 32));
    const MapCell cell{1, 0};
    b.addMap(1, 1, std::span(&cell, 1));  // so that no map cell holds icon 0
    load();
    ASSERT_EQ(values::iconStore.count(), 2);
    const gfx::Icon& icon = values::iconStore[0];
    EXPECT_EQ(icon->transparency, gfx::kPacked);
    // The bias says that the data is still packed in the container; the 1 on top is the icon
    // table's own hold.
    EXPECT_EQ(icon->refs, packedBias + 1);
    EXPECT_TRUE(insideContainer(icon->stored));

    const gfx::Icon other = icon;  // a second holder sees the unpacked block too
    // The first pixels() call unpacks the icon for both holders and takes the bias off, leaving 2
    // for the table and the copy. The two calls here must return the same address, since they
    // delimit one range.
    EXPECT_EQ(std::vector<uint8_t>(icon.pixels(), icon.pixels() + 1024), first);
    EXPECT_EQ(other->transparency, gfx::kUnclassified);
    EXPECT_EQ(other->refs, 2);
    EXPECT_EQ(std::vector<uint8_t>(values::iconStore[1].pixels(), values::iconStore[1].pixels() + 1024), second);
}

TEST_F(LoaderMediaTest, MapCellsTakeTheirIconsFromTheIconTable) {
    b.addIcon(packed(std::vector<uint8_t>(1024, 5), 32));
    b.addIcon(packed(std::vector<uint8_t>(1024, 6), 32));
    // Each cell is an icon index and a parameter. With two icons, index 2 is the first one past
    // the table, and 0x80000000 would be negative as int32, so a test against the count alone
    // would let it through.
    const MapCell cells[6] = {{0, 1}, {1, 2}, {1, 3}, {0, 0xFFFFFFFF}, {2, 5}, {0x80000000u, 6}};
    b.addMap(3, 2, cells);
    b.addMap(1, 1, std::span(cells, 1));
    load();
    ASSERT_EQ(values::mapStore.count(), 2);
    const gfx::Map& map = values::mapStore[0];
    ASSERT_EQ(map.width(), 3);
    ASSERT_EQ(map.height(), 2);
    const gfx::Icon& i0 = values::iconStore[0];
    const gfx::Icon& i1 = values::iconStore[1];
    EXPECT_TRUE(map.cell(0, 0).icon.sameAs(i0));
    EXPECT_TRUE(map.cell(1, 0).icon.sameAs(i1));
    EXPECT_TRUE(map.cell(2, 0).icon.sameAs(i1));
    EXPECT_TRUE(map.cell(0, 1).icon.sameAs(i0));  // rows follow each other, bottom row first
    EXPECT_EQ(map.cell(0, 1).parameter, 0xFFFFFFFFu);
    EXPECT_TRUE(map.cell(1, 1).icon.isEmpty());  // index past the table
    EXPECT_TRUE(map.cell(2, 1).icon.isEmpty());  // index beyond int32
    EXPECT_EQ(map.cell(2, 1).parameter, 6u);
    // The cells are (0, 0) and (0, 1) of the first map and the single cell of the second. The bias
    // is still there, so comparing icons with sameAs unpacked nothing.
    EXPECT_EQ(i0->refs, packedBias + 4);  // the table and three cells
    EXPECT_EQ(values::mapStore[1].width(), 1);
    EXPECT_EQ(values::mapStore[1].height(), 1);
    EXPECT_EQ(values::mapStore[1].cell(0, 0).parameter, 1u);
}

TEST_F(LoaderMediaTest, MapItemsWithoutCellsAreBounded) {
    // A side of 0 makes the cell count 0 whatever the other side is, so such an item needs no
    // cells. Loading raises a 0 to 1 and cuts a side at 32768: 0xFFFFFFFF by 0 becomes 32768 by 1,
    // although the width would be -1 as int32.
    struct Case {
        uint32_t width, height;
        int32_t loadedWidth, loadedHeight;
    } cases[] = {
        {0, 5, 1, 5},
        {7, 0, 7, 1},
        {0, 0, 1, 1},
        {0xFFFFFFFF, 0, 32768, 1},  // would otherwise ask for billions of cells
        {0, 2000000000, 1, 32768},
    };
    for (const Case& c : cases) b.addMap(c.width, c.height, {});
    load();
    ASSERT_EQ(values::mapStore.count(), int32_t(std::size(cases)));
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        const gfx::Map& m = values::mapStore[int32_t(k)];
        EXPECT_EQ(m.width(), cases[k].loadedWidth);
        EXPECT_EQ(m.height(), cases[k].loadedHeight);
        EXPECT_TRUE(m.cell(m.width() - 1, m.height() - 1).icon.isEmpty());
    }
}

TEST_F(LoaderMediaTest, PicturesKeepTheirSizeAndUnpackWithTheirRowWidth) {
    const std::vector<uint8_t> pixels = ramp(40 * 3, 9);
    b.addPicture(40, 3, packed(pixels, 40));
    // One pixel is stored for a claimed 0 by 100000, so just the limited size of this picture is
    // checked below, not its pixels.
    b.addPicture(0, 100000, packed(std::vector<uint8_t>(1, 4), 1));
    load();
    ASSERT_EQ(values::pictureStore.count(), 2);
    const gfx::Picture& p = values::pictureStore[0];
    EXPECT_EQ(p.width(), 40);
    EXPECT_EQ(p.height(), 3);
    EXPECT_EQ(p->transparency, gfx::kPacked);
    EXPECT_EQ(p->refs, packedBias + 1);
    EXPECT_EQ(std::vector<uint8_t>(p.pixels(), p.pixels() + 120), pixels);
    EXPECT_EQ(p->refs, 1);
    // Sides outside 1..32768 are limited.
    EXPECT_EQ(values::pictureStore[1].width(), 1);
    EXPECT_EQ(values::pictureStore[1].height(), 32768);
}

TEST_F(LoaderMediaTest, SpritesGetTheirPhasesInStoredOrder) {
    // Three phases in two directions need six pictures of 4 by 2 pixels, filled with 10 to 15. The
    // 9 rest phases exceed the three phases, and the level is a signed number in an unsigned
    // field.
    SpriteHeader h{3, 2, 9, 4, 2, 150, uint32_t(-5), 2.5};
    std::vector<std::vector<uint8_t>> phases;
    for (int i = 0; i < 6; ++i) phases.push_back(packed(std::vector<uint8_t>(8, uint8_t(10 + i)), 4));
    b.addSprite(h, phases);
    load();
    ASSERT_EQ(values::spriteStore.count(), 2);  // the second figure is a default sprite
    const gfx::SpriteDataHandle& data = values::spriteStore[0].data;
    const gfx::SpriteData& d = *data.record();
    EXPECT_EQ(d.phases, 3);
    EXPECT_EQ(d.directions, 2);
    EXPECT_EQ(d.restPhases, 3);  // at most the phases
    EXPECT_EQ(d.delay, 150);
    EXPECT_EQ(d.level, -5);
    EXPECT_EQ(d.stepsPerCell, 2.5);
    for (int32_t dir = 0; dir < 2; ++dir)
        for (int32_t ph = 0; ph < 3; ++ph) {
            const gfx::Picture& p = data.picture(ph, dir);
            EXPECT_EQ(p.width(), 4);
            EXPECT_EQ(p.height(), 2);
            // Phases of one direction lie together: phase 1 of direction 1 is stored picture 1 + 3
            // * 1 = 4, filled with 14. Index 7 is the last of the 8 pixels.
            EXPECT_EQ(p.pixels()[7], 10 + ph + 3 * dir);
        }
    EXPECT_EQ(values::spriteStore[1].data.record()->phases, 1);
    EXPECT_TRUE(values::spriteStore[1].data.picture(0, 0).isEmpty());
}

TEST_F(LoaderMediaTest, SpriteHeadersOutsideTheirRangesAreLimited) {
    b.addSprite({2, 1, 0, 1, 1, 55, 0, 8}, std::vector<std::vector<uint8_t>>(2, packed({1}, 1)));
    b.addSprite({0, 7, 3, 1, 1, 55, 0, 8}, {});          // no phases: nothing stored
    b.addSprite({4000000000u, 0, 1, 1, 1, 55, 0, 8}, {});  // no directions
    b.addSprite({1, 1, 1, 1, 1, 0xFFFFFFFF, 0, 8}, std::vector<std::vector<uint8_t>>(1, packed({1}, 1)));
    load();
    ASSERT_EQ(values::spriteStore.count(), 4);
    EXPECT_EQ(values::spriteStore[0].data.record()->restPhases, 1);  // at least 1
    // With no stored pictures neither number is kept: 0 by 7 and 4000000000 by 0 both become one
    // phase in one direction, and the 3 rest phases are cut to 1 as well.
    for (int k : {1, 2}) {
        const gfx::SpriteData& d = *values::spriteStore[k].data.record();
        EXPECT_EQ(d.phases, 1);
        EXPECT_EQ(d.directions, 1);
        EXPECT_EQ(d.restPhases, 1);
        EXPECT_TRUE(d.pictures[0].isEmpty());
    }
    // As int32 the stored 0xFFFFFFFF would be -1; the test asks for a positive value and leaves
    // open which.
    EXPECT_GT(values::spriteStore[3].data.record()->delay, 0);  // a delay past int32 stays positive
}

TEST_F(LoaderMediaTest, SoundsPointAtTheirDataWithTheFormatHeaderSize) {
    const std::vector<uint8_t> pcm = {1, 2, 3, 4, 5};
    // 18 bytes of format header, 32 extra bytes it declares and 7 bytes of samples, 57 in all. The
    // expected header size is therefore 18 + 32 = 50, with the samples behind it.
    std::vector<uint8_t> adpcm(18 + 32 + 7, 0x11);
    adpcm[16] = 32;  // extra-size field at the end of the format header
    adpcm[17] = 0;
    b.addSound({44100, 1, 2, 16}, pcm);
    b.addSound({11025, 2, 1, 4}, adpcm);
    load();
    ASSERT_EQ(values::soundStore.count(), 2);
    const audio::SoundData& a = *values::soundStore[0].record();
    EXPECT_EQ(a.refs, packedBias + 1);
    EXPECT_EQ(a.size, 5);
    EXPECT_EQ(a.rate, 44100);
    EXPECT_EQ(a.formatTag, 1);
    EXPECT_EQ(a.channels, 2);
    EXPECT_EQ(a.bits, 16);
    EXPECT_EQ(a.headerSize, 0);
    EXPECT_TRUE(insideContainer(a.data));
    EXPECT_EQ(std::vector<uint8_t>(a.data, a.data + 5), pcm);
    const audio::SoundData& c = *values::soundStore[1].record();
    EXPECT_EQ(c.formatTag, 2);
    EXPECT_EQ(c.bits, 4);
    EXPECT_EQ(c.headerSize, 50);
    EXPECT_EQ(c.size, int32_t(adpcm.size()));  // the format header is part of the data
}

TEST_F(LoaderMediaTest, MusicPointsAtItsMidiBytes) {
    const std::vector<uint8_t> midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    b.addMusic(midi);
    // An item without bytes still takes its place in the store, so its index stays valid and the
    // store counts two.
    b.addMusic({});
    load();
    ASSERT_EQ(values::musicStore.count(), 2);
    const audio::Music& m = values::musicStore[0];
    EXPECT_EQ(m->refs, packedBias + 1);
    EXPECT_TRUE(insideContainer(m.data()));
    EXPECT_EQ(std::vector<uint8_t>(m.data(), m.data() + m.size()), midi);
    EXPECT_EQ(values::musicStore[1].size(), 0);
    EXPECT_FALSE(values::musicStore[1].isEmpty());  // an item of its own
}

}  // namespace
}  // namespace kesto::loader
