// The 23-row language table. Texts are written as bytes in each row's code
// page (Czech, Polish and Slovak in 1250; German and English are plain ASCII).
#include "host/locale.h"

namespace kesto::host {
namespace {

// Builds the language rows at compile time and keeps them twice: a constant master, and a writable
// working copy that callers reach through languageTable. Changes such as an English code page
// override land in the copy only, and resetLanguageTable undoes them by copying the master back.
struct TextSet {
    const char* cancel;
    const char* allFiles;
    const char* memoryCaption;
    const char* memoryText;
};

constexpr TextSet kEnglish{"Cancel", "All files", "Insufficient Memory",
                           "Sorry, this program will be terminated due to the insufficient memory!"};
// A hex escape swallows every hex digit after it, so the literal is closed after \x9A; otherwise
// the "ec" of "echny" would join the number.
constexpr TextSet kCzech{"Storno", "V\x9A" "echny soubory", "Nedostatek pam\xEC" "ti",
                         "Lituji, program bude ukon\xE8" "en z d\xF9" "vodu nedostatku pam\xEC" "ti!"};
constexpr TextSet kGerman{"Abbrechen", "Alle Dateien", "Speicherplatzmangel",
                          "Ich bedauere, das Programm wird wegen Speicherplatzmangel beendet!"};
constexpr TextSet kPolish{"Anuluj", "Wszystkie pliki", "Brak pami\xEA" "ci",
                          "\xAF" "a\xB3" "uj\xEA" ", program b\xEA" "dzie zako\xF1" "czeny z powodu braku pami\xEA" "ci!"};
constexpr TextSet kSlovak{"Storno", "V\x9A" "etky s\xFA" "bory", "Nedostatok pam\xE4" "ti",
                          "\xBC" "utujem, program bude ukon\xE8" "en\xFD" " z d\xF4" "vodu nedostatku pam\xE4" "ti!"};

// The code page goes in twice: the last one, textCodePage, still tells how the texts are encoded
// after an override changes the first.
constexpr LanguageRow row(int32_t id, int32_t codePage, int32_t charset, const TextSet& t) {
    return LanguageRow{id, codePage, charset, nullptr, t.cancel, t.allFiles, t.memoryCaption, t.memoryText, codePage};
}

// Row positions matter: kEnglishRow is 5, and fallbackFor in locale.cpp names rows 1, 14 and 19 by
// number. Rows that borrow the English texts can keep their own code page because those texts are
// plain ASCII.
constexpr LanguageRow kInitialTable[kLanguageCount] = {
    row(2, 1251, 204, kEnglish),  row(5, 1250, 238, kCzech),   row(6, 1252, 0, kEnglish),
    row(7, 1252, 0, kGerman),     row(8, 1253, 161, kEnglish), row(9, 1252, 0, kEnglish),
    row(10, 1252, 0, kEnglish),   row(11, 1257, 186, kEnglish), row(12, 1252, 0, kEnglish),
    row(14, 1250, 238, kEnglish), row(15, 1257, 186, kEnglish), row(16, 1252, 0, kEnglish),
    row(19, 1252, 0, kEnglish),   row(20, 1257, 186, kEnglish), row(21, 1250, 238, kPolish),
    row(22, 1252, 0, kEnglish),   row(24, 1251, 204, kEnglish), row(25, 1251, 204, kEnglish),
    row(26, 1250, 238, kEnglish), row(27, 1250, 238, kSlovak),  row(28, 1253, 161, kEnglish),
    row(29, 1257, 186, kEnglish), row(31, 1254, 162, kEnglish),
};

LanguageRow g_table[kLanguageCount] = {
    kInitialTable[0],  kInitialTable[1],  kInitialTable[2],  kInitialTable[3],  kInitialTable[4],
    kInitialTable[5],  kInitialTable[6],  kInitialTable[7],  kInitialTable[8],  kInitialTable[9],
    kInitialTable[10], kInitialTable[11], kInitialTable[12], kInitialTable[13], kInitialTable[14],
    kInitialTable[15], kInitialTable[16], kInitialTable[17], kInitialTable[18], kInitialTable[19],
    kInitialTable[20], kInitialTable[21], kInitialTable[22],
};

}  // namespace

LanguageRow* languageTable() { return g_table; }

// Also sets each textBlock back to null, so texts attached by the loader must be attached again.
void resetLanguageTable() {
    for (int32_t i = 0; i < kLanguageCount; ++i) g_table[i] = kInitialTable[i];
}

}  // namespace kesto::host
