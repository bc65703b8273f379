// Joystick readings of a recorded run as the event script's joystick lines:
// a line whenever what a joystick reports changes, so that a replay's
// scripted joystick reports the same from that tick on. The line has one
// range for the three axes: the widest of the joystick's. An axis with a
// narrower range of its own is given at the same place of the common one,
// as near as its steps allow (the desktop's axes all share one range); a
// missing axis (a range of one value) as the centre, which reads the same.
#pragma once
#include <array>
#include <string>

#include "platform/headless/headless_joysticks.h"

namespace kesto::platform::desktop {

class JoystickRecorder {
public:
    // The line (after its tick) for a reading of joystick n (ok: it could be
    // read), or empty when the joystick reports what it last did. A
    // joystick is missing until a reading says otherwise.
    std::string line(int32_t n, bool ok, const JoystickReading& reading);
    void reset() { *this = JoystickRecorder{}; }

private:
    std::array<headless::JoystickScript, headless::kScriptJoysticks> last_{};
    std::array<bool, headless::kScriptJoysticks> present_{};
};

// The reading with one range for all three axes, as a joystick line has it.
JoystickReading commonRange(const JoystickReading& reading);

}  // namespace kesto::platform::desktop
