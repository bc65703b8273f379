// Locale state and the operations on it: row selection with its fallback and
// decimal separator, the system code page, set language and set code page.
#include "host/locale.h"

#include <cstdio>

namespace kesto::host {

// Holds the single locale state and two optional hooks, and changes language by copying a table
// row into that state. Start-up selection and setLanguage both go through selectLanguageRow;
// setLanguage then runs the hooks. applySystemCodePage edits the table rather than the current
// code page, so it has to run before a selection for its override to show in the state.
void resetLanguageTable();  // language_table.cpp

namespace {

LocaleState g_locale;
KeyboardLayoutActivator g_activator = nullptr;
TextReloader g_reloader = nullptr;

// Czech and Slovak name each other, so following fallbacks repeatedly would circle 1, 19, 1 and
// never reach English.
int32_t fallbackFor(int32_t row) {
    switch (row) {
        case 1: return 19;   // Czech falls back to Slovak
        case 14: return 1;   // Polish to Czech
        case 19: return 1;   // Slovak to Czech
        default: return kEnglishRow;
    }
}

bool overridesEnglishRow(int32_t codePage) {
    return codePage == 1250 || codePage == 1253 || codePage == 1254 || codePage == 1256;
}

}  // namespace

LocaleState& localeState() { return g_locale; }

int32_t findLanguageRow(int32_t languageId) {
    for (int32_t i = 0; i < kLanguageCount; ++i) {
        if (languageTable()[i].languageId == languageId) return i;
    }
    return -1;
}

int32_t charsetForCodePage(int32_t codePage) {
    switch (codePage) {
        case 1250: return 238;
        case 1251: return 204;
        case 1252: return 0;
        case 1253: return 161;
        case 1254: return 162;
        case 1256: return 178;
        case 1257: return 186;
        default: return 1;
    }
}

void selectLanguageRow(int32_t row) {
    // Must precede the table access, since row is used as an index.
    if (row < 0 || row >= kLanguageCount) row = kEnglishRow;
    const LanguageRow& r = languageTable()[row];
    g_locale.currentRow = row;
    g_locale.languageId = r.languageId;
    g_locale.charset = r.charset;
    g_locale.codePage = r.codePage;
    g_locale.decimalSeparator = row == kEnglishRow ? '.' : ',';
    g_locale.fallbackRow = fallbackFor(row);
}

void applySystemCodePage(int32_t codePage) {
    g_locale.systemCharset = charsetForCodePage(codePage);
    // With 1250 the English row becomes 1250 with charset 238; with 1252 it is left as it is, so
    // an earlier override stays.
    if (overridesEnglishRow(codePage)) {
        LanguageRow& english = languageTable()[kEnglishRow];
        english.codePage = codePage;
        english.charset = g_locale.systemCharset;
    }
}

void selectStartupLanguage(int32_t languageValue) {
    int32_t row = findLanguageRow(languageValue);
    // An unknown id keeps the previous start-up row, which is initially English.
    if (row >= 0) g_locale.startupRow = row;
    selectLanguageRow(g_locale.startupRow);
}

void setLanguage(int32_t languageId) {
    int32_t row = findLanguageRow(languageId);
    selectLanguageRow(row >= 0 ? row : g_locale.startupRow);
    // Runs after the selection because it reads the new languageId; the reloader comes last and
    // sees the finished state.
    activateKeyboardLayout();
    if (g_reloader) g_reloader();
}

void setCodePage(int32_t codePage) {
    // Page 0 then gets charset 1. The table is untouched, so the next row selection replaces both
    // values.
    if (codePage < 0) codePage = 0;
    g_locale.codePage = codePage;
    g_locale.charset = charsetForCodePage(codePage);
}

void setKeyboardLayoutActivator(KeyboardLayoutActivator activator) { g_activator = activator; }
void setTextReloader(TextReloader reloader) { g_reloader = reloader; }

void activateKeyboardLayout() {
    if (!g_activator) return;
    // For id 9 the names run 00000009, 00000409 and so on to 00001809, seven at most, ending at
    // the first one accepted.
    for (int32_t id = g_locale.languageId; id < 0x1C00; id += 0x400) {
        char name[9];
        std::snprintf(name, sizeof name, "%08X", static_cast<unsigned>(id));
        if (g_activator(name)) return;
    }
}

void resetLocaleForTests() {
    resetLanguageTable();
    g_locale = LocaleState{};
    g_activator = nullptr;
    g_reloader = nullptr;
}

}  // namespace kesto::host
