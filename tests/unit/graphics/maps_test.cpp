// Maps: cell parameter fields, new maps, copy on write, default fill and
// block copies with their clipping.
#include <gtest/gtest.h>

#include <string>

#include "graphics/maps.h"

namespace kesto::gfx {
namespace {

// Checks the bit fields of a cell parameter and the behaviour of shared map records. Parameters
// serve as labels: tagged() gives the cells of a map distinct numbers, and picture() prints them
// as text, so a misplaced cell shows up in a string comparison. Maps are handles that share one
// block until a change makes one of them private, so several tests keep a second handle and check
// that it still shows the old cells. The block copy tests combine these helpers with clipping at
// the edges of both maps.
TEST(CellParameter, FieldsAreMaskedToTheirWidth) {
    struct Case {
        int which;
        int32_t value;
        uint32_t stored;
    } cases[] = {
        {0, 1500, 476}, {0, -1, 1023}, {0, 1023, 1023}, {1, 1500, 476},
        {1, -1, 1023},  {2, 200, 72},  {2, 127, 127},   {2, -2, 126},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "value " << c.which + 1 << " = " << c.value);
        // Starting from 0 shows what the masking leaves: 1500 in ten bits is 1500 - 1024 = 476,
        // 200 in seven bits is 200 - 128 = 72, and -1 fills the field with ones.
        const uint32_t p = withCellValue(0, c.which, c.value);
        EXPECT_EQ(cellValue(p, c.which), c.stored);
        // The other fields keep every bit.
        const uint32_t all = withCellValue(0xFFFFFFFF, c.which, c.value);
        for (int other = 0; other < 3; ++other)
            if (other != c.which) {
                EXPECT_EQ(cellValue(all, other), cellValue(0xFFFFFFFF, other));
            }
        // The parameter started with all bits set, so the five flags must still be set after the
        // write.
        for (int f = 0; f < 5; ++f) EXPECT_TRUE(cellFlag(all, f));
    }
}

TEST(CellParameter, FlagsAreTheTopFiveBits) {
    for (int f = 0; f < 5; ++f) {
        const uint32_t p = withCellFlag(0, f, true);
        // The three values take 10 + 10 + 7 = 27 bits, so flag 0 is bit 27 and flag 4 is bit 31.
        EXPECT_EQ(p, 1u << (27 + f));
        EXPECT_TRUE(cellFlag(p, f));
        EXPECT_EQ(withCellFlag(p, f, false), 0u);
        EXPECT_EQ(withCellFlag(0xFFFFFFFF, f, false), ~(1u << (27 + f)));
    }
    EXPECT_EQ(cellValue(0x07FFFFFF, 2), 127u);  // value 3 ends below flag 1
}

// Maps whose cells are told apart by their parameter: cell (x, y) of map
// `tag` holds tag * 10000 + y * 100 + x.
Map tagged(int32_t w, int32_t h, uint32_t tag) {
    Map m = Map::create(w, h);
    // The label stays unambiguous while x and y are below 100: tag 5 at (2, 1) gives 50000 + 100 +
    // 2 = 50102. The map was just created and has no other holder, so its cells can be written in
    // place.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) m.cellInPlace(x, y).parameter = tag * 10000 + uint32_t(y * 100 + x);
    return m;
}

// Each cell as "t:yx" (or "." for a parameter 0), rows top first.
std::string picture(const Map& m) {
    std::string s;
    // y grows upwards, so the highest row is printed first.
    for (int32_t y = m.height() - 1; y >= 0; --y) {
        for (int32_t x = 0; x < m.width(); ++x) {
            const uint32_t p = m.cell(x, y).parameter;
            // Row and column are printed without padding, so "2:10" is tag 2, y 1, x 0. That reads
            // clearly only while both are single digits.
            s += p == 0 ? std::string(".") : std::to_string(p / 10000) + ":" + std::to_string(p % 10000 / 100) +
                                                 std::to_string(p % 100);
            s += x + 1 < m.width() ? " " : "";
        }
        s += "\n";
    }
    return s;
}

TEST(MapRecord, NewMapsHaveAtLeastOneCell) {
    struct Case {
        int32_t w, h, ew, eh;
    } cases[] = {{3, 2, 3, 2}, {0, 5, 1, 5}, {-4, 0, 1, 1}, {INT32_MIN, 1, 1, 1}};
    // Each size is raised to at least 1 on its own: (-4, 0) becomes 1 x 1, while (0, 5) keeps its
    // height. The last cell is then read to show that it exists and starts without an icon or
    // parameter.
    for (auto [w, h, ew, eh] : cases) {
        const Map m = Map::create(w, h);
        EXPECT_EQ(m.width(), ew);
        EXPECT_EQ(m.height(), eh);
        EXPECT_TRUE(m.cell(ew - 1, eh - 1).icon.isEmpty());
        EXPECT_EQ(m.cell(ew - 1, eh - 1).parameter, 0u);
    }
    const Map none;  // the default map data
    EXPECT_EQ(none.width(), 1);
    EXPECT_EQ(none.height(), 1);
}

TEST(MapRecord, MakePrivateCopiesCellsAndIconHandles) {
    Icon icon = Icon::create();
    Map a = tagged(2, 2, 1);
    a.cellInPlace(1, 1).icon = icon;
    Map b = a;
    // Until here both handles hold one block. The private copy duplicates the cells, but the icon
    // inside them is shared through its reference count, not copied.
    b.makePrivate();
    EXPECT_FALSE(b.sameAs(a));
    EXPECT_EQ(picture(b), picture(a));
    EXPECT_TRUE(b.cell(1, 1).icon.sameAs(icon));
    EXPECT_EQ(icon->refs, 3);  // icon, and a cell of each map
    b.cellInPlace(0, 0).parameter = 7;
    EXPECT_EQ(a.cell(0, 0).parameter, 10000u);

    const MapData* alone = b.record();
    b.makePrivate();  // the only holder keeps its block
    EXPECT_EQ(b.record(), alone);
    b.setEmpty();
    a.setEmpty();
    EXPECT_EQ(icon->refs, 1);  // every cell released its icon
}

TEST(MapRecord, DefaultFillShowsIconTableEntryZero) {
    // The icon store is global, so the test empties it before and after use. Two different icons
    // are added so that a fill from entry 1 would be noticed.
    values::iconStore.clear();
    values::iconStore.appendValue(Icon::create());
    values::iconStore.appendValue(Icon::create());
    Map m = tagged(3, 2, 5);
    // A second holder forces defaultFill to work on a private copy instead of the shared block.
    const Map shared = m;
    m.defaultFill();
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            EXPECT_TRUE(m.cell(x, y).icon.sameAs(values::iconStore[0]));
            EXPECT_EQ(m.cell(x, y).parameter, 0u);
        }
    EXPECT_EQ(shared.cell(2, 1).parameter, 50102u);  // the other holder keeps its cells
    values::iconStore.clear();
}

