// RTF in and out of the rich text editor: what the reader makes of the
// documents editors write and of broken ones, and that whatever the writer
// writes reads back as the same runs.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/rich_text.h"

namespace kesto::platform {
namespace {

RichFormat bold() { return {.bold = true}; }

// Each listed run goes through append, so an expected document takes the same form that append
// gives to runs of equal or differing format.
RichText runs(std::initializer_list<RichRun> list) {
    RichText t;
    for (const RichRun& r : list) t.append(r.format, r.text);
    return t;
}

// The name becomes part of the generated test's name, so two cases must still differ once every
// other character than letters and digits has turned into an underscore.
struct ReadCase {
    const char* name;
    const char* rtf;
    RichText want;
};

class RtfRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RtfRead, GivesTheRuns) { EXPECT_EQ(readRtf(GetParam().rtf), GetParam().want) << GetParam().rtf; }

const ReadCase kReadCases[] = {
    {"plain", "{\\rtf1 hello}", runs({{{}, "hello"}})},
    {"bold group and toggle",
     "{\\rtf1 a{\\b b}c\\b d\\b0 e}",
     runs({{{}, "a"}, {bold(), "b"}, {{}, "c"}, {bold(), "d"}, {{}, "e"}})},
    {"italic underline and ulnone",
     "{\\rtf1\\i\\ul x\\ulnone y\\i0 z}",
     runs({{{.italic = true, .underline = true}, "x"}, {{.italic = true}, "y"}, {{}, "z"}})},
    {"colour table and cf, cf0 back to the editor's",
     "{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\cf2 blue\\cf1 red\\cf0 auto}",
     runs({{{.colour = 0xFF0000}, "blue"}, {{.colour = 0x0000FF}, "red"}, {{}, "auto"}})},
    {"a colour index beyond the table is the editor's", "{\\rtf1{\\colortbl ;\\red1\\green2\\blue3;}\\cf9 x}",
     runs({{{}, "x"}})},
    {"size and plain", "{\\rtf1\\fs40\\b big\\plain  small}",
     runs({{{.bold = true, .halfPoints = 40}, "big"}, {{}, " small"}})},
    {"paragraphs, line and tab", "{\\rtf1 one\\par two\\line three\\tab four\\\r\nfive}",
     runs({{{}, "one\ntwo\nthree\tfour\nfive"}})},
    {"escapes and hex bytes", "{\\rtf1 \\{\\}\\\\ caf\\'e9 \\'8\\'zz}", runs({{{}, "{}\\ caf\xE9 8zz"}})},
    {"file line breaks are no content", "{\\rtf1 ab\r\ncd}", runs({{{}, "abcd"}})},
    {"skipped destinations",
     "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\*\\generator Riched20;}{\\info{\\title T}}"
     "{\\stylesheet{\\s0 Normal;}}{\\pict\\wmetafile8 0102}text}",
     runs({{{}, "text"}})},
    {"unknown ignorable destination with nested groups", "{\\rtf1 a{\\*\\unknown{x}{y{z}}}b}", runs({{{}, "ab"}})},
    {"unicode keeps the code-page fallback", "{\\rtf1\\uc1 x\\u8364\\'80y\\uc2\\u1234 ??z}",
     runs({{{}, "x\x80y??z"}})},
    {"negative and huge parameters", "{\\rtf1\\fs-5 a\\fs99999999999999 b}",
     runs({{{}, "a"}, {{.halfPoints = 3276}, "b"}})},
    {"unbalanced braces", "}}{\\rtf1 {\\b x}}}}y{{{", runs({{bold(), "x"}, {{}, "y"}})},
    {"a lone backslash at the end", "{\\rtf1 x\\", runs({{{}, "x"}})},
    {"not RTF at all", "just words", runs({{{}, "just words"}})},
};

INSTANTIATE_TEST_SUITE_P(Cases, RtfRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, so "size and plain" becomes size_and_plain.
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(RtfRead, DeepNestingNeitherOverflowsNorLosesTheState) {
    std::string deep = "{\\rtf1\\b ";
    // A reader that called itself for each group could run out of stack at this depth. The x must
    // inherit bold through every level, and the y after the closing braces must still be bold, so
    // both end up in one run.
    for (int i = 0; i < 100000; ++i) deep += '{';
    deep += "x";
    for (int i = 0; i < 100000; ++i) deep += '}';
    deep += "y}";
    EXPECT_EQ(readRtf(deep), runs({{bold(), "xy"}}));
}

TEST(RtfWrite, ReadsBackAsTheSameRuns) {
    // The runs put awkward text at their edges: a space at the start, which RTF would take as the
    // end of a control word, a tab at the start, and line ends that close a run. Braces, the
    // backslash and a byte above 127 need escaping.
    const RichText doc = runs({{{}, "Plain {braces} \\ and caf\xE9\n"},
                               {bold(), "bold "},
                               {{.bold = true, .italic = true, .colour = 0x00FF00}, "green"},
                               {{.underline = true, .halfPoints = 36}, "\tbig"},
                               {{.colour = 0x0000FF}, " red\n"},
                               {{}, " back to plain\n\n"}});
    const std::string rtf = writeRtf(doc, 1252);
    // Searching backwards from position 0 can only match at the very start, so this is a test of
    // the prefix.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u) << rtf;
    EXPECT_EQ(readRtf(rtf), doc) << rtf;
}

TEST(RtfWrite, RandomDocumentsReadBack) {
    // The fixed seed gives the same 300 documents in each run, so a failure can be repeated. A
    // document may have no runs at all.
    std::mt19937 random(7);
    const std::string alphabet = "ab \\{}\n\t\x80\xFF\x01;'*";
    for (int round = 0; round < 300; ++round) {
        RichText doc;
        for (int r = int(random() % 6); r > 0; --r) {
            // Values in a braced list are computed from left to right, which keeps the order of
            // the draws fixed. Two times in three the colour is -1, and the size is 0, 12 or 24
            // half-points.
            RichFormat f{bool(random() % 2), bool(random() % 2), bool(random() % 2),
                         random() % 3 ? -1 : int32_t(random() % 0x1000000), int32_t(random() % 3) * 12};
            std::string text;
            for (int n = int(random() % 5) + 1; n > 0; --n) text += alphabet[random() % alphabet.size()];
            doc.append(f, text);
        }
        const std::string rtf = writeRtf(doc, 1252);
        ASSERT_EQ(readRtf(rtf), doc) << rtf;
    }
}

TEST(RichPlain, ParagraphsAreCarriageReturnLineFeed) {
    // Inside the runs a paragraph end is a single line feed. A pair, a lone carriage return and a
    // lone line feed each count as one end on the way in, and each becomes a pair on the way out.
    const RichText doc = richFromPlain("a\r\nb\rc\nd");
    EXPECT_EQ(doc, runs({{{}, "a\nb\nc\nd"}}));
    EXPECT_EQ(plainText(doc), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(plainText(readRtf("{\\rtf1 x{\\b y}\\par z}")), "xy\r\nz");
}

// start and end are byte offsets into the plain text, where a paragraph end takes two bytes, and
// end is not part of the stretch. Offsets 3 to 6 therefore cover "d" and the whole paragraph end.
struct TypingCase {
    const char* name;
    size_t start, end;
    const char* typed;
    RichText want;
};

class RichTyping : public ::testing::TestWithParam<TypingCase> {};

// "ab" plain, "cd" bold, then a paragraph end and "ef" italic: plain text
// "abcd\r\nef", where the paragraph end is bytes 4 and 5.
TEST_P(RichTyping, ReplacesThePlainStretchAndContinuesTheFormat) {
    RichText doc = runs({{{}, "ab"}, {bold(), "cd\n"}, {{.italic = true}, "ef"}});
    const TypingCase& c = GetParam();
    replacePlain(doc, c.start, c.end, c.typed);
    EXPECT_EQ(doc, c.want) << plainText(doc);
}

// New text continues the format of the character before it, as the X after "cd" turns bold. At the
// start of the text or of a paragraph it takes the format of what follows instead: at 6 the X is
// italic, not bold. Offsets past the 8 bytes are cut to the end, so 99 appends.
const TypingCase kTypingCases[] = {
    {"after a bold character", 4, 4, "X", runs({{{}, "ab"}, {bold(), "cdX\n"}, {{.italic = true}, "ef"}})},
    {"at the start", 0, 0, "X", runs({{{}, "Xab"}, {bold(), "cd\n"}, {{.italic = true}, "ef"}})},
    {"after the paragraph end", 6, 6, "X", runs({{{}, "ab"}, {bold(), "cd\n"}, {{.italic = true}, "Xef"}})},
    {"over the paragraph end", 3, 6, "", runs({{{}, "ab"}, {bold(), "c"}, {{.italic = true}, "ef"}})},
    {"a typed line end", 1, 1, "\r\n", runs({{{}, "a\nb"}, {bold(), "cd\n"}, {{.italic = true}, "ef"}})},
    {"the whole text", 0, 8, "new", runs({{{}, "new"}})},
    {"beyond the end", 99, 99, "!", runs({{{}, "ab"}, {bold(), "cd\n"}, {{.italic = true}, "ef!"}})},
};

INSTANTIATE_TEST_SUITE_P(Cases, RichTyping, ::testing::ValuesIn(kTypingCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
}  // namespace kesto::platform
