// The font cache: what the platform is asked for, sharing, the stock
// entries, and the rotating reuse of unused slots.
#include <gtest/gtest.h>

#include <map>

#include "graphics/font_cache.h"
#include "host/locale.h"

namespace kesto::gfx {
namespace {

// Hands out numbered fonts and records what was asked and released.
class RecordingFonts final : public platform::Fonts {
public:
    // Requests in the order they were made and never removed, so its size tells whether the cache
    // asked for a new font or reused one.
    std::vector<platform::FontRequest> made;
    std::vector<uint32_t> released;
    // Fonts created and not yet released, by handle value; describe answers from it.
    std::map<uint32_t, platform::FontRequest> live;

    platform::FontHandle create(const platform::FontRequest& r) override {
        made.push_back(r);
        // The size is taken after the push, so the first font gets 101. Created handles thus stay
        // well apart from the small stock values.
        const uint32_t h = 100 + uint32_t(made.size());
        live[h] = r;
        return platform::FontHandle{h};
    }
    // Adding 1 keeps a stock handle from having the value 0.
    platform::FontHandle stock(platform::StockFont which) override { return platform::FontHandle{1 + uint32_t(which)}; }
    // Each call is recorded, even a second one for the same handle, so a double release shows up
    // in the list.
    void release(platform::FontHandle f) override {
        released.push_back(f.value);
        live.erase(f.value);
    }
    platform::FontRequest describe(platform::FontHandle f) const override {
        auto it = live.find(f.value);
        return it == live.end() ? platform::FontRequest{} : it->second;
    }
    // A fixed 7 pixels per character, whatever the font, keeps results independent of installed
    // fonts.
    platform::Size extent(platform::FontHandle, const char*, int32_t n) override { return {n * 7, 16}; }
    void draw(platform::FontHandle, const char*, int32_t, platform::Point, platform::TextMask&) override {}
};

class FontCacheTest : public ::testing::Test {
protected:
    RecordingFonts fonts;
    FontCache cache;
    void SetUp() override { cache.useFonts(&fonts); }
    // Detaches the cache while the recording fonts still exist.
    void TearDown() override { cache.useFonts(nullptr); }

