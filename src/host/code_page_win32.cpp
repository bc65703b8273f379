// Code page to UTF-8 through the system's own conversion tables.
#include <windows.h>

#include <cstring>
#include <algorithm>

#include "host/code_page.h"

namespace kesto::host {

bool codePageToUtf8(const char* text, int32_t codePage, char* out, size_t outSize) {
    if (outSize == 0) return false;
    out[0] = '\0';
    constexpr int kLongest = 2048;  // messages are short; no allocation here
    const int length = static_cast<int>(std::min<size_t>(std::strlen(text), kLongest));
    if (length == 0) return IsValidCodePage(static_cast<UINT>(codePage)) != 0;
    wchar_t wide[kLongest];
    const int n = MultiByteToWideChar(static_cast<UINT>(codePage), 0, text, length, wide, kLongest);
    if (n <= 0) {
        size_t i = 0;
        for (; text[i] && i + 1 < outSize; ++i) out[i] = static_cast<unsigned char>(text[i]) < 0x80 ? text[i] : '?';
        out[i] = '\0';
        return false;
    }
    // Whole characters only: a truncated sequence would not be UTF-8.
    int written = 0;
    for (int i = 0; i < n; ++i) {
        char buffer[8];
        const int step = (i + 1 < n && IS_HIGH_SURROGATE(wide[i])) ? 2 : 1;
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide + i, step, buffer, sizeof buffer, nullptr, nullptr);
        if (bytes <= 0 || static_cast<size_t>(written + bytes) + 1 > outSize) break;
        std::memcpy(out + written, buffer, static_cast<size_t>(bytes));
        written += bytes;
        i += step - 1;
    }
    out[written] = '\0';
    return true;
}

}  // namespace kesto::host
