// Conversions between time numbers and file times, and the file system's
// time stamps.
#include "files/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kesto::files {
namespace {

// Times are handled as 64-bit counts of 100-nanosecond ticks since 1601 and turned into Unix
// seconds only to ask for the zone offset or to talk to the file system. Access and write times go
// through stat and utimensat. The creation time goes into an extended attribute as decimal text,
// and reading it falls back from there to the birth time and then the last write time.
constexpr int64_t kTicksPerSecond = 10000000;
// The span is 134774 days of 86400 seconds.
constexpr int64_t kUnixEpochSeconds = 11644473600;  // 1601-01-01 to 1970-01-01

// Floor division: file times before 1970 give negative Unix seconds.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Seconds east of universal time of the local zone at the universal moment.
int64_t offsetAt(int64_t unixSeconds) {
    const time_t t = time_t(unixSeconds);
    struct tm local;
    if (!::localtime_r(&t, &local)) return 0;
    return int64_t(local.tm_gmtoff);
}

int64_t toFileTime(const struct timespec& ts) {
    return (int64_t(ts.tv_sec) + kUnixEpochSeconds) * kTicksPerSecond + ts.tv_nsec / 100;
}

struct timespec toTimespec(int64_t fileTime) {
    struct timespec ts;
    // Flooring keeps the remainder non-negative, as tv_nsec must be. A file time of -1 gives
    // second -1 and 9999999 ticks, thus 999999900 nanoseconds.
    const int64_t seconds = floorDiv(fileTime, kTicksPerSecond);
    ts.tv_sec = time_t(seconds - kUnixEpochSeconds);
    ts.tv_nsec = long((fileTime - seconds * kTicksPerSecond) * 100);
    return ts;
}

std::optional<int64_t> storedCreation(const std::string& path) {
    char value[32];
    const ssize_t n = ::getxattr(path.c_str(), kCreationXattr, value, sizeof value - 1);
    if (n <= 0) return std::nullopt;
    value[n] = 0;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(value, &end, 10);
    if (errno || !end || *end) return std::nullopt;
    return int64_t(v);
}

#ifdef STATX_BTIME
std::optional<int64_t> birthTime(const std::string& path) {
    struct statx sx;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME)) return std::nullopt;
    struct timespec ts;
    ts.tv_sec = time_t(sx.stx_btime.tv_sec);
    ts.tv_nsec = long(sx.stx_btime.tv_nsec);
    return toFileTime(ts);
}
#else
std::optional<int64_t> birthTime(const std::string&) { return std::nullopt; }  // no statx (the browser's file system)
#endif

}  // namespace

int64_t localToUniversalFileTime(int64_t local) {
    const int64_t localUnix = floorDiv(local, kTicksPerSecond) - kUnixEpochSeconds;
    // The offset at the guessed moment, once corrected for a change of
    // offset between the guess and the result.
    int64_t offset = offsetAt(localUnix);
    // Take a zone going from one to two hours ahead at 01:00 universal. Local 01:30 that day is
    // first looked up as 01:30 universal, giving two hours; the second lookup at 23:30 gives one,
    // and the result is 00:30.
    offset = offsetAt(localUnix - offset);
    return local - offset * kTicksPerSecond;
}

int64_t universalToLocalFileTime(int64_t universal) {
    const int64_t unixSeconds = floorDiv(universal, kTicksPerSecond) - kUnixEpochSeconds;
    return universal + offsetAt(unixSeconds) * kTicksPerSecond;
}

std::optional<int64_t> readFileTime(const std::string& path, FileTimeKind kind) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    switch (kind) {
        case FileTimeKind::LastAccess: return toFileTime(st.st_atim);
        case FileTimeKind::LastWrite: return toFileTime(st.st_mtim);
        case FileTimeKind::Creation: break;
    }
    if (std::optional<int64_t> stored = storedCreation(path)) return stored;
    if (std::optional<int64_t> born = birthTime(path)) return born;
    return toFileTime(st.st_mtim);
}

bool writeFileTime(const std::string& path, FileTimeKind kind, int64_t universal) {
    if (kind == FileTimeKind::Creation) {
        struct stat st;
        // A missing file must fail here, before an unsupported attribute can count as success.
        if (::stat(path.c_str(), &st) != 0) return false;
        char value[32];
        const int n = std::snprintf(value, sizeof value, "%lld", static_cast<long long>(universal));
        if (::setxattr(path.c_str(), kCreationXattr, value, size_t(n), 0) == 0) return true;
        return errno == ENOTSUP || errno == EOPNOTSUPP;  // not kept, as on FAT
    }
    struct timespec times[2];
    // UTIME_OMIT leaves a time untouched; the slot for the requested kind (0 access, 1 write) is
    // then overwritten, so the other stays as it is.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    times[kind == FileTimeKind::LastAccess ? 0 : 1] = toTimespec(universal);
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace kesto::files
