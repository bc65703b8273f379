// Time numbers: seconds since 1601-01-01 00:00:00 with 100 ns resolution,
// their platform ticks, the calendar record they split into, local time
// against UTC, and the texts of dates and times.
//
// Splitting and building never change the time zone: a tick count is read as
// a calendar time as it stands. Only localToUtc and utcToLocal consult the
// zone rules (the TZ environment, through the C library).
#pragma once
#include <cstdint>
#include <optional>

#include "values/text.h"

namespace kesto::values {

inline constexpr int64_t kTicksPerSecond = 10000000;
inline constexpr int64_t kTicksPerMillisecond = 10000;
// Seconds from 1601-01-01 to the POSIX epoch 1970-01-01.
inline constexpr int64_t kEpochOffsetSeconds = 11644473600;

// The platform's calendar time record.
struct CalendarTime {
    int32_t year = 1601;
    int32_t month = 1;      // 1-12
    int32_t dayOfWeek = 1;  // 0 = Sunday .. 6
    int32_t day = 1;        // 1-31
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t milliseconds = 0;
};

// t x 10^7 to the nearest tick, ties to even; negative, NaN and values beyond
// 64 bits give 0.
int64_t timeToTicks(double t);
// ticks x 10^-7, to the nearest double.
double ticksToTime(int64_t ticks);

// The calendar time of a tick count (negative counts as 0); every
// non-negative 64-bit count has one, up to the year 30828.
CalendarTime calendarFromTicks(int64_t ticks);
// The tick count of a calendar time; none when a field is out of range or
// the day does not exist in that month (day of week is ignored). Years
// 1601-30827, as the platform accepts.
std::optional<int64_t> ticksFromCalendar(const CalendarTime& c);
inline CalendarTime splitTime(double t) { return calendarFromTicks(timeToTicks(t)); }

// The time number of a calendar time with out-of-range parts clamped; a
// 31st that the month lacks falls back to the 30th, 29th or 28th; any other
// impossible date gives 0.
double timeFromParts(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                     int32_t milliseconds);

// Conversions by the zone rules in force at that moment. A local time that
// a clock change skips or repeats maps to one of its neighbours, so a round
// trip is exact except around those changes. Results are clamped to the
// signed 64-bit tick range and may be negative.
int64_t localTicksToUtc(int64_t localTicks);
int64_t utcTicksToLocal(int64_t utcTicks);
double localToUtc(double t);
double utcToLocal(double t);

// The five date and time texts, e.g. for 5 March 2024 9:07:03:
// " 5.03.2024", " 3/05/2024", "2024-03-05", " 9:07:03", " 9:07:03a".
Text dateTextDots(const CalendarTime& c);
Text dateTextSlashes(const CalendarTime& c);
Text dateTextIso(const CalendarTime& c);
Text timeText24(const CalendarTime& c);
Text timeText12(const CalendarTime& c);

// Attaches the handlers of the date and time elements.
void registerTimeHandlers();

}  // namespace kesto::values
