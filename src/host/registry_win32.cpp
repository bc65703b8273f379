// Start-up's questions to the Windows system.
#include <windows.h>

#include <cstring>

#include "host/registry.h"

namespace kesto::host {

int32_t systemAnsiCodePage() { return int32_t(GetACP()); }

// The primary language is the low ten bits of the identifier, so 0x0409 (US English) gives 9.
int32_t userPrimaryLanguage() { return PRIMARYLANGID(GetUserDefaultLangID()); }

std::optional<std::string> registryLanguageLine() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Corvane Software\\Kesto", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    BYTE data[64] = {};
    // One byte less than the buffer, so the zeroed last byte still ends a text stored without its
    // terminator. A value over 63 bytes makes the query fail and counts as not set.
    DWORD type = 0, size = sizeof data - 1;
    const LONG r = RegQueryValueExA(key, "Language", nullptr, &type, data, &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) return std::nullopt;
    if (type == REG_DWORD && size == 4) {
        DWORD v;
        std::memcpy(&v, data, 4);
        // Signed, so 0xFFFFFFFF becomes "Language=-1", which fits the decimal int32 the line's
        // parser takes.
        return "Language=" + std::to_string(int32_t(v));
    }
    if (type == REG_SZ) return "Language=" + std::string(reinterpret_cast<const char*>(data));
    return std::nullopt;
}

}  // namespace kesto::host
