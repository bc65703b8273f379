// The colour-match rule and the table the run-time carries as "LOADER" 54.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "colour_environment.h"
#include "container/packing.h"
#include "graphics/colour_match.h"
#include "graphics/colour_tables.h"
#include "host/memory.h"
#include "host/resources.h"

namespace kesto::gfx {
namespace {

// Compares three sources of the colour-match table: the rule computed here, a separate search for
// each cell, and the packed resource that start-up loads. The table has one cell for each colour
// of 6 bits per component and holds the nearest palette index. Later tests replace the resource
// with missing or damaged data and expect initColourTables to fail; their fixture then restores
// the shared tables.
const std::vector<uint8_t>& ruleTable() {
    // Built on the first call and kept, as several tests read the same 262,144 cells.
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(kColourMatchSize);
        buildColourMatchTable(t.data());
        return t;
    }();
    return table;
}

TEST(ColourMatchRule, WidensBySixBitsAndTheTopTwo) {
    // The value is shifted up by two bits and its own top two bits fill the gap: 16 gives 64 + 1 =
    // 65, 48 gives 192 + 3 = 195. This way 63 reaches the full 255 and not 252.
    EXPECT_EQ(widenComponent(0), 0);
    EXPECT_EQ(widenComponent(15), 60);
    EXPECT_EQ(widenComponent(16), 65);
    EXPECT_EQ(widenComponent(48), 195);
    EXPECT_EQ(widenComponent(63), 255);
}

TEST(ColourMatchRule, CellLayoutIsBlueGreenRed) {
    // The cell number is red + 64 * green + 4096 * blue.
    EXPECT_EQ(colourMatchCell(1, 0, 0), 1u);
    EXPECT_EQ(colourMatchCell(0, 1, 0), 64u);
    EXPECT_EQ(colourMatchCell(0, 0, 1), 4096u);
    EXPECT_EQ(colourMatchCell8(255, 255, 255), kColourMatchSize - 1);
    EXPECT_EQ(colourMatchCell8(7, 3, 3), 1u);  // components divided by 4
    // 4, 255 and 8 divided by 4 give 1, 63 and 2.
    EXPECT_EQ(colourMatchCell8(4, 255, 8), 1u + 63 * 64 + 2 * 4096);
}

struct CellCase {
    int r6, g6, b6;
    int index;
    const char* why;
};

TEST(ColourMatchRule, HandPickedCells) {
    // Distance is the sum of the three absolute differences. For 31,31,31, widened to 125, the
    // colour (108, 122, 131) is 17 + 3 + 6 = 26 away and grey 115 is 3 * 10 = 30, so the colour
    // wins. One step darker, at 121, that grey is only 18 away.
    const CellCase cases[] = {
        {0, 0, 0, 223, "black"},
        {63, 63, 63, 212, "white"},
        {63, 0, 0, 2, "pure red"},
        {0, 63, 0, 80, "pure green"},
        {0, 0, 63, 134, "pure blue"},
        // widened 109 lies 22 from both 131 (index 5) and 87 (index 6)
        {27, 0, 0, 5, "tie: lower index wins"},
        // widened 195 lies 20 from both 215 (index 3) and 175 (index 4)
        {48, 0, 0, 3, "tie: lower index wins"},
        // widened 125: 26 from (108, 122, 131) but 30 from grey 115
        {31, 31, 31, 161, "a colour shade nearer than any grey"},
        {30, 30, 30, 218, "grey 115 at distance 18"},
    };
    const std::vector<uint8_t>& t = ruleTable();
    for (const CellCase& c : cases)
        EXPECT_EQ(t[colourMatchCell(c.r6, c.g6, c.b6)], c.index) << c.why << " at " << c.r6 << "," << c.g6 << "," << c.b6;
}

// The table is computed a row at a time over all candidates; the simple
// search per colour must agree on every cell.
TEST(ColourMatchRule, TableAgreesWithOneSearchPerCell) {
    const std::vector<uint8_t>& t = ruleTable();
    int mismatches = 0;
    for (int b = 0; b < 64; ++b)
        for (int g = 0; g < 64; ++g)
            for (int r = 0; r < 64; ++r) {
                const uint8_t want = nearestPaletteIndex(widenComponent(r), widenComponent(g), widenComponent(b));
                // The counter moves only on a mismatch, and just the first five are printed, so a
                // wrong rule does not flood the output.
                if (t[colourMatchCell(r, g, b)] != want && ++mismatches <= 5)
                    ADD_FAILURE() << "cell " << r << "," << g << "," << b << ": " << int(t[colourMatchCell(r, g, b)])
                                  << " instead of " << int(want);
            }
    EXPECT_EQ(mismatches, 0);
}

// Markers and unused entries are never candidates, even for the marker colour.
TEST(ColourMatchRule, CellsHoldOnlyColoursInUse) {
    const std::vector<uint8_t>& t = ruleTable();
    // Indices 2 to 223 are the ones that may appear in a cell.
    EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](uint8_t i) { return i >= 2 && i <= 223; }));
    EXPECT_NE(t[colourMatchCell8(149, 34, 140)], 0);
    EXPECT_NE(t[colourMatchCell8(97, 30, 111)], 1);
}

