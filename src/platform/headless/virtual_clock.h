// The virtual clock behind the engine's own pump, used when no backend has
// installed its pump (engine tests, tools). A timer message is always
// waiting, so a loop that looks for one every 50 rounds gets a tick each
// time it looks, and a wait passes its ticks at once. The quit message can
// be scheduled after a number of ticks, standing in for the user closing
// the window. (A player run uses the headless backend's clock instead,
// whose run limit KESTO_QUIT_AFTER_TICKS sets.)
#pragma once
#include <cstdint>

namespace kesto::platform::headless {

inline constexpr int64_t kNeverQuit = -1;

// Ticks passed since the run (or the last reset) began.
int64_t virtualTicks();

// Takes the waiting timer message: one tick passes. Returns false when the
// quit message is waiting instead (it is handled first, as it was posted
// before the next timer message).
bool takeTimerMessage();

// Whether the quit message has been posted and not yet taken; taking it
// clears it (the program is ending; it is posted once).
bool takeQuitMessage();

// Schedules the quit message after n ticks (n >= 0), or never.
void setQuitAfterTicks(int64_t n);

// Back to tick 0 with no quit scheduled.
void resetVirtualClock();

}  // namespace kesto::platform::headless
