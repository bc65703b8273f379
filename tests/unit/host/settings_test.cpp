// The Language setting, its sources in order, and the locale-derived user
// language and system code page.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "host/settings.h"

namespace {

using namespace kesto::host;

// Checks how the Language value is found and what the locale alone decides. Settings arrive as
// hand-filled EnvironmentSnapshot fields or plain strings, so a test needs neither the real
// environment nor a file on disk. The early tests cover the single steps: locale name to language
// and code page, choice of the locale variable, number and config line parsing, config path. The
// last test joins them through resolveLanguageValue, where the variable wins over the config text
// and that over the locale.
TEST(Settings, LocaleNamesMapToWindowsPrimaryLanguages) {
    struct Case {
        const char* locale;
        int32_t language;
        int32_t codePage;
    };
    // The language alone does not fix the code page: sr_RS and sr_RS@latin are both 26 but give
    // 1251 and 1250, and the two zh rows share 4 but give 950 and 936. C, POSIX and an empty name
    // count as English (9), while an unknown name such as xx_YY gives 0 with code page 1252. CS_cz
    // shows that letter case does not matter.
    const Case cases[] = {
        {"cs_CZ.UTF-8", 5, 1250},  {"de_DE.UTF-8", 7, 1252},    {"pl_PL", 21, 1250},     {"sk_SK.UTF-8", 27, 1250},
        {"en_US.UTF-8", 9, 1252},  {"en_GB", 9, 1252},          {"C", 9, 1252},          {"C.UTF-8", 9, 1252},
        {"POSIX", 9, 1252},        {"", 9, 1252},               {"bg_BG", 2, 1251},      {"da_DK", 6, 1252},
        {"el_GR.UTF-8", 8, 1253},  {"es_ES", 10, 1252},         {"fi_FI", 11, 1252},     {"fr_FR", 12, 1252},
        {"hu_HU", 14, 1250},       {"is_IS", 15, 1252},         {"it_IT", 16, 1252},     {"nl_NL", 19, 1252},
        {"nb_NO.UTF-8", 20, 1252}, {"nn_NO", 20, 1252},         {"no_NO", 20, 1252},     {"pt_BR", 22, 1252},
        {"ro_RO", 24, 1250},       {"ru_RU.UTF-8", 25, 1251},   {"hr_HR", 26, 1250},     {"sr_RS", 26, 1251},
        {"sr_RS@latin", 26, 1250}, {"sq_AL", 28, 1250},         {"sv_SE", 29, 1252},     {"tr_TR.UTF-8", 31, 1254},
        {"uk_UA", 34, 1251},       {"be_BY", 35, 1251},         {"sl_SI", 36, 1250},     {"et_EE", 37, 1257},
        {"lv_LV", 38, 1257},       {"lt_LT", 39, 1257},         {"ar_EG", 1, 1256},      {"CS_cz", 5, 1250},
        {"xx_YY", 0, 1252},        {"zh_TW.UTF-8", 4, 950},     {"zh_CN", 4, 936},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(primaryLanguageOfLocale(c.locale), c.language);
        EXPECT_EQ(ansiCodePageOfLocale(c.locale), c.codePage);
    }
}

// Each step sets a stronger variable and leaves the weaker ones in place, so a result can change
// only through precedence: lang, then lcMessages, then lcAll.
TEST(Settings, LocaleVariablesArePrecededInGlibcOrder) {
    EnvironmentSnapshot env;
    env.lang = "pl_PL";
    EXPECT_EQ(effectiveLocaleName(env), "pl_PL");
    env.lcMessages = "de_DE";
    EXPECT_EQ(effectiveLocaleName(env), "de_DE");
    env.lcAll = "cs_CZ";
    EXPECT_EQ(effectiveLocaleName(env), "cs_CZ");
    env.lcAll = "";  // empty counts as unset
    // The fall goes to the next variable that is set, de_DE from lcMessages, not straight down to
    // lang.
    EXPECT_EQ(effectiveLocaleName(env), "de_DE");
}

// The encoding suffix is dropped from the id, but a @latin modifier must survive as the script
// part, sr_Latn_RS, because it changes which alphabet is sorted.
TEST(Settings, TextsCompareInTheCollationLocale) {
    EnvironmentSnapshot env;
    EXPECT_EQ(userLocaleId(collationLocaleName(env)), "en_US");
    env.lang = "cs_CZ.UTF-8";
    env.lcMessages = "de_DE.UTF-8";  // the language of messages does not sort texts
    EXPECT_EQ(userLocaleId(collationLocaleName(env)), "cs_CZ");
    env.lcCollate = "sk_SK.ISO-8859-2";
    EXPECT_EQ(userLocaleId(collationLocaleName(env)), "sk_SK");
    env.lcAll = "sr_RS@latin";
    EXPECT_EQ(userLocaleId(collationLocaleName(env)), "sr_Latn_RS");
    for (const char* plain : {"C", "C.UTF-8", "POSIX", ""}) EXPECT_EQ(userLocaleId(plain), "en_US") << plain;
    // A name without a territory stays as it is; no default country is added.
    EXPECT_EQ(userLocaleId("de"), "de");
}

TEST(Settings, LanguageNumbersAndConfigLines) {
    struct Number {
        const char* text;
        std::optional<int32_t> value;
    };
    // The whole text must be one decimal number: outer blanks and a sign are accepted, but 5x and
    // 0x05 give no value instead of a leading 5 or 0. 0 is still a value here; it is
    // resolveLanguageValue that passes over it. 2147483647 is the largest int32_t, and 99999999999
    // does not fit, so it gives nothing.
    const Number numbers[] = {{"5", 5},       {" 27 ", 27},       {"+7", 7},     {"-3", -3},       {"0", 0},
                              {"", {}},       {"abc", {}},        {"5x", {}},    {"0x05", {}},     {"99999999999", {}},
                              {"2147483647", 2147483647}};
    for (const Number& n : numbers) {
        SCOPED_TRACE(n.text);
        EXPECT_EQ(parseLanguageNumber(n.text), n.value);
    }
    EXPECT_EQ(languageFromConfig("Language=21\n"), 21);
    EXPECT_EQ(languageFromConfig("# comment\r\nOther=1\r\n  Language = 7 \r\n"), 7);
    // The key must match as a whole, so Languages is passed over, and the last line counts without
    // a line end.
    EXPECT_EQ(languageFromConfig("Languages=7\nLanguage=5"), 5);
    EXPECT_EQ(languageFromConfig("Other=3\n"), std::nullopt);
    // A line with an unreadable value gives the same result as no line, which lets the caller go
    // on to the locale.
    EXPECT_EQ(languageFromConfig("Language=cz\n"), std::nullopt);
}

// The .config part belongs only to the path built from home; xdgConfigHome already names the
// configuration directory. With neither set the path is empty.
TEST(Settings, ConfigFileLocation) {
    EnvironmentSnapshot env;
    EXPECT_EQ(configFilePath(env), "");
    env.home = "/home/u";
    EXPECT_EQ(configFilePath(env), "/home/u/.config/kesto/kesto.conf");
    env.xdgConfigHome = "";
    EXPECT_EQ(configFilePath(env), "/home/u/.config/kesto/kesto.conf");
    env.xdgConfigHome = "/cfg";
    EXPECT_EQ(configFilePath(env), "/cfg/kesto/kesto.conf");
}

TEST(Settings, VariableOverConfigFileOverLocale) {
    struct Case {
        const char* name;
        std::optional<std::string> variable;
        std::optional<std::string> config;
        const char* locale;
        int32_t value;
    };
    // Zero or unreadable text means that a source has nothing to say, so the search goes on to the
    // next one. 1029 is 0x405, whose low byte is 5, the same number as the Czech locale gives, so
    // a cut value would show up as 5 here.
    const Case cases[] = {
        {"locale only", {}, {}, "cs_CZ.UTF-8", 5},
        {"config over locale", {}, "Language=21\n", "de_DE", 21},
        {"variable over config", "7", "Language=21\n", "pl_PL", 7},
        {"zero variable falls to config", "0", "Language=27\n", "de_DE", 27},
        {"invalid variable falls to config", "german", "Language=27\n", "de_DE", 27},
        {"zero config falls to locale", {}, "Language=0\n", "sk_SK", 27},
        {"config without the line", {}, "Theme=dark\n", "pl_PL", 21},
        {"value kept whole, not cut to 8 bits", "1029", {}, "cs_CZ", 1029},
        {"unknown locale", {}, {}, "xx_XX", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvironmentSnapshot env;
        env.kestoLanguage = c.variable;
        env.lang = c.locale;
        EXPECT_EQ(resolveLanguageValue(env, c.config), c.value);
    }
}

}  // namespace
