// Conversions between time numbers and file times, and the file system's
// time stamps, through the system's own calls.
#include <windows.h>

#include "files/file_times.h"

namespace kesto::files {
namespace {

FILETIME toFiletime(int64_t t) {
    FILETIME f;
    f.dwLowDateTime = DWORD(uint64_t(t));
    f.dwHighDateTime = DWORD(uint64_t(t) >> 32);
    return f;
}

int64_t fromFiletime(const FILETIME& f) { return int64_t((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime); }

HANDLE openForTimes(const std::string& path, DWORD access) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);  // directories too
}

}  // namespace

int64_t localToUniversalFileTime(int64_t local) {
    const FILETIME in = toFiletime(local);
    FILETIME out;
    return LocalFileTimeToFileTime(&in, &out) ? fromFiletime(out) : local;
}

int64_t universalToLocalFileTime(int64_t universal) {
    const FILETIME in = toFiletime(universal);
    FILETIME out;
    return FileTimeToLocalFileTime(&in, &out) ? fromFiletime(out) : universal;
}

std::optional<int64_t> readFileTime(const std::string& path, FileTimeKind kind) {
    const HANDLE h = openForTimes(path, FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    FILETIME creation, access, write;
    const bool ok = GetFileTime(h, &creation, &access, &write);
    CloseHandle(h);
    if (!ok) return std::nullopt;
    switch (kind) {
        case FileTimeKind::LastAccess: return fromFiletime(access);
        case FileTimeKind::LastWrite: return fromFiletime(write);
        case FileTimeKind::Creation: break;
    }
    return fromFiletime(creation);
}

bool writeFileTime(const std::string& path, FileTimeKind kind, int64_t universal) {
    const HANDLE h = openForTimes(path, FILE_WRITE_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) return false;
    const FILETIME t = toFiletime(universal);
    const bool ok = SetFileTime(h, kind == FileTimeKind::Creation ? &t : nullptr,
                                kind == FileTimeKind::LastAccess ? &t : nullptr,
                                kind == FileTimeKind::LastWrite ? &t : nullptr);
    CloseHandle(h);
    return ok;
}

}  // namespace kesto::files
