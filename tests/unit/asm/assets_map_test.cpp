// Maps from text grids: the legend, the cell parameters, bottom-row-first
// storage, and errors that point at line and column.
#include <map>

#include <gtest/gtest.h>

#include "asm/assets.h"
#include "assets_test_helpers.h"

namespace kesto::assets {
namespace {

using testing::u32At;

// Stands in for the program's icon table. The numbers are neither consecutive nor in legend order,
// so a parser that stored a symbol's position instead of the looked-up number would fail. The
// result -1 marks an unknown name, which the parser must report, as the 'lava' case below expects.
int32_t lookup(std::string_view name) {
    // The transparent comparator std::less<> lets find take the string_view directly, without
    // building a std::string.
    static const std::map<std::string, int32_t, std::less<>> icons = {
        {"wall", 0}, {"floor", 1}, {"door", 7}, {"water", 12}, {"stone", 3}};
    auto it = icons.find(name);
    return it == icons.end() ? -1 : it->second;
}

struct Cell {
    uint32_t icon, param;
    bool operator==(const Cell&) const = default;
};

// The caller of at must keep x below width: a larger x lands in the next row instead of failing.
// An index past the last cell throws, because vector::at checks it.
struct MapItem {
    uint32_t width, height;
    std::vector<Cell> cells;  // index x + y * width, row 0 at the bottom
    Cell at(uint32_t x, uint32_t y) const { return cells.at(x + y * width); }
};

// Decodes an item laid out as width, height, then two 32-bit words per cell, so a 5 by 3 map takes
// 8 + 15 * 8 = 128 bytes. The size check is an EXPECT because ASSERT cannot be used in a function
// that returns a value.
MapItem readMap(const Bytes& item) {
    MapItem m{u32At(item, 0), u32At(item, 4), {}};
    EXPECT_EQ(item.size(), 8 + std::size_t(m.width) * m.height * 8);
    // Stops before an incomplete cell, so an item of the wrong size gives fewer cells and no read
    // past the end.
    for (std::size_t at = 8; at + 8 <= item.size(); at += 8) m.cells.push_back({u32At(item, at), u32At(item, at + 4)});
    return m;
}

// Indentation, trailing spaces, comments and the blank line between grid rows must add no cells or
// rows, hence 5 by 3. The block character is three bytes in UTF-8 but counts as one cell.
TEST(MapGrid, LegendAndRowsGiveCellsBottomRowFirst) {
    const char* text =
        "legend\n"
        "  // outer walls\n"
        "  #  wall\n"
        "  .  floor\n"
        "  D  door   value1=5 flag2      // opens with key 5\n"
        "  ~  water  param=0x08000000\n"
        "  \xE2\x96\x88  stone  value2=1023 value3=127 flag1 flag5\n"
        "\n"
        "grid\n"
        "  #####\n"
        "  #.D~#\n"
        "\n"
        "  #\xE2\x96\x88..#   \n";
    AssetResult r = parseMapGrid(text, lookup, "level1");
    ASSERT_TRUE(r.ok()) << r.error.message;
    MapItem m = readMap(r.item);
    ASSERT_EQ(m.width, 5u);
    ASSERT_EQ(m.height, 3u);
    const Cell wall{0, 0}, floor{1, 0};
    for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(m.at(x, 2), wall) << "top row is stored last";
    EXPECT_EQ(m.at(1, 1), floor);
    // value1 fills the low bits and flag2 is bit 28.
    EXPECT_EQ(m.at(2, 1), (Cell{7, 5u | 1u << 28}));
    // The raw param 0x08000000 is the same bit as flag1.
    EXPECT_EQ(m.at(3, 1), (Cell{12, 1u << 27}));
    EXPECT_EQ(m.at(0, 0), wall);
    EXPECT_EQ(m.at(1, 0), (Cell{3, 1023u << 10 | 127u << 20 | 1u << 27 | 1u << 31}));
    EXPECT_EQ(m.at(2, 0), floor);
}

// value1 takes bits 0 to 9, value2 bits 10 to 19, value3 bits 20 to 26, and flag n is bit 26 + n,
// so flag5 is bit 31. Fields are merged into param, not written over it: 0x10 with value1=1 gives
// 0x11, where replacing the field would give 1.
TEST(MapGrid, CellParameterFieldsLandInTheirBits) {
    struct Case {
        const char* fields;
        uint32_t param;
    };
    const Case cases[] = {
        {"", 0},
        {"value1=1023", 0x3FF},
        {"value2=1", 1u << 10},
        {"value3=127", 0x7Fu << 20},
        {"flag1", 1u << 27},
        {"flag3", 1u << 29},
        {"flag5", 1u << 31},
        {"param=4294967295", 0xFFFFFFFFu},
        {"param=0x10 value1=1", 0x11},
        {"value1=0x3ff value2=0 flag4", 0x3FFu | 1u << 30},
    };
    for (const Case& c : cases) {
        std::string text = std::string("legend\nx floor ") + c.fields + "\ngrid\nx\n";
        AssetResult r = parseMapGrid(text, lookup, "m");
        ASSERT_TRUE(r.ok()) << c.fields << ": " << r.error.message;
        EXPECT_EQ(readMap(r.item).at(0, 0), (Cell{1, c.param})) << c.fields;
    }
}

// A carriage return taken for a cell would make the row two wide.
TEST(MapGrid, WindowsLineEndingsAndASingleCell) {
    AssetResult r = parseMapGrid("legend\r\n. floor\r\ngrid\r\n.\r\n", lookup, "m");
    ASSERT_TRUE(r.ok()) << r.error.message;
    MapItem m = readMap(r.item);
    EXPECT_EQ(m.width, 1u);
    EXPECT_EQ(m.height, 1u);
    EXPECT_EQ(r.item.size(), 16u);  // width, height and one 8-byte cell
}

TEST(MapGrid, ErrorsPointAtLineAndColumn) {
    struct Case {
        const char* what;
        std::string text;
        int line, column;
        const char* mentions;
    };
    const std::string legend = "legend\n# wall\n. floor\n";
    const Case cases[] = {
        {"symbol not in the legend", legend + "grid\n###\n#x#\n", 6, 2, "'x' is not in the legend"},
        {"short row", legend + "grid\n###\n  ##\n", 6, 5, "row has 2 cells, the first row (line 5) has 3"},
        {"long row", legend + "grid\n###\n####\n", 6, 4, "row has 4 cells"},
        {"unknown icon", "legend\n# wall\n. lava\n", 3, 3, "unknown icon 'lava'"},
        {"symbol defined twice", "legend\n# wall\n  # floor\n", 3, 3, "already defined on line 2"},
        {"value1 too large", "legend\n# wall value1=1024\n", 2, 8, "value1 1024 is outside 0..1023"},
        {"value3 too large", "legend\n# wall value3=128\n", 2, 8, "outside 0..127"},
        {"param beyond 32 bits", "legend\n# wall param=0x100000000\n", 2, 8, "outside"},
        {"value without number", "legend\n# wall value2=\n", 2, 8, "needs a number"},
        {"value with junk", "legend\n# wall value2=12a\n", 2, 8, "needs a number"},
        {"unknown field", "legend\n# wall  height=3\n", 2, 9, "unknown cell field 'height=3'"},
        {"flag twice", "legend\n# wall flag1 flag1\n", 2, 14, "flag1 is given twice"},
        {"no icon name", "legend\n  #\n", 2, 3, "has no icon name"},
        {"two-character symbol", "legend\n## wall\n", 2, 1, "one character"},
        {"grid before legend", "grid\n#\n", 1, 1, "'grid' before 'legend'"},
        {"text before legend", "  hello\n", 1, 3, "expected 'legend'"},
        {"legend twice", "legend\n# wall\nlegend\n", 3, 1, "a second 'legend'"},
        {"empty legend", "legend\ngrid\n#\n", 2, 1, "no cell symbols"},
        {"no grid", "legend\n# wall\n", 3, 1, "no 'grid'"},
        {"empty grid", "legend\n# wall\ngrid\n\n", 5, 1, "no rows"},
        {"empty text", "", 1, 1, "no 'legend'"},
        {"invalid UTF-8", legend + "grid\n#\xC3#\n", 5, 2, "invalid UTF-8"},
        {"overlong UTF-8", legend + "grid\n\xC0\xA3\n", 5, 1, "invalid UTF-8"},
    };
    for (const Case& c : cases) {
        AssetResult r = parseMapGrid(c.text, lookup, "level2");
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error.line, c.line) << c.what << ": " << r.error.message;
        EXPECT_EQ(r.error.column, c.column) << c.what << ": " << r.error.message;
        // rfind with position 0 can match only at the start, so this tests the prefix without
        // searching the whole message.
        EXPECT_EQ(r.error.message.rfind("level2: line " + std::to_string(c.line) + ", column ", 0), 0u)
            << c.what << ": " << r.error.message;
        EXPECT_NE(r.error.message.find(c.mentions), std::string::npos) << c.what << ": " << r.error.message;
    }
}

TEST(MapGrid, LineNumbersCountFromTheBlockStartInTheSource) {
    AssetResult r = parseMapGrid("legend\n# wall\ngrid\n#?\n", lookup, "m", 40);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.line, 43);
    EXPECT_EQ(r.error.column, 2);
}

TEST(MapGrid, MapFileBesideTheSource) {
    testing::TempDir dir("map");
    std::string text = "legend\n# wall\n. floor\ngrid\n##\n#.\n";
    dir.write("maps/start.txt", Bytes(text.begin(), text.end()));
    // The map path is resolved against the folder of game.kes. The test never creates game.kes
    // itself, so the import must not depend on reading it.
    AssetResult r = importMapFile(dir.path / "game.kes", "maps/start.txt", lookup);
    ASSERT_TRUE(r.ok()) << r.error.message;
    MapItem m = readMap(r.item);
    EXPECT_EQ(m.at(1, 0), (Cell{1, 0}));
    EXPECT_EQ(m.at(1, 1), (Cell{0, 0}));
    AssetResult missing = importMapFile(dir.path / "game.kes", "maps/none.txt", lookup);
    EXPECT_FALSE(missing.ok());
}

}  // namespace
}  // namespace kesto::assets