TEST(MapRecord, CellIconOutsideTheMapIsEmpty) {
    Map m = Map::create(2, 2);
    const Icon icon = Icon::create();
    m.cellInPlace(1, 1).icon = icon;
    EXPECT_TRUE(mapIcon(m, 1, 1).sameAs(icon));
    // The first four pairs lie one step past each edge of the 2 x 2 map, where valid indices are 0
    // and 1. The last pair checks the extreme negative value.
    for (auto [x, y] : std::initializer_list<std::pair<int32_t, int32_t>>{{2, 1}, {1, 2}, {-1, 0}, {0, -1}, {INT32_MIN, INT32_MIN}})
        EXPECT_TRUE(mapIcon(m, x, y).isEmpty()) << x << "," << y;
}

TEST(MapBlockCopy, ClipsToBothMaps) {
    // tw, th and sw, sh are the target and source sizes. The block of w x h cells starts at (sx,
    // sy) in the source and goes to (x, y) in the target. A negative start on one side moves the
    // start on the other: with sx = -1, sy = -2, w = 2, h = 3, one column and two rows drop out,
    // leaving source cell (0, 0) at target (1, 2).
    struct Case {
        const char* name;
        int32_t tw, th, sw, sh;
        int32_t x, y, sx, sy, w, h;
        const char* expected;  // the target afterwards
    } cases[] = {
        {"whole source into the middle", 4, 3, 2, 2, 1, 1, 0, 0, 2000000, 2000000,
         "1:20 2:10 2:11 1:23\n1:10 2:00 2:01 1:13\n1:00 1:01 1:02 1:03\n"},
        {"negative target position shifts the source", 3, 2, 3, 2, -1, 0, 0, 0, 2000000, 2000000,
         "2:11 2:12 1:12\n2:01 2:02 1:02\n"},
        {"source rectangle above the source's top", 3, 3, 3, 2, 0, 0, 0, 1, 2000000, 2000000,
         "1:20 1:21 1:22\n1:10 1:11 1:12\n2:10 2:11 2:12\n"},
        {"negative source position moves the target", 3, 3, 3, 3, 0, 0, -1, -2, 2, 3,
         "1:20 2:00 1:22\n1:10 1:11 1:12\n1:00 1:01 1:02\n"},
        {"negative source position, room left", 3, 3, 3, 3, 0, 0, -1, -1, 3, 3,
         "1:20 2:10 2:11\n1:10 2:00 2:01\n1:00 1:01 1:02\n"},
        {"x at the target's width", 2, 2, 2, 2, 2, 0, 0, 0, 1, 1, "1:10 1:11\n1:00 1:01\n"},
        {"source x at the source's width", 2, 2, 2, 2, 0, 0, 2, 0, 1, 1, "1:10 1:11\n1:00 1:01\n"},
        {"zero width", 2, 2, 2, 2, 0, 0, 0, 0, 0, 2, "1:10 1:11\n1:00 1:01\n"},
        {"one cell", 2, 2, 2, 2, 1, 0, 0, 1, 1, 1, "1:10 1:11\n1:00 2:10\n"},
        {"far negative coordinates", 2, 2, 2, 2, INT32_MIN, INT32_MIN, 0, 0, INT32_MAX, INT32_MAX,
         "1:10 1:11\n1:00 1:01\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map target = tagged(c.tw, c.th, 1);
        const Map source = tagged(c.sw, c.sh, 2);
        // This extra handle shares the target's block, so the copy has to separate the target
        // before writing.
        const Map before = target;
        copyMapBlock(target, c.x, c.y, source, c.sx, c.sy, c.w, c.h);
        EXPECT_EQ(picture(target), c.expected);
        EXPECT_EQ(picture(before), picture(tagged(c.tw, c.th, 1)));  // values: the old holder is unchanged
    }
}

TEST(MapBlockCopy, FiveByFiveIntoTenByTen) {
    Map target = tagged(10, 10, 1);
    copyMapBlock(target, 2, 2, tagged(5, 5, 2), 0, 0, 2000000, 2000000);
    int copied = 0;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const uint32_t p = target.cell(x, y).parameter;
            const bool inBlock = x >= 2 && x < 7 && y >= 2 && y < 7;
            // Source cell (0, 0) lands on (2, 2) and source cell (4, 4) on (6, 6), which then
            // holds 20404. Cells around the block keep their own label.
            EXPECT_EQ(p, inBlock ? 20000u + uint32_t((y - 2) * 100 + x - 2) : 10000u + uint32_t(y * 100 + x));
            copied += inBlock;
        }
    EXPECT_EQ(copied, 25);
}

