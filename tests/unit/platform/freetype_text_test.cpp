// The web player's text (FreeType and HarfBuzz over the TTF file itself)
// against the desktop's (Pango and cairo over fontconfig): the same fonts
// give the same extents and the same pixels, style by style.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "host/code_page.h"
#include "platform/fonts.h"
#include "platform/fonts/freetype_text.h"

namespace kesto::platform {
namespace {

// Draws the same text with two font layers and demands equal widths and equal pixels, with no
// tolerance. compare does the work for one case: it loads the TTF file, draws the line into one
// mask through the shared Fonts and into another through FreeTypeFace, and counts the pixels that
// differ. A table covers styles and character sets, and two sweeps cover sizes and angles. Both
// layers need the same Liberation files, one reading them from this directory and the other
// finding them through fontconfig. The last test hands the loader bytes that are no font or only
// part of one.
constexpr const char* kFontDir = "/usr/share/fonts/truetype/liberation2/";

std::unique_ptr<fonts::FreeTypeFace> faceFile(const std::string& name) {
    std::ifstream in(kFontDir + name, std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration. A file that does
    // not open gives an empty vector, for which load returns null, so callers must check the
    // result.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return fonts::FreeTypeFace::load(std::move(bytes));
}

struct Case {
    const char* file;   // the Liberation file fontconfig gives for the face
    const char* face;
    // Escapement is in tenths of a degree counterclockwise, so 900 runs upward. A width of 0 keeps
    // the natural width of the face.
    int32_t height, width, escapement, weight;
    bool italic, underline, strikeout;
    const char* text;   // in the code page of the character set
    // The two must name the same character set: charset goes to the Pango layer, while codePage
    // converts the text to UTF-8 for FreeType. Western rows leave both out.
    int32_t charset = 0, codePage = 1252;
};

// One word is underlined at five heights from 12 to 32, since the bar has to land on whole pixels
// at each. In the Central European row the literal is split before the d, because the hexadecimal
// escape would otherwise take it in as another digit.
const Case kCases[] = {
    {"LiberationSans-Regular.ttf", "Arial", 13, 0, 0, 400, false, false, false, "Stock font line two"},
    {"LiberationSans-Regular.ttf", "Arial", 16, 0, 0, 400, false, false, false, "AVAST Wa To yo fi ff 1234 ,.;"},
    {"LiberationSans-Regular.ttf", "Arial", 40, 0, 0, 400, false, false, false, "Kerning: AV To LT Py"},
    {"LiberationSans-Regular.ttf", "Arial", 9, 0, 0, 400, false, false, false, "small text, tiny glyphs"},
    {"LiberationSans-Bold.ttf", "Arial", 16, 0, 0, 700, false, false, false, "System font bold"},
    {"LiberationSans-Italic.ttf", "Arial", 20, 0, 0, 400, true, false, false, "Italic fjord"},
    {"LiberationSerif-BoldItalic.ttf", "Times New Roman", 24, 0, 0, 700, true, false, false, "Bold italic serif"},
    {"LiberationMono-Bold.ttf", "Courier New", 15, 0, 0, 700, false, false, false, "Bold fixed second"},
    {"LiberationMono-Regular.ttf", "Courier New", 18, 0, 0, 400, false, false, false, "mono {}[]|"},
    {"LiberationSans-Regular.ttf", "Arial", 20, 0, 0, 400, false, true, false, "Underline"},
    {"LiberationSans-Regular.ttf", "Arial", 16, 0, 0, 400, false, true, false, "Underline"},
    {"LiberationSans-Regular.ttf", "Arial", 12, 0, 0, 400, false, true, false, "Underline"},
    {"LiberationSans-Regular.ttf", "Arial", 24, 0, 0, 400, false, true, false, "Underline"},
    {"LiberationSans-Regular.ttf", "Arial", 32, 0, 0, 400, false, true, false, "Underline"},
    {"LiberationSerif-Regular.ttf", "Times New Roman", 20, 0, 0, 400, false, false, true, "Struck"},
    {"LiberationSans-Regular.ttf", "Arial", 31, 0, 0, 400, false, true, true, "Both bars"},
    {"LiberationSans-Regular.ttf", "Arial", 20, 0, 300, 400, false, false, false, "Turned"},
    {"LiberationSans-Regular.ttf", "Arial", 24, 0, 900, 400, false, true, false, "Upward"},
    {"LiberationSerif-Regular.ttf", "Times New Roman", 18, 0, 2700, 400, false, false, true, "Downward"},
    {"LiberationSans-Bold.ttf", "Arial", 22, 0, 1800, 700, false, false, false, "Upside down"},
    {"LiberationSans-Regular.ttf", "Arial", 30, 20, 0, 400, false, false, false, "Wide"},
    {"LiberationSans-Regular.ttf", "Arial", 30, 5, 0, 400, false, true, false, "Narrow"},
    {"LiberationSerif-Italic.ttf", "Times New Roman", 26, 18, 450, 400, true, false, false, "Wide and turned"},
    {"LiberationSans-Regular.ttf", "Arial", 18, 0, 0, 400, false, false, false, "\xc4pfel \xfc\xe9\xe8 \xdf \x80 \x93quoted\x94"},
    // Other character sets: Cyrillic beside kerned Latin, Greek, Central
    // European, Turkish, Hebrew (right to left).
    {"LiberationSans-Regular.ttf", "Arial", 20, 0, 0, 400, false, false, false, "AV \xcf\xf0\xe8\xe2\xe5\xf2, To \xc3\xd3\xc3 \xdf\xf0", 204, 1251},
    {"LiberationSerif-Bold.ttf", "Times New Roman", 22, 0, 0, 700, false, false, false, "\xc1\xe8\xfe Yo \xd6\xf5\xf2 (\xe1)", 161, 1253},
    {"LiberationSans-Italic.ttf", "Arial", 19, 0, 0, 400, true, false, false, "\x8a\xe8\xf8 \xb3\xf3" "d\x9f \xd8\xed", 238, 1250},
    {"LiberationMono-Regular.ttf", "Courier New", 17, 0, 0, 400, false, true, false, "\xd0\xfe\xdd\xfd\xf0 \xde", 162, 1254},
    {"LiberationSans-Regular.ttf", "Arial", 20, 0, 0, 400, false, false, false, "\xf9\xec\xe5\xed 12", 177, 1255},
    // Both directions in one line, in either paragraph direction.
    {"LiberationSans-Regular.ttf", "Arial", 21, 0, 0, 400, false, false, true, "AVe \xf9\xec\xe5\xed 123 To.", 177, 1255},
    {"LiberationSerif-Regular.ttf", "Times New Roman", 23, 0, 0, 400, false, true, true, "\xf9\xec\xe5\xed (AV) 12.5% \xe0\xe1!", 177, 1255},
    {"LiberationSans-Bold.ttf", "Arial", 20, 25, 450, 700, false, false, true, "\xf9\xec\xe5\xed, abc 7-8 ", 177, 1255},
};

struct Comparison {
    // ink counts the pixels Pango set, and differing those set by only one of the two layers.
    int32_t pangoWidth = 0, width = 0, ink = 0, differing = 0;
    std::string firstDifference;
};

// Draws the case with both layers around an origin in the middle of a mask
// with room for the line in any direction.
Comparison compare(const Case& c) {
    Comparison out;
    auto face = faceFile(c.file);
    if (!face) {
        out.firstDifference = std::string("no face ") + c.file;
        // Both widths are still 0 here and would compare equal, so -1 is what makes the callers'
        // check for 0 fail.
        out.differing = -1;
        return out;
    }
    FontRequest r;
    r.face = c.face, r.height = c.height, r.width = c.width, r.escapement = c.escapement, r.weight = c.weight;
    r.italic = c.italic, r.underline = c.underline, r.strikeout = c.strikeout;
    r.charset = c.charset;  // 0: code page 1252 whatever the locale

    Fonts& pango = sharedFonts();
    const FontHandle font = pango.create(r);
    const std::string text = c.text;
    out.pangoWidth = pango.extent(font, text.data(), int32_t(text.size())).width;

    // One byte of a code page takes at most four bytes in UTF-8; the extra one is for the
    // terminator.
    std::vector<char> utf8(text.size() * 4 + 1);
    host::codePageToUtf8(text.c_str(), c.codePage, utf8.data(), utf8.size());
    const fonts::LineStyle style = fonts::lineStyleOf(r, face->metrics(c.height));
    // Rounded once, after the horizontal scale is applied to the whole line, to compare with
    // Pango's whole-pixel width.
    out.width = int32_t(std::lround(face->advance(utf8.data(), style.em) * style.xScale));

    // Leaves more than twice the width plus height on each side of the origin, so a line turned to
    // any angle fits. A width of 100 and a height of 20 give a side of 488 and an origin at 244.
    const int32_t side = 4 * (out.pangoWidth + c.height) + 8;
    const Point origin{side / 2, side / 2};
    TextMask expected, actual;
    expected.reset(side, side), actual.reset(side, side);
    pango.draw(font, text.data(), int32_t(text.size()), origin, expected);
    pango.release(font);
    face->draw(utf8.data(), style, origin, actual);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            out.ink += expected.ink(x, y);
            // The increment runs only for differing pixels, and the comparison sees the count
            // before it, so the text describes the first one alone. Its position is relative to
            // the origin.
            if (expected.ink(x, y) != actual.ink(x, y) && out.differing++ == 0)
                out.firstDifference = " first at " + std::to_string(x - origin.x) + "," + std::to_string(y - origin.y) +
                                      (expected.ink(x, y) ? " (ink only from Pango)" : " (ink only from FreeType)");
        }
    return out;
}

class FreeTypeMatchesPango : public ::testing::TestWithParam<Case> {};

TEST_P(FreeTypeMatchesPango, SameExtentAndPixels) {
    const Comparison c = compare(GetParam());
    EXPECT_EQ(c.width, c.pangoWidth);
    // Two empty masks would agree as well, so the line must have left real ink.
    EXPECT_GT(c.ink, 20);
    EXPECT_EQ(c.differing, 0) << c.differing << " of " << c.ink << " pixels differ" << c.firstDifference;
}

// Every face at every small and middle size, and one face turned in steps
// round the circle at three widths: sizing, hinting and placement faults
// show at some sizes and angles only.
TEST(FreeTypeMatchesPango, EveryFaceAtEverySize) {
    static const std::pair<const char*, const char*> faces[] = {
        {"LiberationSans", "Arial"}, {"LiberationSerif", "Times New Roman"}, {"LiberationMono", "Courier New"}};
    // The order matters: bit 0 of the index means bold and bit 1 italic, and the weight and italic
    // values below are derived from those bits.
    static const char* const styles[] = {"Regular", "Bold", "Italic", "BoldItalic"};
    std::vector<std::string> files;
    for (const auto& [file, face] : faces)
        for (int s = 0; s < 4; ++s) {
            files.push_back(std::string(file) + "-" + styles[s] + ".ttf");
            // 43 heights for each of 12 files. Multiples of 5 are underlined and multiples of 7
            // struck out, so height 35 has both bars.
            for (int32_t height = 6; height <= 48; ++height) {
                // The case points into the string just added to files. It must not outlive this
                // pass, because a later push_back may move the strings.
                const Case c{files.back().c_str(), face, height, 0, 0, s & 1 ? 700 : 400, (s & 2) != 0,
                             height % 5 == 0, height % 7 == 0, "Hamburgefonstiv AVWAY 0123 fi."};
                const Comparison r = compare(c);
                EXPECT_EQ(r.width, r.pangoWidth) << files.back() << " height " << height;
                EXPECT_EQ(r.differing, 0) << files.back() << " height " << height << ": " << r.differing << " of "
                                          << r.ink << " pixels differ" << r.firstDifference;
            }
        }
}

TEST(FreeTypeMatchesPango, TurnedRoundTheCircle) {
    // 48 steps of 7.5 degrees, each at three widths. Every second step is underlined and every
    // third struck out, so both bars meet at every sixth, such as 450.
    for (int32_t escapement = 0; escapement < 3600; escapement += 75)
        for (const int32_t width : {0, 7, 15}) {
            const Case c{"LiberationSans-Regular.ttf", "Arial", 19, width, escapement, 400, false, escapement % 150 == 0,
                         escapement % 225 == 0, "Turn AV 42"};
            const Comparison r = compare(c);
            EXPECT_EQ(r.width, r.pangoWidth) << "escapement " << escapement << " width " << width;
            EXPECT_EQ(r.differing, 0) << "escapement " << escapement << " width " << width << ": " << r.differing
                                      << " of " << r.ink << " pixels differ" << r.firstDifference;
        }
}

// Runs the parameterised test once for each row of the table; without this line the rows would not
// be run.
INSTANTIATE_TEST_SUITE_P(Styles, FreeTypeMatchesPango, ::testing::ValuesIn(kCases));

TEST(FreeTypeFace, RejectsBytesThatAreNoFont) {
    EXPECT_FALSE(fonts::FreeTypeFace::load({}));
    // Long enough to hold a header, but filled with one repeated byte.
    EXPECT_FALSE(fonts::FreeTypeFace::load(std::vector<uint8_t>(300, 0x41)));
    std::vector<uint8_t> truncated;
    {
        std::ifstream in(std::string(kFontDir) + "LiberationSans-Regular.ttf", std::ios::binary);
        truncated.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // If the file were missing, the resize below would grow an empty vector with zeros instead of
    // cutting a font short.
    ASSERT_GT(truncated.size(), 2000u);
    truncated.resize(2000);
    // A cut file may open; it must then draw without reading past its end.
    if (auto face = fonts::FreeTypeFace::load(truncated)) {
        // What lands in the mask is left open; the draw only has to return.
        TextMask mask;
        mask.reset(64, 32);
        face->draw("abc", fonts::lineStyleOf(FontRequest{}, face->metrics(16)), Point{2, 2}, mask);
    }
}

}  // namespace
}  // namespace kesto::platform
