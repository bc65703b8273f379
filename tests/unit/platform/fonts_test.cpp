// The font layer: faces resolve to the metric-compatible Liberation fonts,
// cells are sized like the Windows font mapper sizes them, and text is drawn
// one-bit with the styles, width and direction asked for.
#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <string>

#include "platform/fonts.h"
#include "platform/fonts/pango_fonts.h"

namespace kesto::platform {
namespace {

struct Ink {
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1, count = 0;
};

Ink inkOf(const TextMask& m) {
    Ink ink;
    for (int32_t y = 0; y < m.height; ++y)
        for (int32_t x = 0; x < m.width; ++x)
            if (m.ink(x, y)) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    return ink;
}

FontRequest request(const char* face, int32_t height) {
    FontRequest r;
    r.face = face;
    r.height = height;
    return r;
}

Ink drawn(const FontRequest& r, const std::string& text, Point origin, int32_t w = 400, int32_t h = 200) {
    Fonts& f = sharedFonts();
    const FontHandle font = f.create(r);
    TextMask mask;
    mask.reset(w, h);
    f.draw(font, text.data(), int32_t(text.size()), origin, mask);
    f.release(font);
    return inkOf(mask);
}

std::string resolvedFamily(FontHandle font) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFont* loaded = pango_font_map_load_font(map, context, fonts::pangoDescription(font));
    PangoFontDescription* d = pango_font_describe(loaded);
    std::string family = pango_font_description_get_family(d);
    pango_font_description_free(d);
    g_object_unref(loaded);
    g_object_unref(context);
    return family;
}

TEST(Fonts, WindowsFacesResolveToLiberation) {
    const std::pair<const char*, const char*> faces[] = {
        {"Arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"}};
    for (const auto& [face, family] : faces) {
        const FontHandle font = sharedFonts().create(request(face, 16));
        EXPECT_EQ(resolvedFamily(font), family) << face;
        sharedFonts().release(font);
    }
    EXPECT_EQ(resolvedFamily(sharedFonts().stock(StockFont::System)), "Liberation Sans");
}

TEST(Fonts, TextStaysInsideItsCellBelowTheOrigin) {
    const Ink ink = drawn(request("Arial", 32), "Hxgj", {10, 20});
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.top, 20);
    EXPECT_LT(ink.bottom, 20 + 32);
    EXPECT_GE(ink.left, 10);
    const Size e = sharedFonts().extent(sharedFonts().stock(StockFont::AnsiVariable), "Hxgj", 4);
    EXPECT_EQ(e.height, 13);
    EXPECT_GT(e.width, 20);
}

TEST(Fonts, UnderlineAndStrikeoutAddBars) {
    FontRequest plain = request("Arial", 32);
    FontRequest under = plain, struck = plain;
    under.underline = true;
    struck.strikeout = true;
    const Ink p = drawn(plain, "ooo", {0, 0}), u = drawn(under, "ooo", {0, 0}), s = drawn(struck, "ooo", {0, 0});
    EXPECT_GT(u.bottom, p.bottom);  // below the letters
    EXPECT_GT(s.count, p.count);
    EXPECT_EQ(s.bottom, p.bottom);  // through them
}

TEST(Fonts, AverageWidthStretchesTheLine) {
    FontRequest normal = request("Arial", 32), wide = normal;
    const Size natural = sharedFonts().extent(sharedFonts().create(normal), "Wide text", 9);
    wide.width = 26;  // about twice the face's own average width at this height
    const FontHandle font = sharedFonts().create(wide);
    const Size stretched = sharedFonts().extent(font, "Wide text", 9);
    sharedFonts().release(font);
    EXPECT_NEAR(double(stretched.width) / natural.width, 2.0, 0.25);
    const Ink a = drawn(normal, "Wide text", {0, 0}), b = drawn(wide, "Wide text", {0, 0});
    EXPECT_NEAR(double(b.right - b.left) / (a.right - a.left), 2.0, 0.25);
}

TEST(Fonts, EscapementTurnsCounterClockwise) {
    FontRequest up = request("Arial", 24);
    up.escapement = 900;
    const Ink ink = drawn(up, "Upward line", {50, 190});
    ASSERT_GT(ink.count, 0);
    EXPECT_LT(ink.top, 120);  // runs up from the origin
    EXPECT_LE(ink.bottom, 190);
    EXPECT_GE(ink.left, 50);  // the cell's top is on the left
    EXPECT_LT(ink.right - ink.left, 30);
}

TEST(Fonts, BytesAreCharactersOfTheFontsCharacterSet) {
    // 0xC4 is A with diaeresis in Windows-1252 and the Cyrillic capital DE in
    // Windows-1251 (charset 204): the two draw differently, and both draw.
    FontRequest western = request("Arial", 32), cyrillic = western;
    western.charset = 0;
    cyrillic.charset = 204;
    const Ink a = drawn(western, "\xC4", {0, 0}), d = drawn(cyrillic, "\xC4", {0, 0});
    ASSERT_GT(a.count, 0);
    ASSERT_GT(d.count, 0);
    EXPECT_NE(a.count, d.count);
    EXPECT_LT(a.top, drawn(western, "A", {0, 0}).top);  // the diaeresis stands above the A
}

TEST(Fonts, OneBitOutputAndClipping) {
    // Pixels outside the mask are dropped, not wrapped into other rows.
    const Ink ink = drawn(request("Arial", 40), "MMMMMMMMMMMMMMMM", {-20, -10}, 64, 16);
    EXPECT_GT(ink.count, 0);
    EXPECT_LT(ink.right, 64);
    EXPECT_LT(ink.bottom, 16);
}

}  // namespace
}  // namespace kesto::platform