TEST(MapBlockCopy, OverlappingCopyWithinOneMapReadsTheOldCells) {
    Map m = tagged(4, 1, 1);
    // Writing left to right in place would read cells already overwritten and spread 1:00 over the
    // whole row.
    copyMapBlock(m, 1, 0, m, 0, 0, 3, 1);  // shift right by one, from the only holder
    EXPECT_EQ(picture(m), "1:00 1:00 1:01 1:02\n");

    Map shared = tagged(4, 1, 1);
    Map target = shared;
    // The three copied cells fill columns 0 to 2, and column 3 lies outside the block, so 1:03
    // appears twice.
    copyMapBlock(target, 0, 0, shared, 1, 0, 3, 1);  // shift left, source shares the block
    EXPECT_EQ(picture(target), "1:01 1:02 1:03 1:03\n");
    EXPECT_EQ(picture(shared), "1:00 1:01 1:02 1:03\n");
}

TEST(MapBlockCopy, CopiesIconHandles) {
    Map source = Map::create(1, 1);
    const Icon icon = Icon::create();
    source.cellInPlace(0, 0) = {icon, 3};
    Map target = Map::create(2, 1);
    copyMapBlock(target, 1, 0, source, 0, 0, 1, 1);
    // sameAs compares the record behind the handle, so a second icon with equal pixels would not
    // pass.
    EXPECT_TRUE(target.cell(1, 0).icon.sameAs(icon));
    EXPECT_EQ(target.cell(1, 0).parameter, 3u);
    EXPECT_TRUE(target.cell(0, 0).icon.isEmpty());
}

}  // namespace
}  // namespace kesto::gfx