    static FontAttributes sized(int32_t height) {
        FontAttributes a;
        a.height = height;
        return a;
    }
};

TEST_F(FontCacheTest, BoldArialOfDefaultHeightIsSixteenHighAndSevenWide) {
    FontAttributes a;
    a.bold = true;
    // A width factor other than 0 keeps this request away from the stock fonts, which height 0
    // would otherwise select.
    a.widthFactor = 1;
    ASSERT_TRUE(cache.fontFor(a));
    ASSERT_EQ(fonts.made.size(), 1u);
    EXPECT_EQ(fonts.made[0].face, "Arial");
    EXPECT_EQ(fonts.made[0].height, 16);
    // 0.4 x 1.06 x 16 = 6.784, less 0.1 is 6.684, which rounds to 7.
    EXPECT_EQ(fonts.made[0].width, 7);  // round(0.4 x 1.06 x 16 - 0.1)
    EXPECT_EQ(fonts.made[0].weight, 700);
    // Slots 0 to 3 belong to the stock fonts, so the first created font lands in slot 4. It stores
    // the 0 that was asked for, not the 16 sent to the platform, since lookups compare the
    // requested attributes.
    EXPECT_EQ(cache.entry(4).attributes.height, 0);  // the requested height is kept
}

// Works on the two static steps alone, so no font is created. Widths are the face's unit times
// factor and height, less 0.1, rounded: 0.37 x 2 x 32 - 0.1 = 23.58 gives 24. A factor of 0 gives
// width 0, leaving the choice to the platform. Escapements are tenths of a degree brought into 0
// to 3599: 7 pi is 12600, less three full turns of 3600 is 1800.
TEST_F(FontCacheTest, FacesWidthsAndEscapementsFollowTheAttributes) {
    struct Case {
        bool serif, fixed, bold, italic;
        double widthFactor, angle;
        const char* face;
        int32_t width, escapement;
    } cases[] = {
        {false, false, false, false, 1, 0, "Arial", 13, 0},                        // 0.4 x 32 - 0.1
        {true, false, false, false, 2, 0, "Times New Roman", 24, 0},               // 0.37 x 64
        {false, true, false, true, 1, 0, "Courier New", 17, 0},                    // 0.58 x 0.9 x 32
        {false, true, true, false, -1, 0, "Courier New", 17, 0},                   // |factor|, bold 0.9
        {true, true, false, false, 1, 0, "Impact", 19, 0},                         // the user font
        {false, false, false, false, 0, 3.14159265358979 / 2, "Arial", 0, 900},    // default width
        {false, false, false, false, 0, -3.14159265358979 / 2, "Arial", 0, 2700},  // mod 3600
        {false, false, false, false, 0, 7 * 3.14159265358979, "Arial", 0, 1800},
    };
    for (const Case& c : cases) {
        FontAttributes a = sized(32);
        a.serif = c.serif, a.fixedPitch = c.fixed, a.bold = c.bold, a.italic = c.italic;
        a.widthFactor = c.widthFactor, a.angle = c.angle;
        double u = 0;
        // faceFor also sets u, the width unit of the chosen face, which requestFor needs; the
        // calls must stay in this order.
        const char* face = FontCache::faceFor(a, cache.userFontName(), u);
        const platform::FontRequest r = FontCache::requestFor(a, face, u, 1);
        EXPECT_EQ(r.face, c.face) << c.face;
        EXPECT_EQ(r.width, c.width) << c.face << " " << c.widthFactor;
        EXPECT_EQ(r.escapement, c.escapement) << c.angle;
    }
}

TEST_F(FontCacheTest, IdenticalAttributesShareOneFontUntilItsSlotIsReused) {
    const platform::FontHandle a = cache.fontFor(sized(20));
    const platform::FontHandle b = cache.fontFor(sized(20));
    EXPECT_EQ(a, b);
    EXPECT_EQ(fonts.made.size(), 1u);
    // One slot counts both users, so each fontFor needs its own release.
    EXPECT_EQ(cache.entry(4).useCount, 2);
    cache.release(a);
    cache.release(b);
    EXPECT_EQ(cache.entry(4).useCount, 0);
    EXPECT_TRUE(fonts.released.empty());  // kept while its slot is not needed
    // The slot still holds the font at use count 0, so the same handle comes back without another
    // create.
    EXPECT_EQ(cache.fontFor(sized(20)), a);  // and found again
    cache.release(a);
}

TEST_F(FontCacheTest, HeightZeroWithoutFactorsTakesTheStockFonts) {
    FontAttributes bold;
    bold.bold = true;
    FontAttributes fixed;
    fixed.fixedPitch = true;
    // Expected values follow the fake's numbering, 1 plus the stock font's index.
    EXPECT_EQ(cache.fontFor(FontAttributes{}).value, 1u + uint32_t(platform::StockFont::AnsiVariable));
    EXPECT_EQ(cache.fontFor(fixed).value, 1u + uint32_t(platform::StockFont::AnsiFixed));
    EXPECT_EQ(cache.fontFor(bold).value, 1u + uint32_t(platform::StockFont::System));
    bold.fixedPitch = true;
    EXPECT_EQ(cache.fontFor(bold).value, 1u + uint32_t(platform::StockFont::SystemFixed));
    // All four combinations of bold and fixed pitch were served without a create request.
    EXPECT_TRUE(fonts.made.empty());
}

TEST_F(FontCacheTest, SlotsAreReusedInRotationOnlyWhenUnused) {
    // Slots 4..63 filled; slot 4 stays in use, the others are released.
    std::vector<platform::FontHandle> held;
    // Heights 10 to 69 all differ, so no two requests share and the 60 fonts fill slots 4 to 63
    // exactly.
    for (int32_t i = 0; i < 60; ++i) held.push_back(cache.fontFor(sized(10 + i)));
    for (int32_t i = 1; i < 60; ++i) cache.release(held[size_t(i)]);
    // The rotation has passed slot 63 and wrapped to 4, the first slot after the stock entries.
    EXPECT_EQ(cache.rotation(), 4);
    const platform::FontHandle next = cache.fontFor(sized(200));
    EXPECT_EQ(cache.entry(5).font, next);  // slot 4 is in use: skipped
    ASSERT_EQ(fonts.released.size(), 1u);
    EXPECT_EQ(fonts.released[0], held[1].value);  // the font slot 5 held is deleted
    // The search goes on after the slot just taken, not from the start.
    EXPECT_EQ(cache.rotation(), 6);
}

TEST_F(FontCacheTest, AFontThatFindsNoFreeSlotIsDeletedWhenReleased) {
    // None of these are released, so every slot from 4 to 63 stays in use and cannot be taken
    // over.
    for (int32_t i = 0; i < 60; ++i) cache.fontFor(sized(10 + i));
    const platform::FontHandle extra = cache.fontFor(sized(500));
    ASSERT_TRUE(extra);
    // The extra font is handed out without a slot and pushes out no font that is in use.
    EXPECT_TRUE(fonts.released.empty());
    // With no slot to keep it for later, the release deletes it at once, unlike a cached font.
    cache.release(extra);
    ASSERT_EQ(fonts.released.size(), 1u);
    EXPECT_EQ(fonts.released[0], extra.value);
}

TEST_F(FontCacheTest, TheCharacterSetIsPartOfTheMatch) {
    host::LocaleState& l = host::localeState();
    // The locale state is shared by the whole program, so it is copied here and put back at the
    // end. The checks in between are non-fatal, so a failed one does not skip the restore.
    const host::LocaleState saved = l;
    l.systemCharset = 0;
    l.charset = 0;
    const platform::FontHandle a = cache.fontFor(sized(20));
    EXPECT_EQ(fonts.made.back().charset, 1);  // the system's own set is the default set
    l.charset = 204;
    // Same attributes as before; only the character set differs, and that alone must lead to a new
    // font.
    const platform::FontHandle b = cache.fontFor(sized(20));
    EXPECT_NE(a, b);
    EXPECT_EQ(fonts.made.back().charset, 204);
    EXPECT_NE(cache.fontFor(FontAttributes{}).value, 1u);  // no stock font for another set
    l = saved;
}

TEST_F(FontCacheTest, SerifFixedFontsMatchOnlyTheSameUserFontName) {
    FontAttributes a = sized(20);
    // Serif together with fixed pitch selects the user font, so the face depends on the cache's
    // current name and not on the attributes.
    a.serif = a.fixedPitch = true;
    const platform::FontHandle impact = cache.fontFor(a);
    cache.setUserFontName(values::Text::fromChars("Liberation Mono", 15));
    // The attributes are unchanged since the first call, so without the name in the match the
    // cache would return the font made under the old name.
    const platform::FontHandle mono = cache.fontFor(a);
    EXPECT_NE(impact, mono);
    EXPECT_EQ(fonts.made.back().face, "Liberation Mono");
}

}  // namespace
}  // namespace kesto::gfx
