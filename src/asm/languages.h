// The 23 language rows of the run-time (language id and code page) with the
// short names the source format uses for them, and the code pages whose
// characters the source tools can convert.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace kesto::kasm {

struct LanguageRow {
    std::string_view name;  // ISO 639-1 code
    uint32_t id;            // Windows primary language id
    uint32_t codePage;      // the row's ANSI code page
};

inline constexpr LanguageRow kLanguageRows[23] = {
    {"bg", 2, 1251},  {"cs", 5, 1250},  {"da", 6, 1252},  {"de", 7, 1252},  {"el", 8, 1253},
    {"en", 9, 1252},  {"es", 10, 1252}, {"fi", 11, 1257}, {"fr", 12, 1252}, {"hu", 14, 1250},
    {"is", 15, 1257}, {"it", 16, 1252}, {"nl", 19, 1252}, {"no", 20, 1257}, {"pl", 21, 1250},
    {"pt", 22, 1252}, {"ro", 24, 1251}, {"ru", 25, 1251}, {"hr", 26, 1250}, {"sk", 27, 1250},
    {"sq", 28, 1253}, {"sv", 29, 1257}, {"tr", 31, 1254},
};

inline constexpr uint32_t kEnglishId = 9;
inline constexpr uint32_t kDefaultCodePage = 1252;

inline const LanguageRow* languageByName(std::string_view name) {
    for (const auto& r : kLanguageRows)
        if (r.name == name) return &r;
    return nullptr;
}

inline const LanguageRow* languageById(uint32_t id) {
    for (const auto& r : kLanguageRows)
        if (r.id == id) return &r;
    return nullptr;
}

}  // namespace kesto::kasm
