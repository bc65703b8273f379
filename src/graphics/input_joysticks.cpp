// Joystick polling and axis scaling.
#include "graphics/input_joysticks.h"

#include <algorithm>
#include <cmath>

#include "host/tick_work.h"

namespace kesto::gfx {

// Polls joysticks on demand and caches the results in gJoysticks. pollJoystick reads a device at
// most once per tick and scales its raw positions through joystickAxis; a failed read centres the
// stick and starts a countdown that blocks polling. joysticksTick expires both states, and the
// busy flag lets it report its tick work done once no countdown remains.
std::array<JoystickState, kJoysticks> gJoysticks;

namespace {

// False while no joystick has been read this tick or waits out a failure:
// the tick then has nothing to count down or mark stale.
bool anyJoystickBusy = false;

void readFailed(JoystickState& j) {
    std::fill(std::begin(j.axis), std::end(j.axis), 0.0);
    std::fill(std::begin(j.button), std::end(j.button), false);
    j.countdown = kJoystickRetryTicks;
}

}  // namespace

double joystickAxis(int32_t position, int32_t min, int32_t max, bool upPositive, double previous, double& lastRaw) {
    const int64_t range = int64_t(max) - min + 1;
    // Also catches max below min, which std::clamp must not be given.
    if (range <= 2) return 0.0;
    const int64_t p = std::clamp<int64_t>(position, min, max);
    // Integer division: a range of 65536 ignores moves up to 128, while one under 512 ignores only
    // an unchanged position.
    if (std::fabs(double(p) - lastRaw) <= double(range / 512)) return previous;
    lastRaw = double(p);
    // For 0..65535, position 0 gives -1, 32768 gives 0 and 65535 gives 0.99997, rounded to 1;
    // upPositive negates these.
    const int64_t twice = upPositive ? int64_t(min) + max - 2 * p + 1 : 2 * p - min - max - 1;
    return std::nearbyint(1000.0 * double(twice) / double(range)) / 1000.0;
}

void pollJoystick(int32_t n, platform::InputDevices* system) {
    if (n < 0 || n >= kJoysticks) return;
    JoystickState& j = gJoysticks[n];
    if (j.readThisTick || j.countdown >= 0) return;
    j.readThisTick = true;
    anyJoystickBusy = true;
    host::tickWorkComing(host::kJoysticksWork);
    platform::JoystickReading r;
    if (!system || !system->readJoystick(n, r)) return readFailed(j);
    j.axis[0] = joystickAxis(r.x, r.xMin, r.xMax, false, j.axis[0], j.lastRaw[0]);
    j.axis[1] = joystickAxis(r.y, r.yMin, r.yMax, true, j.axis[1], j.lastRaw[1]);
    j.axis[2] = joystickAxis(r.z, r.zMin, r.zMax, false, j.axis[2], j.lastRaw[2]);
    for (int32_t b = 0; b < 4; ++b) j.button[b] = (r.buttons >> b) & 1u;
}

void joysticksTick() {
    if (anyJoystickBusy) {
        // Rebuilt from the countdowns, so successful reads alone keep the work going for just one
        // tick.
        anyJoystickBusy = false;
        for (JoystickState& j : gJoysticks) {
            // From 90 it takes 91 calls to reach -1.
            if (j.countdown >= 0) --j.countdown;  // stops at -1: only >= 0 matters
            j.readThisTick = false;
            anyJoystickBusy |= j.countdown >= 0;
        }
    }
    if (!anyJoystickBusy) host::tickWorkDone(host::kJoysticksWork);
}

void resetJoysticks() {
    gJoysticks.fill(JoystickState{});
    anyJoystickBusy = false;
    host::tickWorkComing(host::kJoysticksWork);
}

}  // namespace kesto::gfx
