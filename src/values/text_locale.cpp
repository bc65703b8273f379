// Locale values read by texts: the separator and code page come from the
// host's locale state; the system code page and the user locale are kept
// here.
#include "values/text_locale.h"

#include <cstring>

#include "host/locale.h"

namespace kesto::values::textlocale {
namespace {

int32_t system = 1252;
char localeId[64] = "en_US";

}  // namespace

char decimalSeparator() { return host::decimalSeparator(); }
int32_t codePage() { return host::localeState().codePage; }

int32_t systemCodePage() { return system; }
void setSystemCodePage(int32_t cp) { system = cp; }

const char* userLocale() { return localeId; }
void setUserLocale(const char* id) {
    if (!id) id = "";
    std::strncpy(localeId, id, sizeof localeId - 1);
    localeId[sizeof localeId - 1] = 0;
}

}  // namespace kesto::values::textlocale
