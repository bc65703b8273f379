// The Windows system's own answers to what start-up asks: the ANSI code
// page, the user's language, and the run-time's registry value "Language"
// under HKEY_LOCAL_MACHINE "Software\Corvane Software\Kesto". Windows only;
// on Linux the environment and the configuration file answer.
#pragma once
#ifdef _WIN32
#include <cstdint>
#include <optional>
#include <string>

namespace kesto::host {

int32_t systemAnsiCodePage();
int32_t userPrimaryLanguage();
// The value as a line of the configuration file ("Language=7"), so that the
// same rules read it; nothing when it is not set. Numbers and texts are taken.
std::optional<std::string> registryLanguageLine();

}  // namespace kesto::host
#endif
