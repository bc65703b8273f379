// Code-page conversion, case mapping and locale-aware comparison of texts,
// with the current code page set through the host's locale state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/locale.h"
#include "values/code_page.h"
#include "values/text.h"
#include "values/text_locale.h"

namespace kesto::values {
namespace {

std::string str(const Text& t) { return std::string(t.chars(), static_cast<size_t>(t.length())); }
Text txt(const std::string& s) { return Text::fromChars(s.data(), static_cast<int32_t>(s.size())); }

// Converts with one spare unit at the end. The '#' placed there must survive, which shows that
// toWide returns the number of units and writes nothing after them.
std::u16string wideOf(const Text& t) {
    std::vector<char16_t> buffer(static_cast<size_t>(t.length()) + 1, u'#');
    int32_t n = t.toWide(buffer.data());
    EXPECT_EQ(buffer[static_cast<size_t>(n)], u'#') << "a terminator was written";
    return std::u16string(buffer.data(), static_cast<size_t>(n));
}

class TextConversion : public ::testing::Test {
protected:
    void SetUp() override { host::resetLocaleForTests(); }
    // Code page and locale are state of the whole process, so they are put back for the tests that
    // follow.
    void TearDown() override {
        host::resetLocaleForTests();
        textlocale::setUserLocale("en_US");
        textlocale::setSystemCodePage(1252);
    }
    static void useCodePage(int32_t cp) { host::setCodePage(cp); }
};

// Each row is converted in both directions. In 28591 the byte 0x80 is the control character of the
// same number, while in 1252 it is the euro sign.
TEST_F(TextConversion, BytesToWideInCommonCodePages) {
    const struct {
        int32_t codePage;
        std::string bytes;
        std::u16string wide;
    } cases[] = {
        {1252, "A\xE9\x80\x9F", u"A\u00E9\u20AC\u0178"},
        {1250, "\x8A\xE8\xF8", u"\u0160\u010D\u0159"},
        {1251, "\xC0\xFF\xA8", u"\u0410\u044F\u0401"},
        {1253, "\xC1\xF9", u"\u0391\u03C9"},
        {1254, "\xDD\xFD\xF0", u"\u0130\u0131\u011F"},
        {1257, "\xC0\xFE", u"\u0104\u017E"},
        {28591, "\x80\xFF", u"\u0080\u00FF"},
    };
    for (const auto& c : cases) {
        useCodePage(c.codePage);
        EXPECT_EQ(wideOf(txt(c.bytes)), c.wide) << c.codePage;
        EXPECT_EQ(str(Text::fromWide(c.wide.data(), static_cast<int32_t>(c.wide.size()))), c.bytes) << c.codePage;
    }
}

// Bytes a code page leaves undefined still convert (iconv refuses them), to
// distinct units that convert back to the same bytes.
TEST_F(TextConversion, UndefinedBytesSurviveARoundTrip) {
    for (int32_t cp : {1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 874}) {
        useCodePage(cp);
        std::string all;
        for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
        std::u16string wide = wideOf(txt(all));
        // One unit per byte is required; the round trip below can then succeed only if no two
        // bytes share a unit.
        ASSERT_EQ(wide.size(), all.size()) << cp;
        EXPECT_EQ(str(Text::fromWide(wide.data(), static_cast<int32_t>(wide.size()))), all) << cp;
    }
    useCodePage(1252);
    EXPECT_EQ(wideOf(txt("\x81\x8D\x8F\x90\x9D")), u"\u0081\u008D\u008F\u0090\u009D");
}

// The count is in UTF-16 units, but the result has one byte per character: the four units of the
// surrogate pair case give three bytes.
TEST_F(TextConversion, FromWideSubstitutesWhatTheCodePageLacks) {
    useCodePage(1252);
    const struct {
        std::u16string wide;
        std::string bytes;
    } cases[] = {
        {u"\u0100x", "?x"},                 // not in 1252
        {u"a\U0001F600b", "a?b"},           // a surrogate pair is one character
        {u"a\xD800" u"b", "a?b"},           // a lone surrogate
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},  // a count keeps zeros
        {u"\u20AC", "\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(str(Text::fromWide(c.wide.data(), static_cast<int32_t>(c.wide.size()))), c.bytes);
}

// A count of -1 reads up to the terminator, a positive one takes that many units, and a null
// pointer gives an empty text whatever the count. appendWide follows the same rules, and null adds
// nothing.
TEST_F(TextConversion, FromWideLengthRules) {
    const char16_t* s = u"hello";
    EXPECT_EQ(str(Text::fromWide(s, -1)), "hello");
    EXPECT_EQ(str(Text::fromWide(s, 2)), "he");
    EXPECT_TRUE(Text::fromWide(nullptr, 5).usesStaticEmpty());
    EXPECT_TRUE(Text::fromWide(s, 0).usesStaticEmpty());
    Text t = txt("ab");
    t.appendWide(u"c\u00E9", -1);
    t.appendWide(u"zz", 1);
    t.appendWide(nullptr, 3);
    EXPECT_EQ(str(t), "abc\xE9z");
}

// A text stores bytes only. The code page is consulted at each conversion, so the same byte 0xC0
// reads as three different letters here.
TEST_F(TextConversion, CodePageChangesReinterpretTheSameBytes) {
    Text t = txt("\xC0");
    useCodePage(1252);
    EXPECT_EQ(wideOf(t), u"\u00C0");
    useCodePage(1251);
    EXPECT_EQ(wideOf(t), u"\u0410");
    textlocale::setSystemCodePage(1253);
    useCodePage(0);  // the system code page
    EXPECT_EQ(wideOf(t), u"\u0390");
}

// A code page that is not single-byte, or unknown: nothing converts, case
// mapping leaves the text alone, comparison counts as failed (true).
TEST_F(TextConversion, UnsupportedCodePages) {
    for (int32_t cp : {932, 65001, 12345}) {
        useCodePage(cp);
        EXPECT_EQ(codepage::currentTable(), nullptr) << cp;
        Text t = txt("abc");
        char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
        EXPECT_EQ(t.toWide(buffer), 0) << cp;
        EXPECT_EQ(Text::fromWide(u"abc", 3).length(), 0) << cp;
        t.toUpper();
        EXPECT_EQ(str(t), "abc") << cp;
        // A working comparison would return false for this pair, so true can only come from the
        // failure rule.
        EXPECT_TRUE(txt("b").isLessOrEqual(txt("a"))) << cp;
    }
}

// The partner of a letter is not at a fixed distance: in 1252 0xE9 maps to 0xC9, but 0xFF maps to
// 0x9F. A letter whose partner is absent from the code page keeps its byte, so the length never
// changes.
TEST_F(TextConversion, CaseMapping) {
    const struct {
        int32_t codePage;
        std::string text;
        std::string upper;
        std::string lower;
    } cases[] = {
        {1252, "aZ\xE9\xC9\xFF\x9F", "AZ\xC9\xC9\x9F\x9F", "az\xE9\xE9\xFF\xFF"},
        {1252, "\xDF\xB5\xAA", "\xDF\xB5\xAA", "\xDF\xB5\xAA"},  // sharp s, micro: no 1252 counterpart
        {1252, "1+[]@", "1+[]@", "1+[]@"},
        {1251, "\xE0\xC0\xB8", "\xC0\xC0\xA8", "\xE0\xE0\xB8"},
        {1250, "\xE8\x9A", "\xC8\x8A", "\xE8\x9A"},
        {1254, "i\xFD", "I" "I", "i\xFD"},     // dotless i upper-cases to I
        {1254, "I\xDD", "I\xDD", "ii"},        // dotted capital I lower-cases to i
        {1253, "\xE1\xF2", "\xC1\xD3", "\xE1\xF2"},  // final sigma upper-cases to sigma
    };
    for (const auto& c : cases) {
        useCodePage(c.codePage);
        Text up = txt(c.text), low = txt(c.text);
        up.toUpper();
        low.toLower();
        EXPECT_EQ(str(up), c.upper) << c.codePage << " " << c.text;
        EXPECT_EQ(str(low), c.lower) << c.codePage << " " << c.text;
    }
}

TEST_F(TextConversion, CaseMappingStopsAtTheFirstZero) {
    Text t = txt(std::string("ab\0cd", 5));
    // The bytes after the zero stay in the text but keep their case.
    t.toUpper();
    EXPECT_EQ(str(t), std::string("AB\0cd", 5));
}

// The order is linguistic and not by byte value: "apple" comes before "Banana" although 'B' is the
// smaller byte, 0xE9 sorts before "f", and a small letter precedes its capital. Digits are
// compared one by one, so "10" comes before "9".
TEST_F(TextConversion, LocaleAwareLessOrEqual) {
    textlocale::setUserLocale("en_US");
    useCodePage(1252);
    const struct {
        const char* a;
        const char* b;
        bool lessOrEqual;
    } cases[] = {
        {"a", "b", true},      {"b", "a", false},     {"a", "a", true},          {"", "a", true},
        {"a", "", false},      {"ab", "abc", true},   {"abc", "ab", false},      {"apple", "Banana", true},
        {"Banana", "apple", false}, {"\xE9", "f", true}, {"f", "\xE9", false},  {"a", "A", true},
        {"A", "a", false},     {"10", "9", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(txt(c.a).isLessOrEqual(txt(c.b)), c.lessOrEqual) << '"' << c.a << "\" <= \"" << c.b << '"';
}

TEST_F(TextConversion, ComparisonFollowsTheUserLocale) {
    // 1250 is needed for the last check, where byte 0x9A has to be the s with caron.
    useCodePage(1250);
    textlocale::setUserLocale("en_US");
    EXPECT_TRUE(txt("ch").isLessOrEqual(txt("h")));
    textlocale::setUserLocale("cs_CZ");  // "ch" sorts after "h" in Czech
    EXPECT_FALSE(txt("ch").isLessOrEqual(txt("h")));
    EXPECT_TRUE(txt("ch").isLessOrEqual(txt("i")));
    EXPECT_TRUE(txt("\x9A").isLessOrEqual(txt("t")));  // s with caron before t
}

TEST_F(TextConversion, LongTextsCompareBeyondTheInlineBuffer) {
    std::string a(1000, 'a'), b(1000, 'a');
    // Only the last character differs. A comparison that cut the texts short would find them equal
    // and make the second check below return true.
    b[999] = 'b';
    EXPECT_TRUE(txt(a).isLessOrEqual(txt(b)));
    EXPECT_FALSE(txt(b).isLessOrEqual(txt(a)));
}

}  // namespace
}  // namespace kesto::values