TEST(LoaderResource, UnpacksToExactlyTheRuleTable) {
    const std::span<const uint8_t> res = host::findResource("LOADER", 54);
    // Must stop the test here: the header comparison and the offset of 6 below need at least that
    // many bytes.
    ASSERT_GT(res.size(), 6u);
    const uint8_t header[6] = {27, 'X', 'C', 'D', 0, 0};
    EXPECT_TRUE(std::equal(header, header + 6, res.begin()));
    // One spare byte: a stream that tried to write more would show it.
    std::vector<uint8_t> out(kColourMatchSize + 1, 0xEE);
    // The packed stream starts after the six header bytes. The full buffer size, spare byte
    // included, is offered so that an overlong stream is not simply cut off at the right length.
    const pack::XcdResult r = pack::unpackXcd(out.data(), out.size(), res.data() + 6, res.size() - 6);
    EXPECT_TRUE(r.endMarker);
    EXPECT_EQ(r.written, kColourMatchSize);
    EXPECT_EQ(r.consumed, res.size() - 6) << "input left after the end marker";
    EXPECT_EQ(out.back(), 0xEE);
    // Vectors of different length never compare equal, so the spare byte has to go first.
    out.pop_back();
    EXPECT_TRUE(out == ruleTable());
}

TEST(LoaderResource, StartUpTableMatchesTheRule) {
    const std::vector<uint8_t>& t = ruleTable();
    // Reads the table that the global environment loaded from the resource, so this covers the
    // start-up path and not just the unpacker.
    EXPECT_TRUE(std::equal(t.begin(), t.end(), gColourTables.colourMatch));
}

TEST(LoaderResource, TypeNameIgnoresCaseAndIdMustMatch) {
    EXPECT_FALSE(host::findResource("loader", 54).empty());
    EXPECT_TRUE(host::findResource("LOADER", 55).empty());
    EXPECT_TRUE(host::findResource("LOADERX", 54).empty());
}

// For tests that break the resource. TearDown also runs after a failed assertion, so the
// process-wide tables are rebuilt for whichever test comes next.
class BrokenLoaderResource : public ::testing::Test {
protected:
    void TearDown() override { test::restoreColourTables(); }
};

TEST_F(BrokenLoaderResource, MissingMeansStartUpFails) {
    // An empty override hides the built-in resource; it does not fall back to it.
    host::overrideResource("LOADER", 54, {});
    EXPECT_TRUE(host::findResource("LOADER", 54).empty());
    EXPECT_FALSE(initColourTables());
}

// A damaged resource must fail too rather than leave cells undefined.
TEST_F(BrokenLoaderResource, DamagedMeansStartUpFails) {
    const std::span<const uint8_t> real = host::findResource("LOADER", 54);
    // The span does not own its bytes, so they are copied before the resource is overridden.
    const std::vector<uint8_t> copy(real.begin(), real.end());
    std::vector<uint8_t> badMagic = copy;
    badMagic[1] = 'Y';
    // Half of the data keeps a correct header but ends early, so only the unpacking can notice the
    // damage.
    const std::vector<uint8_t> truncated(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(copy.size() / 2));
    const std::vector<uint8_t> headerOnly(copy.begin(), copy.begin() + 6);
    // Shorter than the header itself, so the size has to be checked before the header is read.
    const std::vector<uint8_t> shortHeader(copy.begin(), copy.begin() + 3);
    for (const std::vector<uint8_t>* bad : std::initializer_list<const std::vector<uint8_t>*>{
             &badMagic, &truncated, &headerOnly, &shortHeader}) {
        host::overrideResource("LOADER", 54, *bad);
        EXPECT_FALSE(initColourTables()) << "resource of " << bad->size() << " bytes";
    }
    host::overrideResource("LOADER", 54, copy);
    // The undamaged copy loads through the same override, which shows that the failures above came
    // from the damage and not from overriding.
    EXPECT_TRUE(initColourTables());
}

}  // namespace
}  // namespace kesto::gfx
