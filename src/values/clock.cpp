// The run-time's clock: the system's local time, or a fixed start that
// advances with the elapsed time.
#include "values/clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kesto::values {

namespace {

// Gives the run-time's local time from one of two sources, chosen when startClock first runs. A
// fixed clock holds a pair, a local time and the elapsed count taken with it, and a reading adds
// the ticks elapsed since; otherwise the system's real-time clock is read and converted to local
// ticks. Moving the fixed clock or changing its elapsed source replaces the pair through
// startFixedAt. An installed setter takes over setting but not reading.
struct ClockState {
    bool started = false;
    bool fixed = false;
    int64_t startLocalTicks = 0;  // fixed clock: local time at elapsedAtStart
    int64_t elapsedAtStart = 0;
    ElapsedSource source = nullptr;
    ClockSetter setter = nullptr;
};
ClockState state;

int64_t steadyElapsed() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

int64_t elapsed() { return state.source ? state.source() : steadyElapsed(); }

int64_t wholeMilliseconds(int64_t ticks) { return ticks - ticks % kTicksPerMillisecond; }

int64_t systemLocalTicks() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Seconds move from the 1970 epoch to 1601 before scaling; nanoseconds become 100 ns ticks, so
    // 1234 ns adds 12.
    const int64_t utc = (static_cast<int64_t>(now.tv_sec) + kEpochOffsetSeconds) * kTicksPerSecond + now.tv_nsec / 100;
    return utcTicksToLocal(utc);
}

bool setSystemClock(const CalendarTime& local) {
    const std::optional<int64_t> ticks = ticksFromCalendar(local);
    if (!ticks) return false;
    const int64_t utc = localTicksToUtc(*ticks);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(utc / kTicksPerSecond - kEpochOffsetSeconds);
    ts.tv_nsec = static_cast<long>(utc % kTicksPerSecond * 100);
    return clock_settime(CLOCK_REALTIME, &ts) == 0;
}

void startFixedAt(int64_t localTicks) {
    state.fixed = true;
    state.startLocalTicks = localTicks;
    state.elapsedAtStart = elapsed();
}

void startClock() {
    if (state.started) return;
    // Set before the environment is read, so a missing or malformed value is not looked up or
    // reported again on later calls.
    state.started = true;
    const char* given = std::getenv("KESTO_CLOCK");
    if (!given) return;
    if (const std::optional<int64_t> start = parseClockText(given)) {
        startFixedAt(*start);
    } else {
        std::fprintf(stderr, "kesto: KESTO_CLOCK \"%s\" is not a local time \"YYYY-MM-DD HH:MM:SS\"; "
                             "using the system clock\n", given);
    }
}

// The caller guarantees that at + n lies within s. On failure value holds the digits read so far.
bool digitsAt(std::string_view s, size_t at, size_t n, int32_t& value) {
    value = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

int64_t nowLocalTicks() {
    startClock();
    if (!state.fixed) return wholeMilliseconds(systemLocalTicks());
    // Rounding comes after the sum, so fractions of a millisecond still accumulate between
    // readings.
    return wholeMilliseconds(state.startLocalTicks + (elapsed() - state.elapsedAtStart));
}

void setLocalClock(const CalendarTime& local) {
    // Settles whether the clock is fixed first; otherwise a set before any reading would reach the
    // system clock despite KESTO_CLOCK.
    startClock();
    if (state.setter) {
        state.setter(local);
    } else if (state.fixed) {
        if (const std::optional<int64_t> ticks = ticksFromCalendar(local)) startFixedAt(*ticks);
    } else {
        setSystemClock(local);  // refused without privilege: nothing to report
    }
}

std::optional<int64_t> parseClockText(std::string_view text) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    CalendarTime c;
    if (!digitsAt(text, 0, 4, c.year) || !digitsAt(text, 5, 2, c.month) || !digitsAt(text, 8, 2, c.day) ||
        !digitsAt(text, 11, 2, c.hour) || !digitsAt(text, 14, 2, c.minute) || !digitsAt(text, 17, 2, c.second))
        return std::nullopt;
    // The digit tests alone would accept month 13; the conversion turns such dates down.
    return ticksFromCalendar(c);
}

bool clockIsFixed() {
    startClock();
    return state.fixed;
}

void setElapsedSource(ElapsedSource source) {
    // A fixed clock keeps its reading across the change of source.
    const bool rebase = state.started && state.fixed;
    // Read through the old source before it is replaced. With start 1000 and elapsed going from 50
    // to 80, now is 1030, which is then paired with the new source's count.
    const int64_t now = rebase ? state.startLocalTicks + (elapsed() - state.elapsedAtStart) : 0;
    state.source = source;
    if (rebase) startFixedAt(now);
}

void setClockSetter(ClockSetter setter) { state.setter = setter; }

void resetClockForTests() { state = ClockState{}; }

}  // namespace kesto::values
