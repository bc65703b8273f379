#include "platform/desktop/joystick_recorder.h"

#include <algorithm>
#include <cmath>

#include "platform/headless/event_script.h"

namespace kesto::platform::desktop {
namespace {

bool degenerate(int32_t min, int32_t max) { return int64_t(max) - min + 1 <= 2; }

// A position of [amin, amax] at the same place of [min, max], as the
// run-time scales it: (2p - min - max - 1) / (max - min + 1) is kept. The
// centre (which reads as 0) for an axis without a range.
int32_t rescaled(int32_t p, int32_t amin, int32_t amax, int32_t min, int32_t max) {
    if (degenerate(amin, amax)) return int32_t((int64_t(min) + max + 1) / 2);
    if (amin == min && amax == max) return p;
    const double twice = 2.0 * std::clamp(p, amin, amax) - amin - amax - 1;
    const double scale = (double(max) - min + 1) / (double(amax) - amin + 1);
    return int32_t(std::floor((twice * scale + double(min) + max + 1) / 2 + 0.5));
}

bool same(const JoystickReading& a, const JoystickReading& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.buttons == b.buttons && a.xMin == b.xMin && a.xMax == b.xMax;
}

}  // namespace

JoystickReading commonRange(const JoystickReading& r) {
    // The widest range loses least of the others' positions.
    int32_t min = 0, max = 65535;
    bool found = false;
    const int32_t mins[3] = {r.xMin, r.yMin, r.zMin}, maxs[3] = {r.xMax, r.yMax, r.zMax};
    for (int a = 0; a < 3; ++a) {
        if (degenerate(mins[a], maxs[a]) || (found && int64_t(maxs[a]) - mins[a] <= int64_t(max) - min)) continue;
        min = mins[a], max = maxs[a], found = true;
    }
    JoystickReading out;
    out.xMin = out.yMin = out.zMin = min;
    out.xMax = out.yMax = out.zMax = max;
    out.x = rescaled(r.x, r.xMin, r.xMax, min, max);
    out.y = rescaled(r.y, r.yMin, r.yMax, min, max);
    out.z = rescaled(r.z, r.zMin, r.zMax, min, max);
    out.buttons = r.buttons & 15u;
    return out;
}

std::string JoystickRecorder::line(int32_t n, bool ok, const JoystickReading& reading) {
    if (n < 0 || n >= headless::kScriptJoysticks) return {};
    const size_t i = size_t(n);
    headless::ScriptEntry e;
    e.op = headless::ScriptOp::Joystick;
    e.joystick.number = n;
    e.joystick.present = ok;
    if (ok) e.joystick.reading = commonRange(reading);
    if (ok == present_[i] && (!ok || same(e.joystick.reading, last_[i].reading))) return {};
    present_[i] = ok;
    last_[i] = e.joystick;
    return headless::formatUserAction(e);
}

}  // namespace kesto::platform::desktop
