// The parts of the locale state that texts read: the decimal separator and
// the current ANSI code page (both owned by the host's locale state), and the
// system code page and user locale that the platform's conversions and
// comparisons stand on.
#pragma once
#include <cstdint>

namespace kesto::values::textlocale {

// '.' for English, ',' for every other language.
char decimalSeparator();
// Code page of the current language.
int32_t codePage();

// The system's ANSI code page, which code page 0 stands for: start-up takes
// it from the locale (1252 until then).
int32_t systemCodePage();
void setSystemCodePage(int32_t codePage);

// ICU locale id of the user default locale for locale-aware comparison:
// start-up takes it from the locale ("en_US" until then).
const char* userLocale();
void setUserLocale(const char* localeId);

}  // namespace kesto::values::textlocale
