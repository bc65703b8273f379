// Time numbers and ticks, the calendar against the C library's, building
// times from parts, the texts, zone conversion, the run-time clock and the
// return code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "compiler/catalogue.h"
#include "engine/handlers.h"
#include "engine/items.h"
#include "host/host_state.h"
#include "values/clock.h"
#include "values/system_functions.h"
#include "values/time.h"

namespace kesto::testing {
namespace {

using values::CalendarTime;
using values::kTicksPerSecond;

// NaN compares unequal to everything, itself included, so the tables use it as an input and not as
// an expected value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The time number of a calendar time by the C library's own calendar.
double referenceTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    // Zeroed first, so that the fields not set below, the daylight saving flag among them, hold
    // defined values when the C library reads the struct.
    tm fields{};
    // The C struct counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    fields.tm_year = y - 1900;
    fields.tm_mon = mo - 1;
    fields.tm_mday = d;
    fields.tm_hour = h;
    fields.tm_min = mi;
    fields.tm_sec = s;
    // timegm reads the fields as UTC, whatever TZ says. The zone tests rely on this: their
    // reference values stay the same inside a ZoneScope.
    const int64_t posix = timegm(&fields);
    // The sum is formed in long double and narrowed once, so where that type is wider than double
    // the fraction is not rounded twice. The tests compare with EXPECT_EQ, so a result one double
    // away would fail.
    return static_cast<double>(static_cast<long double>(posix + values::kEpochOffsetSeconds) + ms / 1000.0L);
}

// There is no milliseconds parameter, so the time number is whole and the cast to an integer loses
// nothing before scaling.
int64_t referenceTicks(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return int64_t(referenceTime(y, mo, d, h, mi, s)) * kTicksPerSecond;
}

// Sets TZ for the test's lifetime and restores the previous zone.
class ZoneScope {
public:
    // TZ belongs to the whole process, so two scopes must not overlap on different threads. tzset
    // follows each change to make the C library take up the new value.
    explicit ZoneScope(const char* zone) {
        // The old value is copied before setenv runs, because the pointer from getenv may not
        // survive a change to the environment. The comma puts both assignments under the if.
        if (const char* old = std::getenv("TZ")) saved_ = old, hadZone_ = true;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope() {
        if (hadZone_) ::setenv("TZ", saved_.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string saved_;
    // Tells an unset TZ from one set to an empty text, which the destructor has to restore
    // differently.
    bool hadZone_ = false;
};

// ---- ticks ------------------------------------------------------------------

TEST(TimeTicks, ScaleRoundAndInvalidValues) {
    // One tick is 1e-7 s and the nearest tick wins: 0.00000004 s is 0.4 ticks and gives 0,
    // 0.00000006 s is 0.6 and gives 1. At the top, 9e11 s is 9e18 ticks, under the 64-bit limit of
    // about 9.22e18, while 1e12 s would be 1e19 and gives 0, as negatives, NaN and the infinities
    // do.
    const struct {
        double t;
        int64_t ticks;
    } cases[] = {
        {0, 0},
        {1, kTicksPerSecond},
        {59.9999999, 599999999},
        {59.99999996, 600000000},   // rounds up into the next minute
        {0.00000004, 0},
        {0.00000006, 1},
        {-1, 0},
        {-0.00000004, 0},
        {kNaN, 0},
        {kInf, 0},
        {-kInf, 0},
        {1e12, 0},                  // beyond 64 bits
        {9e11, 9000000000000000000},        // near the top, still in range
    };
    for (auto c : cases) EXPECT_EQ(values::timeToTicks(c.t), c.ticks) << c.t;
}

TEST(TimeTicks, BackToSecondsKeepsSevenDecimals) {
    EXPECT_EQ(values::ticksToTime(599999999), 59.9999999);
    // Present-day times: the nearest double, not one several ticks off.
    EXPECT_EQ(values::ticksToTime(13353638400LL * kTicksPerSecond + 1234567), 13353638400.1234567);
    // Doubles near 1.3e10 lie about 19 ticks apart, so the literal stands for the double closest
    // to the tick count and the conversion must land on that same one.
    EXPECT_EQ(values::ticksToTime(133669746011229984), 13366974601.1229984);
    // Negative ticks keep their sign in this direction, whereas timeToTicks turns negative times
    // into 0.
    EXPECT_EQ(values::ticksToTime(-kTicksPerSecond), -1.0);
    // A tick count survives the round trip while doubles lie closer together than one tick. The
    // largest value here is about 2e8 s, where the spacing is about 0.3 ticks; a present-day time
    // would not come back exactly.
    for (int64_t ticks : {int64_t(1), int64_t(123456789), int64_t(2000000000000007)})
        EXPECT_EQ(values::timeToTicks(values::ticksToTime(ticks)), ticks);
}

// ---- calendar ---------------------------------------------------------------

TEST(Calendar, AgreesWithTheCLibraryOverTheWholeRange) {
    // Pseudo-random moments from 1601 to the last representable tick, and
    // the days around the century and leap-day boundaries.
    std::vector<int64_t> samples = {0, INT64_MAX, referenceTicks(1700, 2, 28), referenceTicks(1700, 3, 1),
                                    referenceTicks(2000, 2, 29) + 86399 * kTicksPerSecond,
                                    referenceTicks(2100, 3, 1) - 1, referenceTicks(9999, 12, 31)};
    // The fixed seed makes each run test the same moments, so a failure can be repeated. The
    // generator relies on unsigned arithmetic wrapping modulo 2^64, which is well defined.
    uint64_t x = 12345;
    for (int i = 0; i < 2000; ++i) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift clears the top bit, so the cast gives a value from 0 to INT64_MAX and no
        // negative sample.
        samples.push_back(int64_t(x >> 1));
    }
    for (int64_t ticks : samples) {
        const CalendarTime c = values::calendarFromTicks(ticks);
        // Samples are never negative, so the division rounds down to the whole second. Moments
        // before 1970 then become negative POSIX times.
        const time_t posix = time_t(ticks / kTicksPerSecond - values::kEpochOffsetSeconds);
        tm ref{};
        // Asserted, because the comparisons below mean nothing if the library could not fill the
        // struct.
        ASSERT_NE(gmtime_r(&posix, &ref), nullptr);
        SCOPED_TRACE(ticks);
        EXPECT_EQ(c.year, ref.tm_year + 1900);
        EXPECT_EQ(c.month, ref.tm_mon + 1);
        EXPECT_EQ(c.day, ref.tm_mday);
        EXPECT_EQ(c.dayOfWeek, ref.tm_wday);
        EXPECT_EQ(c.hour, ref.tm_hour);
        EXPECT_EQ(c.minute, ref.tm_min);
        EXPECT_EQ(c.second, ref.tm_sec);
        // The remainder is taken first and then cut to whole milliseconds of 10000 ticks: 1234567
        // ticks into a second give 123.
        EXPECT_EQ(c.milliseconds, ticks % kTicksPerSecond / 10000);
        // INT64_MAX falls in the year 30828, which ticksFromCalendar refuses, so the way back is
        // checked up to 30827.
        if (c.year <= 30827) {
            // The calendar holds nothing finer than a millisecond, so the way back yields the tick
            // count with its last four digits cleared. An empty result also fails here, since it
            // equals no number.
            EXPECT_EQ(values::ticksFromCalendar(c), ticks - ticks % 10000);
        }
    }
}

TEST(Calendar, StartOfTheCountAndNegativeTicks) {
    // Each negative count must read exactly like 0, down to INT64_MIN, which has no positive
    // counterpart in 64 bits.
    for (int64_t ticks : {int64_t(0), int64_t(-1), INT64_MIN}) {
        const CalendarTime c = values::calendarFromTicks(ticks);
        EXPECT_EQ(c.year, 1601);
        EXPECT_EQ(c.month, 1);
        EXPECT_EQ(c.day, 1);
        EXPECT_EQ(c.dayOfWeek, 1);  // a Monday
        EXPECT_EQ(c.hour + c.minute + c.second + c.milliseconds, 0);
    }
}

TEST(Calendar, BuildingRefusesImpossibleFields) {
    // The third value in each row is the day of the week, ahead of the day of the month. It plays
    // no part in validity: 1601-01-01 was a Monday, yet is accepted with 0 there. The leap rows
    // cover the century rule: 2000 has a 29 February, 1900 has not.
    const struct {
        CalendarTime c;
        bool valid;
    } cases[] = {
        {{2024, 2, 0, 29}, true},
        {{2023, 2, 0, 29}, false},
        {{2000, 2, 0, 29}, true},
        {{1900, 2, 0, 29}, false},
        {{2024, 4, 0, 31}, false},
        {{2024, 12, 0, 31}, true},
        {{2024, 1, 0, 0}, false},
        {{2024, 0, 0, 1}, false},
        {{2024, 13, 0, 1}, false},
        {{1600, 12, 0, 31}, false},
        {{1601, 1, 0, 1}, true},
        {{30827, 12, 0, 31, 23, 59, 59, 999}, true},
        {{30828, 1, 0, 1}, false},
        {{2024, 1, 0, 1, 24}, false},
        {{2024, 1, 0, 1, 0, 60}, false},
        {{2024, 1, 0, 1, 0, 0, 60}, false},
        {{2024, 1, 0, 1, 0, 0, 0, 1000}, false},
        {{2024, 1, 0, 1, -1}, false},
        {{2024, 1, 6, 1, 0, 0, 0, -1}, false},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(values::ticksFromCalendar(k.c).has_value(), k.valid)
            << k.c.year << "-" << k.c.month << "-" << k.c.day << " " << k.c.hour << ":" << k.c.minute << ":"
            << k.c.second << "." << k.c.milliseconds;
    }
}

// ---- time from parts ----------------------------------------------------------

TEST(TimeFromParts, ClampsAndFallsBackFromThe31st) {
    const int32_t kMin = INT32_MIN;  // what an integer operand of NaN gives
    // Fields are clamped one by one before the date is judged: month 13 becomes 12, hour 25
    // becomes 23, day 45 becomes 31, and years stop at 9999. Then a day of 31 falls back to the
    // month's last day, but 30 February is not moved and gives 0. That 0 is also the correct
    // number for 1601-01-01, so the result alone does not tell the two apart.
    const struct {
        int32_t y, mo, d, h, mi, s, ms;
        double expected;
    } cases[] = {
        {1601, 1, 1, 0, 0, 0, 0, 0},
        {2024, 2, 30, 0, 0, 0, 0, 0},
        {2023, 2, 29, 0, 0, 0, 0, 0},
        {2024, 2, 31, 0, 0, 0, 0, referenceTime(2024, 2, 29)},
        {2023, 2, 31, 0, 0, 0, 0, referenceTime(2023, 2, 28)},
        {2023, 4, 31, 0, 0, 0, 0, referenceTime(2023, 4, 30)},
        {2024, 2, 45, 0, 0, 0, 0, referenceTime(2024, 2, 29)},  // 45 clamps to 31 first
        {2024, 13, 1, 0, 0, 0, 0, referenceTime(2024, 12, 1)},
        {2024, 0, 1, 0, 0, 0, 0, referenceTime(2024, 1, 1)},
        {2024, -7, 0, 0, 0, 0, 0, referenceTime(2024, 1, 1)},
        {2024, 3, 5, 25, 0, 0, 0, referenceTime(2024, 3, 5, 23)},
        {2024, 3, 5, -1, -1, -1, -1, referenceTime(2024, 3, 5)},
        {2024, 3, 5, 9, 60, 61, 1000, referenceTime(2024, 3, 5, 9, 59, 59, 999)},
        {2024, 3, 5, 9, 7, 3, 250, referenceTime(2024, 3, 5, 9, 7, 3, 250)},
        {1600, 1, 1, 0, 0, 0, 0, 0},
        {kMin, kMin, kMin, kMin, kMin, kMin, kMin, 0},
        {10000, 6, 1, 0, 0, 0, 0, referenceTime(9999, 6, 1)},
        {INT32_MAX, 12, 31, 0, 0, 0, 0, referenceTime(9999, 12, 31)},
    };
    for (auto c : cases) {
        EXPECT_EQ(values::timeFromParts(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms), c.expected)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s << "." << c.ms;
    }
}

// ---- texts --------------------------------------------------------------------

TEST(TimeTexts, FiveFormsWithSpacedLeadingZeros) {
    // The space replaces a leading zero in the first field only: the slash form has " 3/05/2024",
    // with the day's zero kept, and the ISO form keeps all its zeros. On the 12-hour clock hours 0
    // and 12 both print as 12, with a and p, and 13 prints as " 1". NaN reads as the start of the
    // count.
    const struct {
        double t;
        const char *dots, *slashes, *iso, *clock24, *clock12;
    } cases[] = {
        {referenceTime(2024, 3, 5, 9, 7, 3), " 5.03.2024", " 3/05/2024", "2024-03-05", " 9:07:03", " 9:07:03a"},
        {referenceTime(2024, 12, 25, 0, 30), "25.12.2024", "12/25/2024", "2024-12-25", " 0:30:00", "12:30:00a"},
        {referenceTime(2024, 10, 1, 12), " 1.10.2024", "10/01/2024", "2024-10-01", "12:00:00", "12:00:00p"},
        {referenceTime(2024, 1, 31, 11, 59, 59), "31.01.2024", " 1/31/2024", "2024-01-31", "11:59:59", "11:59:59a"},
        {referenceTime(2024, 1, 31, 13, 0, 9), "31.01.2024", " 1/31/2024", "2024-01-31", "13:00:09", " 1:00:09p"},
        {referenceTime(2024, 1, 31, 23, 59, 59), "31.01.2024", " 1/31/2024", "2024-01-31", "23:59:59", "11:59:59p"},
        {kNaN, " 1.01.1601", " 1/01/1601", "1601-01-01", " 0:00:00", "12:00:00a"},
    };
    for (const auto& c : cases) {
        // The time is split once and all five texts are made from the same calendar value.
        const CalendarTime cal = values::splitTime(c.t);
        SCOPED_TRACE(c.iso);
        EXPECT_STREQ(values::dateTextDots(cal).chars(), c.dots);
        EXPECT_STREQ(values::dateTextSlashes(cal).chars(), c.slashes);
        EXPECT_STREQ(values::dateTextIso(cal).chars(), c.iso);
        EXPECT_STREQ(values::timeText24(cal).chars(), c.clock24);
        EXPECT_STREQ(values::timeText12(cal).chars(), c.clock12);
    }
}

// ---- local time and UTC --------------------------------------------------------

TEST(TimeZone, UsesTheOffsetInForceOnThatDate) {
    // Declared first so that the zone holds for the whole test and is restored on leaving it. The
    // named zone needs the system's zone data.
    ZoneScope zone("Europe/Prague");
    // Local time is one hour ahead of UTC in winter and two in summer. The two rows for 31 March
    // sit on either side of the jump from 02:00 to 03:00: 01:59:59 less one hour is 00:59:59, and
    // 03:00 less two hours is 01:00, one second later in UTC.
    const struct {
        double local, utc;
    } cases[] = {
        {referenceTime(2024, 1, 15, 12), referenceTime(2024, 1, 15, 11)},            // CET
        {referenceTime(2024, 7, 15, 12, 0, 0, 500), referenceTime(2024, 7, 15, 10, 0, 0, 500)},  // CEST
        {referenceTime(2024, 3, 31, 1, 59, 59), referenceTime(2024, 3, 31, 0, 59, 59)},
        {referenceTime(2024, 3, 31, 3), referenceTime(2024, 3, 31, 1)},
        {referenceTime(1950, 7, 1), referenceTime(1950, 6, 30, 23)},                  // no summer time then
    };
    for (auto c : cases) {
        EXPECT_EQ(values::localToUtc(c.local), c.utc) << std::fixed << c.local;
        EXPECT_EQ(values::utcToLocal(c.utc), c.local) << std::fixed << c.utc;
    }
}

TEST(TimeZone, RoundTripIsExactExceptAroundClockChanges) {
    ZoneScope zone("Europe/Prague");
    for (double t : {referenceTime(2024, 2, 1, 8, 30), referenceTime(2024, 8, 1, 8, 30, 1, 123)}) {
        EXPECT_EQ(values::localToUtc(values::utcToLocal(t)), t);
        EXPECT_EQ(values::utcToLocal(values::localToUtc(t)), t);
    }
    // 02:30 on the spring day is skipped by the clock: no UTC moment shows it.
    const double skipped = referenceTime(2024, 3, 31, 2, 30);
    // Either offset misses: less one hour gives 01:30 UTC, which reads back as 03:30, and less two
    // hours gives 00:30 UTC, which reads back as 01:30.
    EXPECT_NE(values::utcToLocal(values::localToUtc(skipped)), skipped);
    // 02:30 on the autumn day happens twice; one of the two UTC moments is
    // chosen and both of them read back as 02:30 local.
    const double repeated = referenceTime(2024, 10, 27, 2, 30);
    // The clock goes back at 01:00 UTC, so 00:30 UTC shows 02:30 with the summer offset and 01:30
    // UTC shows it with the winter one. The test accepts either, so it does not fix which is
    // chosen.
    const double utc = values::localToUtc(repeated);
    EXPECT_TRUE(utc == referenceTime(2024, 10, 27, 0, 30) || utc == referenceTime(2024, 10, 27, 1, 30)) << utc;
    EXPECT_EQ(values::utcToLocal(referenceTime(2024, 10, 27, 0, 30)), repeated);
    EXPECT_EQ(values::utcToLocal(referenceTime(2024, 10, 27, 1, 30)), repeated);
}

TEST(TimeZone, EdgesOfTheRangeNeitherWrapNorOverflow) {
    // In this form of TZ the number is what must be added to local time to get UTC, so a zone east
    // of Greenwich has a minus sign.
    ZoneScope zone("XST-3");  // three hours east, no tzdata needed
    EXPECT_EQ(values::localToUtc(0), -10800.0);  // before the count starts: negative
    // The input is raised to 0 before the three hours are added. A result of localToUtc below 0
    // therefore does not convert back: local 0 gives -10800, which reads back as 10800.
    EXPECT_EQ(values::utcToLocal(-5), 10800.0);  // negative reads as 0
    EXPECT_EQ(values::utcToLocal(kNaN), 10800.0);
    // Adding three hours would pass the 64-bit limit, so the result stays at the limit.
    EXPECT_EQ(values::utcTicksToLocal(INT64_MAX), INT64_MAX);
    EXPECT_EQ(values::localTicksToUtc(INT64_MAX), INT64_MAX - 10800 * kTicksPerSecond);
    // Only 5 ticks of room remain below, so subtracting three hours stops at INT64_MIN instead of
    // wrapping to a large positive count.
    EXPECT_EQ(values::localTicksToUtc(INT64_MIN + 5), INT64_MIN);
}

// ---- the clock -----------------------------------------------------------------

int64_t fakeElapsed = 0;
// Returns ticks. Tests move time on by adding to fakeElapsed, so no test has to sleep.
int64_t readFakeElapsed() { return fakeElapsed; }

// SetUp does not clear this, so check setterCalls before relying on its fields.
CalendarTime lastSet;
int setterCalls = 0;
// Records the call before refusing, so a test can see both what was passed and what a refusal
// leads to.
bool refusingSetter(const CalendarTime& c) {
    lastSet = c;
    ++setterCalls;
    return false;
}

// The clock's state and the KESTO_CLOCK variable are shared by the whole process, so each test
// starts and ends with a reset.
class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        values::resetClockForTests();
        // A start other than zero shows that the clock counts from its first reading of the
        // source: a fixed start must read back exactly, without these 777 ticks added.
        fakeElapsed = 777;
        setterCalls = 0;
    }
    void TearDown() override {
        ::unsetenv("KESTO_CLOCK");
        values::resetClockForTests();
    }
    // The variable stays set until TearDown removes it, so a later reset within the same test
    // would still find it.
    static void fixClock(const char* text) {
        ::setenv("KESTO_CLOCK", text, 1);
        values::setElapsedSource(&readFakeElapsed);
    }
};

TEST(ClockText, AcceptsOnlyTheExactFormOfAValidTime) {
    // The refusal mark is -1 because 0 is a valid result, that of 1601-01-01 00:00:00. The refused
    // rows cover impossible dates as well as a missing digit, a wrong separator, a trailing space
    // and missing seconds.
    const struct {
        const char* text;
        double expected;  // -1: refused
    } cases[] = {
        {"2026-01-02 03:04:05", referenceTime(2026, 1, 2, 3, 4, 5)},
        {"1601-01-01 00:00:00", 0},
        {"2024-02-29 23:59:59", referenceTime(2024, 2, 29, 23, 59, 59)},
        {"2023-02-29 00:00:00", -1},
        {"2026-01-02 24:00:00", -1},
        {"2026-1-02 03:04:05", -1},
        {"2026-01-02T03:04:05", -1},
        {"2026-01-02 03:04:05 ", -1},
        {"2026-01-02 03:04", -1},
        {"20x6-01-02 03:04:05", -1},
        {"1600-12-31 23:59:59", -1},
        {"", -1},
    };
    for (auto c : cases) {
        const std::optional<int64_t> ticks = values::parseClockText(c.text);
        if (c.expected < 0) EXPECT_FALSE(ticks) << c.text;
        else EXPECT_EQ(ticks, values::timeToTicks(c.expected)) << c.text;
    }
}

TEST_F(ClockTest, FixedStartAdvancesWithTheElapsedTimeInWholeMilliseconds) {
    fixClock("2026-01-02 03:04:05");
    const double start = referenceTime(2026, 1, 2, 3, 4, 5);
    EXPECT_TRUE(values::clockIsFixed());
    EXPECT_EQ(values::nowTime(), start);
    // The 2509999 ticks are 250.9999 ms and are cut to 250, not rounded to 251. The expected 15.25
    // is exact in binary, so equality is a fair test.
    fakeElapsed += 15 * kTicksPerSecond + 2509999;  // 15.2509999 s
    EXPECT_EQ(values::nowTime(), start + 15.25);
}

TEST_F(ClockTest, ChangingTheElapsedSourceKeepsTheReading) {
    fixClock("2026-01-02 03:04:05");
    fakeElapsed += 3 * kTicksPerSecond;
    const double before = values::nowTime();
    // The two sources share no starting point, so the clock has to carry its reading over and
    // count on from the new source's current value. The upper bound of 5 s leaves room for a slow
    // machine.
    values::setElapsedSource(nullptr);  // the steady clock reads something else entirely
    const double after = values::nowTime();
    EXPECT_GE(after, before);
    EXPECT_LT(after, before + 5);
}

TEST_F(ClockTest, SettingAFixedClockMovesIt) {
    fixClock("2026-01-02 03:04:05");
    CalendarTime target = values::splitTime(referenceTime(2024, 3, 5, 9, 7, 3, 250));
    values::setLocalClock(target);
    EXPECT_EQ(values::nowTime(), referenceTime(2024, 3, 5, 9, 7, 3, 250));
    // Elapsed time now counts from the moment of setting, so one second takes 9:07:03.250 to
    // 9:07:04.250.
    fakeElapsed += kTicksPerSecond;
    EXPECT_EQ(values::nowTime(), referenceTime(2024, 3, 5, 9, 7, 4, 250));
    // An impossible date leaves the clock as it was.
    target.year = 40000;
    // The year 40000 is past the last one ticksFromCalendar accepts, 30827.
    values::setLocalClock(target);
    EXPECT_EQ(values::nowTime(), referenceTime(2024, 3, 5, 9, 7, 4, 250));
}

TEST_F(ClockTest, ARefusingSetterLeavesTheClockAndReportsNothing) {
    values::setClockSetter(&refusingSetter);
    fixClock("2026-01-02 03:04:05");
    // With a setter installed, even a fixed clock asks it first, and its refusal keeps the old
    // reading. The test above installs none, and there the clock moves.
    values::setLocalClock(values::splitTime(referenceTime(2030, 6, 1)));
    EXPECT_EQ(setterCalls, 1);
    EXPECT_EQ(lastSet.year, 2030);
    EXPECT_EQ(values::nowTime(), referenceTime(2026, 1, 2, 3, 4, 5));
}

TEST_F(ClockTest, WithoutAFixedStartItIsTheSystemsLocalTime) {
    ZoneScope zone("XST-3");
    ::setenv("KESTO_CLOCK", "not a time", 1);  // refused with a message: the system clock
    EXPECT_FALSE(values::clockIsFixed());
    // std::time gives UTC, so the zone's three hours are added by hand.
    const double expected = double(std::time(nullptr) + values::kEpochOffsetSeconds + 3 * 3600);
    const double now = values::nowTime();
    // std::time drops the fraction, so the reading may be nearly a second ahead even before any
    // delay between the two calls.
    EXPECT_NEAR(now, expected, 2.0);
    // Whole milliseconds, to the resolution a double has at present-day
    // times (about 19 ticks): a millisecond need not survive exactly.
    const int64_t offMillisecond = values::timeToTicks(now) % 10000;
    // The nearest double may lie below the millisecond as well as above it: 5 ticks short leaves a
    // remainder of 9995, hence the second half of the test.
    EXPECT_TRUE(offMillisecond <= 32 || offMillisecond >= 10000 - 32) << offMillisecond;
}

// ---- handlers through items ----------------------------------------------------

engine::Item constantItem(double v) {
    // Builds an operand as the engine would meet it: an item whose handler is the number
    // constant's and which carries the value.
    engine::Item it;
    it.handler = engine::Handler(&engine::hNumberConstant);
    it.setConstant(v);
    return it;
}

TEST_F(ClockTest, TheSetClockCommandPassesTheSplitOperand) {
    // Registration comes before the lookup below, which must then find a handler for this command.
    values::registerTimeHandlers();
    values::setClockSetter(&refusingSetter);
    const auto handler = reinterpret_cast<void (*)()>(compiler::handlerFor(484, compiler::Context::Command));
    ASSERT_NE(handler, nullptr);
    // The command's item is followed by its operand. The extra 0.0004 s is less than a millisecond
    // and must not show in the split fields.
    engine::Item items[2] = {{}, constantItem(referenceTime(2024, 3, 5, 9, 7, 3, 250) + 0.0004)};
    items[0].handler = engine::Handler(handler);
    // The handler is called directly, so the test puts ip where the handler expects it: past the
    // command's own item, on the operand.
    engine::ip = items + 1;
    handler();
    // The handler must use up exactly one operand and leave ip just behind it, or whatever ran
    // next would start at the wrong item.
    EXPECT_EQ(static_cast<engine::Item*>(engine::ip), items + 2);
    // Asserted, because without a call lastSet could still hold the value of an earlier test.
    ASSERT_EQ(setterCalls, 1);
    const CalendarTime& c = lastSet;
    EXPECT_EQ(c.year, 2024);
    EXPECT_EQ(c.month, 3);
    EXPECT_EQ(c.day, 5);
    // Days count from Sunday as 0, so 2 is a Tuesday. The value comes from splitting the time
    // number.
    EXPECT_EQ(c.dayOfWeek, 2);
    EXPECT_EQ(c.hour, 9);
    EXPECT_EQ(c.minute, 7);
    EXPECT_EQ(c.second, 3);
    EXPECT_EQ(c.milliseconds, 250);
}

// ---- return code ---------------------------------------------------------------

TEST(ReturnCode, RoundsHalfUpAndLimitsToThirtyTwoBits) {
    // The row 2.5 to 3 rules out rounding halves to even, which would give 2. For
    // 0.49999999999999994, adding 0.5 in double already rounds to 1, so cutting that sum would
    // wrongly give 1. Values from 2^32 up to the signed 64-bit limit give the largest code, but
    // past that limit the result drops to 0.
    const struct {
        double v;
        uint32_t code;
    } cases[] = {
        {7, 7},
        {2.5, 3},
        {3.5, 4},
        {2.4999, 2},
        {0.49999999999999994, 0},  // no early rounding of the sum
        {-0.5, 0},
        {-5, 0},
        {4294967294.6, 4294967295u},
        {4294967295, 4294967295u},
        {4294967296, 4294967295u},
        {1e18, 4294967295u},
        {1e19, 0},   // beyond 64 bits: the integer indefinite, a negative value
        {kInf, 0},
        {kNaN, 0},
    };
    for (auto c : cases) EXPECT_EQ(values::returnCodeFromNumber(c.v), c.code) << c.v;
}

}  // namespace
}  // namespace kesto::testing
