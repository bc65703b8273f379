#include "platform/win32/shell_icon.h"

#include <shellapi.h>

namespace kesto::platform::win32 {

namespace {

bool writeWhole(const char* path, const IconFile& file) {
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(h, file.data(), DWORD(file.size()), &written, nullptr);
    const BOOL closed = CloseHandle(h);
    return ok && closed && written == file.size();
}

}  // namespace

HICON shellIcon(const IconFile& file) {
    char dir[MAX_PATH + 1];
    char path[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof dir, dir);
    if (n == 0 || n > MAX_PATH || !GetTempFileNameA(dir, "KES", 0, path)) return nullptr;
    HICON icon = nullptr;
    if (writeWhole(path, file)) {
        icon = ExtractIconA(GetModuleHandleA(nullptr), path, 0);
        if (icon == reinterpret_cast<HICON>(1)) icon = nullptr;  // not an icon file
    }
    DeleteFileA(path);
    return icon;
}

}  // namespace kesto::platform::win32
