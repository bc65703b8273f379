// User-interface language and code page: the fixed language table, the
// locale state, and the operations that change them (start-up selection,
// the set-language and set-code-page commands).
#pragma once
#include <cstdint>

namespace kesto::host {

// One language of the table. The four texts are NUL-terminated bytes in the
// row's own code page (as given in the table, before any start-up override).
struct LanguageRow {
    int32_t languageId;  // Windows primary language identifier
    int32_t codePage;    // ANSI code page
    int32_t charset;     // font character set
    const void* textBlock;  // the container's texts of this language; set by the loader
    const char* cancelLabel;
    const char* allFilesLabel;
    const char* memoryCaption;
    const char* memoryText;
    int32_t textCodePage;  // code page the four texts above are encoded in
};

inline constexpr int32_t kLanguageCount = 23;
inline constexpr int32_t kEnglishRow = 5;
inline constexpr int32_t kEnglishLanguageId = 9;

// The table, searched linearly from row 0. Mutable: start-up may overwrite the
// English row's code page and character set, and the loader fills textBlock.
LanguageRow* languageTable();
// First row with the language id, or -1.
int32_t findLanguageRow(int32_t languageId);

struct LocaleState {
    int32_t startupRow = kEnglishRow;
    int32_t currentRow = kEnglishRow;
    // Until a row is selected these describe the English row, so code that
    // runs before start-up sees a coherent state.
    int32_t languageId = kEnglishLanguageId;
    int32_t charset = 0;
    int32_t codePage = 1252;
    int32_t fallbackRow = kEnglishRow;
    char decimalSeparator = '.';
    int32_t systemCharset = 0;
};

LocaleState& localeState();
inline char decimalSeparator() { return localeState().decimalSeparator; }
inline const LanguageRow& currentLanguage() { return languageTable()[localeState().currentRow]; }

// Font character set of an ANSI code page (1 for pages without their own).
int32_t charsetForCodePage(int32_t codePage);

// Makes the row current: id, charset and code page from the row, the decimal
// separator and the fallback row by the row number.
void selectLanguageRow(int32_t row);
// Sets the system charset; for 1250, 1253, 1254 and 1256 the English row
// takes over the system code page and charset.
void applySystemCodePage(int32_t codePage);
// The configured language value becomes the start-up row (when the table has
// it) and is selected.
void selectStartupLanguage(int32_t languageValue);

// The program's set-language command: first row with the id, else the
// start-up row; select it, activate the keyboard layout, reload the texts.
void setLanguage(int32_t languageId);
// The program's set-code-page command: negative becomes 0; the charset
// follows by the table of charsetForCodePage. Texts are not reloaded.
void setCodePage(int32_t codePage);

// Keyboard layout activation: the layout names tried for the current
// language, 8 upper-case hex digits, id + n * 0x400 while below 0x1C00. The
// hook receives each name and says whether it was activated.
using KeyboardLayoutActivator = bool (*)(const char* layoutName);
void setKeyboardLayoutActivator(KeyboardLayoutActivator activator);  // null: none (Linux)
void activateKeyboardLayout();

// Called by setLanguage after the row changed; the loader registers the
// reload of every text item in the new language.
using TextReloader = void (*)();
void setTextReloader(TextReloader reloader);

// Restores the table and the state to their initial values (for tests).
void resetLocaleForTests();

}  // namespace kesto::host
