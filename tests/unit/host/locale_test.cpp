// Language table, row selection, the system code page and the set-language
// and set-code-page commands.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/code_page.h"
#include "host/locale.h"

namespace {

using namespace kesto::host;

// Checks the language table and the shared locale state that selection, the system code page and
// the two set commands change. A row is addressed by its index, while callers of the language
// commands pass a language id, so the tests keep the two apart: id 5 is row 1, id 9 is row 5.
// Selecting a row copies its values into the state, but the system code page can also rewrite the
// English row itself. The fixture therefore resets the locale before and after each of its tests.
class LocaleTest : public ::testing::Test {
protected:
    void SetUp() override { resetLocaleForTests(); }
    void TearDown() override { resetLocaleForTests(); }
};

// Turns the table's code page bytes into UTF-8 so they can be compared with this file's literals.
// A conversion that reports failure fails the calling test, although the text is still returned.
std::string utf8(const char* text, int32_t codePage) {
    char out[512];
    EXPECT_TRUE(codePageToUtf8(text, codePage, out, sizeof out));
    return out;
}

TEST_F(LocaleTest, TableRowsHoldTheirIdsCodePagesAndCharsets) {
    struct Row {
        int32_t id, codePage, charset;
    };
    // The position in this list is the row index used throughout these tests. The ids have gaps,
    // so an id can't serve as an index: id 9 stands at index 5.
    const Row expected[kLanguageCount] = {
        {2, 1251, 204},  {5, 1250, 238},  {6, 1252, 0},    {7, 1252, 0},    {8, 1253, 161},  {9, 1252, 0},
        {10, 1252, 0},   {11, 1257, 186}, {12, 1252, 0},   {14, 1250, 238}, {15, 1257, 186}, {16, 1252, 0},
        {19, 1252, 0},   {20, 1257, 186}, {21, 1250, 238}, {22, 1252, 0},   {24, 1251, 204}, {25, 1251, 204},
        {26, 1250, 238}, {27, 1250, 238}, {28, 1253, 161}, {29, 1257, 186}, {31, 1254, 162},
    };
    for (int32_t i = 0; i < kLanguageCount; ++i) {
        SCOPED_TRACE(i);
        const LanguageRow& r = languageTable()[i];
        EXPECT_EQ(r.languageId, expected[i].id);
        EXPECT_EQ(r.codePage, expected[i].codePage);
        EXPECT_EQ(r.charset, expected[i].charset);
        EXPECT_EQ(r.textBlock, nullptr);
    }
}

TEST_F(LocaleTest, TextsDecodeFromEachRowsCodePage) {
    struct Texts {
        const char* cancel;
        const char* allFiles;
        const char* caption;
        const char* text;
    };
    const Texts english{"Cancel", "All files", "Insufficient Memory",
                        "Sorry, this program will be terminated due to the insufficient memory!"};
    const Texts czech{"Storno", "Všechny soubory", "Nedostatek paměti",
                      "Lituji, program bude ukončen z důvodu nedostatku paměti!"};
    const Texts german{"Abbrechen", "Alle Dateien", "Speicherplatzmangel",
                       "Ich bedauere, das Programm wird wegen Speicherplatzmangel beendet!"};
    const Texts polish{"Anuluj", "Wszystkie pliki", "Brak pamięci",
                       "Żałuję, program będzie zakończeny z powodu braku pamięci!"};
    const Texts slovak{"Storno", "Všetky súbory", "Nedostatok pamäti",
                       "Ľutujem, program bude ukončený z dôvodu nedostatku pamäti!"};
    for (int32_t i = 0; i < kLanguageCount; ++i) {
        SCOPED_TRACE(i);
        // Only rows 1, 3, 14 and 19 carry their own texts; the others show English. Decoding goes
        // by textCodePage, because codePage of the English row can be overridden while its stored
        // bytes stay the same.
        const Texts& want = i == 1 ? czech : i == 3 ? german : i == 14 ? polish : i == 19 ? slovak : english;
        const LanguageRow& r = languageTable()[i];
        EXPECT_EQ(r.textCodePage, r.codePage);
        EXPECT_EQ(utf8(r.cancelLabel, r.textCodePage), want.cancel);
        EXPECT_EQ(utf8(r.allFilesLabel, r.textCodePage), want.allFiles);
        EXPECT_EQ(utf8(r.memoryCaption, r.textCodePage), want.caption);
        EXPECT_EQ(utf8(r.memoryText, r.textCodePage), want.text);
    }
}

TEST_F(LocaleTest, SelectingARowSetsSeparatorAndFallback) {
    struct Case {
        int32_t row;
        char separator;
        int32_t fallback;
    };
    // Rows 1 and 19 fall back to each other and row 14 falls back to 1; the other rows tried fall
    // back to 5. Only row 5 uses a decimal point here.
    const Case cases[] = {{1, ',', 19}, {5, '.', 5}, {14, ',', 1}, {19, ',', 1}, {3, ',', 5}, {0, ',', 5}, {22, ',', 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        selectLanguageRow(c.row);
        const LocaleState& s = localeState();
        EXPECT_EQ(s.currentRow, c.row);
        EXPECT_EQ(s.languageId, languageTable()[c.row].languageId);
        EXPECT_EQ(s.codePage, languageTable()[c.row].codePage);
        EXPECT_EQ(s.charset, languageTable()[c.row].charset);
        EXPECT_EQ(s.decimalSeparator, c.separator);
        EXPECT_EQ(decimalSeparator(), c.separator);
        EXPECT_EQ(s.fallbackRow, c.fallback);
    }
}

TEST_F(LocaleTest, SystemCodePageSetsCharsetAndOverridesEnglishOnlyForFourPages) {
    struct Case {
        int32_t codePage;
        int32_t systemCharset;
        bool overrides;
    };
    // Pages 1251 and 1257 have a charset of their own and still don't override the English row, so
    // a known charset alone isn't the condition. Pages without a mapping, such as 932, get charset
    // 1.
    const Case cases[] = {{1250, 238, true},  {1251, 204, false}, {1252, 0, false}, {1253, 161, true},
                          {1254, 162, true},  {1255, 1, false},   {1256, 178, true}, {1257, 186, false},
                          {932, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        // An override stays in the table, so without this reset the 1250 case would leak into the
        // 1251 case, which expects 1252 in the English row.
        resetLocaleForTests();
        applySystemCodePage(c.codePage);
        EXPECT_EQ(localeState().systemCharset, c.systemCharset);
        const LanguageRow& english = languageTable()[kEnglishRow];
        EXPECT_EQ(english.codePage, c.overrides ? c.codePage : 1252);
        EXPECT_EQ(english.charset, c.overrides ? c.systemCharset : 0);
        EXPECT_EQ(languageTable()[2].codePage, 1252);  // other English-text rows keep theirs
    }
}

TEST_F(LocaleTest, StartupLanguageValueChoosesTheRow) {
    struct Case {
        int32_t value;
        int32_t row;
    };
    // The value is matched whole, not by its low bits: 0x405 contains 5 but selects English, not
    // row 1. Ids that aren't in the table, such as 17, also select English.
    const Case cases[] = {{5, 1}, {17, kEnglishRow}, {9, kEnglishRow}, {31, 22}, {0, kEnglishRow}, {0x405, kEnglishRow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        resetLocaleForTests();
        selectStartupLanguage(c.value);
        EXPECT_EQ(localeState().startupRow, c.row);
        EXPECT_EQ(localeState().currentRow, c.row);
    }
}

TEST_F(LocaleTest, EnglishOnA1250SystemUsesTheSystemCodePage) {
    // The page is applied first, because selecting the language copies the English row into the
    // state and must find the override there. The separator doesn't depend on the page and stays a
    // point.
    applySystemCodePage(1250);
    selectStartupLanguage(9);
    EXPECT_EQ(localeState().currentRow, kEnglishRow);
    EXPECT_EQ(localeState().codePage, 1250);
    EXPECT_EQ(localeState().charset, 238);
    EXPECT_EQ(localeState().decimalSeparator, '.');
}

std::vector<std::string> g_layouts;
int g_acceptAfter = 0;
int g_reloads = 0;

bool recordLayout(const char* name) {
    g_layouts.emplace_back(name);
    // The count is at least 1 by the time it is compared, so g_acceptAfter = 0 refuses every
    // layout and 2 accepts the second one.
    return static_cast<int>(g_layouts.size()) == g_acceptAfter;
}

void countReload() {
    EXPECT_EQ(localeState().currentRow, 3);  // reloaded after the row changed
    ++g_reloads;
}

TEST_F(LocaleTest, SetLanguageWithAnUnknownIdReturnsToTheStartupLanguage) {
    selectStartupLanguage(7);
    // Moves away from startup row 3 before the callbacks are installed; countReload expects row 3
    // and would fail on this change to row 1.
    setLanguage(5);
    EXPECT_EQ(localeState().currentRow, 1);
    g_reloads = 0;
    g_layouts.clear();
    g_acceptAfter = 0;
    setTextReloader(countReload);
    setKeyboardLayoutActivator(recordLayout);
    // Id 17 has no row, so the language goes back to startup row 3, not to English as it would at
    // startup.
    setLanguage(17);
    EXPECT_EQ(localeState().currentRow, 3);
    EXPECT_EQ(localeState().languageId, 7);
    EXPECT_EQ(localeState().decimalSeparator, ',');
    EXPECT_EQ(g_reloads, 1);
    // The names are the language id plus multiples of 0x400, in eight upper-case hex digits: 7,
    // then 7 + 0x400 = 0x407, up to 7 + 6 * 0x400 = 0x1807. As no layout is accepted, all seven
    // are tried.
    const std::vector<std::string> tried = {"00000007", "00000407", "00000807", "00000C07",
                                            "00001007", "00001407", "00001807"};
    EXPECT_EQ(g_layouts, tried);
}

TEST_F(LocaleTest, KeyboardLayoutSearchStopsAtTheFirstSuccess) {
    setKeyboardLayoutActivator(recordLayout);
    selectLanguageRow(1);
    // recordLayout compares against the length of this list, so it has to be empty before a search
    // for g_acceptAfter to count from the first attempt.
    g_layouts.clear();
    g_acceptAfter = 2;
    activateKeyboardLayout();
    EXPECT_EQ(g_layouts, (std::vector<std::string>{"00000005", "00000405"}));
    g_layouts.clear();
    setLanguage(9);  // English activates too when set by the program
    EXPECT_EQ(g_layouts.front(), "00000009");
}

TEST_F(LocaleTest, SetCodePageMapsTheCharsetAndChangesNothingElse) {
    struct Case {
        int32_t given;
        int32_t codePage;
        int32_t charset;
    };
    // Negative pages are stored as 0, and pages without a mapping, such as 437, keep their number
    // with charset 1.
    const Case cases[] = {{-5, 0, 1},      {0, 0, 1},        {1250, 1250, 238}, {1251, 1251, 204}, {1252, 1252, 0},
                          {1253, 1253, 161}, {1254, 1254, 162}, {1255, 1255, 1},   {1256, 1256, 178}, {1257, 1257, 186},
                          {437, 437, 1}};
    selectLanguageRow(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        setCodePage(c.given);
        EXPECT_EQ(localeState().codePage, c.codePage);
        EXPECT_EQ(localeState().charset, c.charset);
        EXPECT_EQ(localeState().currentRow, 1);
        EXPECT_EQ(localeState().languageId, 5);
        EXPECT_EQ(localeState().decimalSeparator, ',');
        // Unlike the system code page, this command changes only the state; the row keeps 1250, so
        // selecting it again brings its own page back.
        EXPECT_EQ(languageTable()[1].codePage, 1250);
    }
}

TEST(CodePageConversion, UndefinedBytesAndUnknownPagesDegradeToQuestionMarks) {
    char out[32];
    // The literal is split because b is a hex digit and would otherwise become part of the \x81
    // escape.
    EXPECT_TRUE(codePageToUtf8("a\x81" "b", 1252, out, sizeof out));
    EXPECT_STREQ(out, "a?b");
    // An unknown page returns false but still fills the buffer, keeping ASCII and replacing the
    // other byte.
    EXPECT_FALSE(codePageToUtf8("x\xE8y", 99999, out, sizeof out));
    EXPECT_STREQ(out, "x?y");
    char tiny[4];
    // Truncation counts as success: four bytes hold three characters and the terminator.
    EXPECT_TRUE(codePageToUtf8("abcdef", 1252, tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "abc");
}

}  // namespace
