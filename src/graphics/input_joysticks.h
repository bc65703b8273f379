// Joysticks 0-3, polled through the platform when the program reads one:
// readings are cached for the rest of the tick, small jitter of the raw
// position is ignored, and a missing joystick reads centred and is not
// asked again for 90 ticks.
#pragma once
#include <array>
#include <cstdint>

#include "platform/input.h"

namespace kesto::gfx {

inline constexpr int32_t kJoysticks = 4;
inline constexpr int32_t kJoystickRetryTicks = 90;

struct JoystickState {
    double axis[3] = {0, 0, 0};  // x, y, z in -1..1, y up
    bool button[4] = {false, false, false, false};
    double lastRaw[3] = {-1e300, -1e300, -1e300};  // the first reading always counts
    int32_t countdown = -1;  // >= 0: not asked again until it runs out
    bool readThisTick = false;
};

extern std::array<JoystickState, kJoysticks> gJoysticks;

// Brings joystick n (0-3) up to date when it has not been read this tick
// and is not waiting out a failure.
void pollJoystick(int32_t n, platform::InputDevices* system);

// One axis from a raw position: the new value, or `previous` when the
// position moved by no more than the range / 512 since `lastRaw` (which
// then follows the position). `upPositive` flips the direction (y).
double joystickAxis(int32_t position, int32_t min, int32_t max, bool upPositive, double previous, double& lastRaw);

// Tick: every countdown runs down and every reading goes stale.
void joysticksTick();

void resetJoysticks();

}  // namespace kesto::gfx
