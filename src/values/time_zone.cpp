// Local time against UTC by the system's zone rules (the TZ environment),
// with the offset in force at the moment being converted, so a summer date
// converts with summer time whatever the season now.
#include <cerrno>
#include <ctime>

#include "values/time.h"
#include "host/posix_io.h"

namespace kesto::values {

namespace {

struct SplitTicks {
    int64_t seconds;   // POSIX seconds
    int64_t fraction;  // 0 .. kTicksPerSecond - 1
};

SplitTicks splitTicks(int64_t ticks) {
    int64_t seconds = ticks / kTicksPerSecond;
    int64_t fraction = ticks % kTicksPerSecond;
    if (fraction < 0) {
        fraction += kTicksPerSecond;
        --seconds;
    }
    return {seconds - kEpochOffsetSeconds, fraction};
}

// seconds * 10^7 + fraction, clamped to the 64-bit range.
int64_t joinTicks(int64_t posixSeconds, int64_t fraction) {
    int64_t ticks = 0;
    if (__builtin_add_overflow(posixSeconds, kEpochOffsetSeconds, &posixSeconds) ||
        __builtin_mul_overflow(posixSeconds, kTicksPerSecond, &ticks) ||
        __builtin_add_overflow(ticks, fraction, &ticks))
        return posixSeconds < 0 ? INT64_MIN : INT64_MAX;
    return ticks;
}

// Seconds east of UTC at that moment; 0 when the C library cannot tell.
int64_t utcOffsetAt(int64_t posixSeconds) {
    const time_t t = static_cast<time_t>(posixSeconds);
    tm local{};
    if (!localtime_r(&t, &local)) return 0;
#ifdef _WIN32
    // No offset field there: the local fields read as UTC, less the moment.
    tm utc = local;
    utc.tm_isdst = 0;
    return static_cast<int64_t>(_mkgmtime(&utc)) - posixSeconds;
#else
    return local.tm_gmtoff;
#endif
}

}  // namespace

int64_t utcTicksToLocal(int64_t utcTicks) {
    const SplitTicks s = splitTicks(utcTicks);
    return joinTicks(s.seconds + utcOffsetAt(s.seconds), s.fraction);
}

int64_t localTicksToUtc(int64_t localTicks) {
    const SplitTicks s = splitTicks(localTicks);
    // The local wall-clock fields, read as if they were UTC, then given back
    // to mktime, which finds the moment and the offset that shows them.
    const time_t wall = static_cast<time_t>(s.seconds);
    tm fields{};
    if (!gmtime_r(&wall, &fields)) return localTicks;
    fields.tm_isdst = -1;
    errno = 0;
    const time_t utc = mktime(&fields);
    if (utc == static_cast<time_t>(-1) && errno != 0)
        return joinTicks(s.seconds - utcOffsetAt(s.seconds), s.fraction);
    return joinTicks(utc, s.fraction);
}

double localToUtc(double t) { return ticksToTime(localTicksToUtc(timeToTicks(t))); }
double utcToLocal(double t) { return ticksToTime(utcTicksToLocal(timeToTicks(t))); }

}  // namespace kesto::values
