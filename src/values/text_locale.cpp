// Locale values read by texts: the separator and code page come from the
// host's locale state, the system code page and the user locale from what
// start-up learnt of the locale.
#include "values/text_locale.h"

#include "host/host_state.h"
#include "host/locale.h"

namespace kesto::values::textlocale {

char decimalSeparator() { return host::decimalSeparator(); }
int32_t codePage() { return host::localeState().codePage; }

int32_t systemCodePage() { return host::hostState().systemCodePage; }
void setSystemCodePage(int32_t cp) { host::hostState().systemCodePage = cp; }

const char* userLocale() { return host::hostState().userLocale.c_str(); }
void setUserLocale(const char* id) { host::hostState().userLocale = id ? id : ""; }

}  // namespace kesto::values::textlocale
