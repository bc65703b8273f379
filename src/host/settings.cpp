// Language setting and locale-derived defaults.
#include "host/settings.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace kesto::host {
namespace {

// Turns environment variables and the text of a config file into a language number, an ANSI code
// page and locale names. captureEnvironment takes the snapshot, and the later functions work only
// on what they are passed. Small helpers cut a locale name into language, territory and modifier,
// and lookUp matches the language part against kLanguages. resolveLanguageValue joins the two
// paths, trying the explicit settings first and the locale last.
std::optional<std::string> getenvValue(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

bool present(const std::optional<std::string>& v) { return v && !v->empty(); }

// A carriage return is dropped at the end only, which lets lines of a CRLF file parse like the
// others. The result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The language part of "ll_TT.codeset@modifier", lower case.
std::string languageCode(const std::string& localeName) {
    std::string code;
    for (char c : localeName) {
        // The hyphen also ends the language part, so "en-US" gives "en" just as "en_US.UTF-8"
        // does.
        if (c == '_' || c == '.' || c == '@' || c == '-') break;
        code += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return code;
}

// Text after the '@', as a view into localeName that is valid only as long as that string.
std::string_view modifier(const std::string& localeName) {
    auto at = localeName.find('@');
    return at == std::string::npos ? std::string_view{} : std::string_view(localeName).substr(at + 1);
}

std::string_view territory(const std::string& localeName) {
    auto us = localeName.find('_');
    if (us == std::string::npos) return {};
    std::string_view rest = std::string_view(localeName).substr(us + 1);
    // Stops at the codeset or the modifier: "sr_RS@latin" leaves "RS@latin" after the underscore
    // and then "RS". With neither present, the whole rest is the territory.
    return rest.substr(0, rest.find_first_of(".@"));
}

// Codes can share a primaryId and still differ in codePage: hr, sr and bs are all 0x1A, but sr has
// 1251 and the others 1250. The code page therefore has to be found by code, not by id.
struct LanguageCode {
    const char* code;
    int32_t primaryId;
    int32_t codePage;
};

// Windows primary language identifiers and the ANSI code page Windows uses
// for each language.
constexpr LanguageCode kLanguages[] = {
    {"ar", 0x01, 1256}, {"bg", 0x02, 1251}, {"ca", 0x03, 1252}, {"zh", 0x04, 936},  {"cs", 0x05, 1250},
    {"da", 0x06, 1252}, {"de", 0x07, 1252}, {"el", 0x08, 1253}, {"en", 0x09, 1252}, {"es", 0x0A, 1252},
    {"fi", 0x0B, 1252}, {"fr", 0x0C, 1252}, {"he", 0x0D, 1255}, {"hu", 0x0E, 1250}, {"is", 0x0F, 1252},
    {"it", 0x10, 1252}, {"ja", 0x11, 932},  {"ko", 0x12, 949},  {"nl", 0x13, 1252}, {"no", 0x14, 1252},
    {"nb", 0x14, 1252}, {"nn", 0x14, 1252}, {"pl", 0x15, 1250}, {"pt", 0x16, 1252}, {"rm", 0x17, 1252},
    {"ro", 0x18, 1250}, {"ru", 0x19, 1251}, {"hr", 0x1A, 1250}, {"sr", 0x1A, 1251}, {"bs", 0x1A, 1250},
    {"sk", 0x1B, 1250}, {"sq", 0x1C, 1250}, {"sv", 0x1D, 1252}, {"th", 0x1E, 874},  {"tr", 0x1F, 1254},
    {"ur", 0x20, 1256}, {"id", 0x21, 1252}, {"uk", 0x22, 1251}, {"be", 0x23, 1251}, {"sl", 0x24, 1250},
    {"et", 0x25, 1257}, {"lv", 0x26, 1257}, {"lt", 0x27, 1257}, {"fa", 0x29, 1256}, {"vi", 0x2A, 1258},
    {"hy", 0x2B, 1252}, {"az", 0x2C, 1254}, {"eu", 0x2D, 1252}, {"mk", 0x2F, 1251}, {"af", 0x36, 1252},
    {"ka", 0x37, 1252}, {"fo", 0x38, 1252}, {"hi", 0x39, 1252}, {"ga", 0x3C, 1252}, {"ms", 0x3E, 1252},
    {"kk", 0x3F, 1251}, {"sw", 0x41, 1252}, {"cy", 0x52, 1252}, {"gl", 0x56, 1252},
};

const LanguageCode* lookUp(const std::string& localeName) {
    std::string code = languageCode(localeName);
    for (const LanguageCode& l : kLanguages) {
        if (code == l.code) return &l;
    }
    return nullptr;
}

// The rfind from position 0 is a prefix test, so "C.UTF-8" counts as plain while a name such as
// "CS" does not.
bool isPlainLocale(const std::string& name) { return name.empty() || name == "C" || name.rfind("C.", 0) == 0 || name == "POSIX"; }

}  // namespace

EnvironmentSnapshot captureEnvironment() {
    return EnvironmentSnapshot{getenvValue("KESTO_LANGUAGE"), getenvValue("XDG_CONFIG_HOME"), getenvValue("HOME"),
                               getenvValue("LC_ALL"),         getenvValue("LC_MESSAGES"),     getenvValue("LANG"),
                               getenvValue("LC_COLLATE")};
}

std::string configFilePath(const EnvironmentSnapshot& env) {
    if (present(env.xdgConfigHome)) return *env.xdgConfigHome + "/kesto/kesto.conf";
    if (present(env.home)) return *env.home + "/.config/kesto/kesto.conf";
    return {};
}

std::optional<std::string> readTextFile(const std::string& path) {
    // configFilePath returns an empty path when it has no base directory, which ends up here as no
    // config text.
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::optional<int32_t> parseLanguageNumber(const std::string& text) {
    std::string t(trim(text));
    if (t.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, 10);
    // Text left after the digits, as in "12abc", is rejected, and so is a lone sign, where strtoll
    // converts nothing and end stays at the start. ERANGE catches values beyond long long, and the
    // comparisons those beyond int32.
    if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    // strtoll skips leading white space that trim keeps, such as a newline; this check refuses
    // such text.
    if (t[0] != '-' && t[0] != '+' && (t[0] < '0' || t[0] > '9')) return std::nullopt;
    return static_cast<int32_t>(v);
}

std::optional<int32_t> languageFromConfig(const std::string& configText) {
    std::istringstream lines(configText);
    std::string line;
    while (std::getline(lines, line)) {
        std::string_view l = trim(line);
        auto eq = l.find('=');
        // The key is compared with its case and without surrounding blanks, so " Language = 5"
        // matches and "# Language=5" does not.
        if (eq == std::string_view::npos || trim(l.substr(0, eq)) != "Language") continue;
        // The first matching line decides even when its value does not parse; later lines are not
        // tried.
        return parseLanguageNumber(std::string(l.substr(eq + 1)));
    }
    return std::nullopt;
}

std::string effectiveLocaleName(const EnvironmentSnapshot& env) {
    if (present(env.lcAll)) return *env.lcAll;
    if (present(env.lcMessages)) return *env.lcMessages;
    if (present(env.lang)) return *env.lang;
    return {};
}

std::string collationLocaleName(const EnvironmentSnapshot& env) {
    if (present(env.lcAll)) return *env.lcAll;
    if (present(env.lcCollate)) return *env.lcCollate;
    if (present(env.lang)) return *env.lang;
    return {};
}

std::string userLocaleId(const std::string& localeName) {
    const std::string language = languageCode(localeName);
    // An empty language part, as in "_US", is treated like a plain locale.
    if (isPlainLocale(localeName) || language.empty()) return "en_US";
    std::string id = language;
    // The script goes between language and territory. Other modifiers are dropped: "de_DE@euro"
    // gives "de_DE".
    if (modifier(localeName) == "latin") id += "_Latn";
    if (std::string_view t = territory(localeName); !t.empty()) id += "_" + std::string(t);
    return id;
}

int32_t primaryLanguageOfLocale(const std::string& localeName) {
    if (isPlainLocale(localeName)) return 9;
    const LanguageCode* l = lookUp(localeName);
    return l ? l->primaryId : 0;
}

int32_t ansiCodePageOfLocale(const std::string& localeName) {
    const LanguageCode* l = lookUp(localeName);
    // Plain locales need no test of their own: "C" becomes the code "c", which is not in the
    // table.
    if (!l) return 1252;
    std::string_view code = l->code;
    // The table row for sr holds the Cyrillic code page, so the Latin script is singled out here.
    if (code == "sr" && modifier(localeName) == "latin") return 1250;
    if (code == "zh") {
        std::string_view t = territory(localeName);
        // These territories use Traditional Chinese: "zh_TW.UTF-8" gives 950, while "zh_CN" keeps
        // the table's 936.
        if (t == "TW" || t == "HK" || t == "MO") return 950;
    }
    return l->codePage;
}

int32_t resolveLanguageValue(const EnvironmentSnapshot& env, const std::optional<std::string>& configText) {
    if (env.kestoLanguage) {
        // Zero and unparsable text both fall through to the next source, so KESTO_LANGUAGE=0 still
        // lets the config file decide.
        if (auto v = parseLanguageNumber(*env.kestoLanguage); v && *v != 0) return *v;
    }
    if (configText) {
        if (auto v = languageFromConfig(*configText); v && *v != 0) return *v;
    }
    return primaryLanguageOfLocale(effectiveLocaleName(env)) & 0xFF;
}

}  // namespace kesto::host
