// The run-time's clock: the one source of "now" for everything that reads
// the local time, and the one way to set it.
//
// By default it is the system clock. When KESTO_CLOCK holds a local time
// "YYYY-MM-DD HH:MM:SS" (the player's --clock) the clock is fixed: it starts
// at that time when first read and advances with the elapsed time, which is
// real time unless a backend installs its own (virtual) elapsed source.
// Setting a fixed clock moves it and never touches the system clock.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "values/time.h"

namespace kesto::values {

// The current local time in ticks since 1601 (local calendar time read
// without zone change), in whole milliseconds as the platform reports it.
int64_t nowLocalTicks();
inline double nowTime() { return ticksToTime(nowLocalTicks()); }

// Sets the local clock. A refusal (no privilege, an impossible date) is
// silent: the clock stays as it was.
void setLocalClock(const CalendarTime& local);

// "YYYY-MM-DD HH:MM:SS", exactly, as a valid local time: its ticks.
std::optional<int64_t> parseClockText(std::string_view text);
// Whether the clock runs from a fixed start (KESTO_CLOCK) rather than the
// system's; reads the environment on first use.
bool clockIsFixed();

// A monotonic count of 100 ns units; only differences are used.
using ElapsedSource = int64_t (*)();
void setElapsedSource(ElapsedSource source);  // null: the system's steady clock

// Receives the local time to set; returns false when the platform refuses.
using ClockSetter = bool (*)(const CalendarTime& local);
// Null restores the default: move the fixed clock, or set the system clock.
void setClockSetter(ClockSetter setter);

// Forgets the start, the elapsed source and the setter; the environment is
// read again on the next use.
void resetClockForTests();

}  // namespace kesto::values
