// Time numbers, ticks and the proleptic Gregorian calendar counted from
// 1601-01-01, the first day of a 400-year cycle.
#include "values/time.h"

#include <cmath>

#include "engine/extended.h"

namespace kesto::values {

namespace {

constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;
constexpr int32_t kFirstYear = 1601;
constexpr int32_t kLastYear = 30827;  // the platform refuses to build later dates

// Day numbers counted from 1970-01-01 (H. Hinnant's civil calendar
// algorithms, with March as the first month so leap days come last).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, CalendarTime& c) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    c.day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int32_t>(m);
    c.year = static_cast<int32_t>(yoe + era * 400 + (m <= 2));
}

const int64_t kDay1601 = daysFromCivil(1601, 1, 1);

bool isLeapYear(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int32_t daysInMonth(int32_t year, int32_t month) {
    static constexpr int8_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Out-of-range values go to the nearer end of lo..hi.
int32_t clampTo(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

int64_t timeToTicks(double t) {
    const double scaled = t * 1e7;
    if (!(scaled >= 0.0) || scaled >= 9223372036854775808.0) return 0;
    return static_cast<int64_t>(std::nearbyint(scaled));
}

double ticksToTime(int64_t ticks) {
    // Divided rather than multiplied by the double nearest 10^-7, whose
    // error alone would move present-day times by several ticks.
    return static_cast<double>(engine::toExtended(static_cast<long double>(ticks) / 1e7L));
}

CalendarTime calendarFromTicks(int64_t ticks) {
    if (ticks < 0) ticks = 0;
    const int64_t days = ticks / kTicksPerDay;
    int64_t rest = ticks % kTicksPerDay;
    CalendarTime c;
    civilFromDays(kDay1601 + days, c);
    c.dayOfWeek = static_cast<int32_t>((days + 1) % 7);  // 1601-01-01 was a Monday
    c.hour = static_cast<int32_t>(rest / kTicksPerHour);
    rest %= kTicksPerHour;
    c.minute = static_cast<int32_t>(rest / kTicksPerMinute);
    rest %= kTicksPerMinute;
    c.second = static_cast<int32_t>(rest / kTicksPerSecond);
    c.milliseconds = static_cast<int32_t>(rest % kTicksPerSecond / kTicksPerMillisecond);
    return c;
}

std::optional<int64_t> ticksFromCalendar(const CalendarTime& c) {
    if (c.year < kFirstYear || c.year > kLastYear || c.month < 1 || c.month > 12) return std::nullopt;
    if (c.day < 1 || c.day > daysInMonth(c.year, c.month)) return std::nullopt;
    if (c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 || c.second < 0 || c.second > 59)
        return std::nullopt;
    if (c.milliseconds < 0 || c.milliseconds > 999) return std::nullopt;
    const int64_t days = daysFromCivil(c.year, c.month, c.day) - kDay1601;
    return days * kTicksPerDay + c.hour * kTicksPerHour + c.minute * kTicksPerMinute +
           c.second * kTicksPerSecond + c.milliseconds * kTicksPerMillisecond;
}

double timeFromParts(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                     int32_t milliseconds) {
    CalendarTime c;
    c.year = clampTo(year, 1601, 9999);
    c.month = clampTo(month, 1, 12);
    c.day = clampTo(day, 1, 31);
    c.hour = clampTo(hour, 0, 23);
    c.minute = clampTo(minute, 0, 59);
    c.second = clampTo(second, 0, 59);
    c.milliseconds = clampTo(milliseconds, 0, 999);
    std::optional<int64_t> ticks = ticksFromCalendar(c);
    // Only the 31st is moved back to the month's last day; the 30th of
    // February stays an impossible date.
    if (!ticks && c.day == 31) {
        for (int32_t d = 30; d >= 28 && !ticks; --d) {
            c.day = d;
            ticks = ticksFromCalendar(c);
        }
    }
    return ticks ? ticksToTime(*ticks) : 0.0;
}

}  // namespace kesto::values
