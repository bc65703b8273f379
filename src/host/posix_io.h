// The few POSIX file and process calls the core uses, with their Windows
// counterparts where the C run-time lacks them. The core is single-threaded,
// so a positioned read may move the file offset.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#ifdef _WIN32
#include <direct.h>
#include <io.h>

#ifndef O_CLOEXEC
#define O_CLOEXEC 0  // handles are not inherited by default
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif

inline ssize_t pread(int fd, void* buf, size_t n, off64_t at) {
    if (_lseeki64(fd, at, SEEK_SET) < 0) return -1;
    return _read(fd, buf, static_cast<unsigned>(n));
}
inline ssize_t pwrite(int fd, const void* buf, size_t n, off64_t at) {
    if (_lseeki64(fd, at, SEEK_SET) < 0) return -1;
    return _write(fd, buf, static_cast<unsigned>(n));
}
inline int fsync(int fd) { return _commit(fd); }
inline int lstat(const char* path, struct stat* st) { return stat(path, st); }  // no symbolic links
inline int mkdir(const char* path, int) { return _mkdir(path); }
inline char* realpath(const char* path, char* out) { return _fullpath(out, path, 260); }
inline int fchmod(int, int) { return 0; }
inline int fchown(int, int, int) { return 0; }
inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name)) return 0;
    return _putenv_s(name, value);
}
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
inline struct tm* localtime_r(const time_t* t, struct tm* out) { return localtime_s(out, t) == 0 ? out : nullptr; }
inline struct tm* gmtime_r(const time_t* t, struct tm* out) { return gmtime_s(out, t) == 0 ? out : nullptr; }
#endif

namespace kesto::host {

// rename() that replaces an existing target, as POSIX's does.
#ifdef _WIN32
int renameReplacing(const char* from, const char* to);  // posix_io_win32.cpp
#else
inline int renameReplacing(const char* from, const char* to) { return ::rename(from, to); }
#endif

}  // namespace kesto::host
