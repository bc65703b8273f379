// Where the run-time's configuration comes from on Linux: the `Language`
// setting (KESTO_LANGUAGE, else kesto.conf), and the user's language and the
// system ANSI code page derived from the locale environment. All of it is
// computed from an explicit snapshot so tests need not touch the process
// environment.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace kesto::host {

struct EnvironmentSnapshot {
    std::optional<std::string> kestoLanguage;  // KESTO_LANGUAGE
    std::optional<std::string> xdgConfigHome;  // XDG_CONFIG_HOME
    std::optional<std::string> home;           // HOME
    std::optional<std::string> lcAll;          // LC_ALL
    std::optional<std::string> lcMessages;     // LC_MESSAGES
    std::optional<std::string> lang;           // LANG
    std::optional<std::string> lcCollate;      // LC_COLLATE
};

EnvironmentSnapshot captureEnvironment();

// $XDG_CONFIG_HOME/kesto/kesto.conf, with ~/.config when XDG_CONFIG_HOME is
// unset or empty; empty when neither it nor HOME is known.
std::string configFilePath(const EnvironmentSnapshot& env);
// Contents of a file, or nothing when it cannot be read.
std::optional<std::string> readTextFile(const std::string& path);

// A decimal int32 with optional sign and surrounding blanks; nothing when
// the text is anything else.
std::optional<int32_t> parseLanguageNumber(const std::string& text);
// The value of the first `Language=N` line of a kesto.conf text.
std::optional<int32_t> languageFromConfig(const std::string& configText);

// The locale name in effect for messages: LC_ALL, then LC_MESSAGES, then
// LANG; empty values count as unset.
std::string effectiveLocaleName(const EnvironmentSnapshot& env);
// The locale name in effect for comparing texts: LC_ALL, then LC_COLLATE,
// then LANG; empty values count as unset.
std::string collationLocaleName(const EnvironmentSnapshot& env);
// The user default locale of a locale name, as language and territory
// ("cs_CZ.UTF-8" gives "cs_CZ", "sr_RS@latin" "sr_Latn_RS"); "C", "POSIX"
// and no locale give "en_US".
std::string userLocaleId(const std::string& localeName);
// Windows primary language identifier of a locale name such as "cs_CZ.UTF-8";
// "C", "POSIX" and no locale give English (9), unknown languages 0.
int32_t primaryLanguageOfLocale(const std::string& localeName);
// Windows ANSI code page of the locale's language (1252 when it has none of
// its own).
int32_t ansiCodePageOfLocale(const std::string& localeName);

// The language value of start-up: the setting when it is present and
// non-zero (KESTO_LANGUAGE before the config file), else the user's default
// language from the locale. configText is the config file's contents, if any.
int32_t resolveLanguageValue(const EnvironmentSnapshot& env, const std::optional<std::string>& configText);

}  // namespace kesto::host
