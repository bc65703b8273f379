// Joysticks of the headless backend, driven by "joystick" lines of the
// event script (docs/headless.md): each line plugs in joystick 0-3 with its
// raw axis positions, buttons and axis range, or unplugs it. A joystick no
// line has plugged in is missing, as on a machine without one.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input.h"

namespace kesto::platform::headless {

inline constexpr int32_t kScriptJoysticks = 4;

// What one script line says about a joystick.
struct JoystickScript {
    int32_t number = 0;
    bool present = true;
    JoystickReading reading;  // ranges, positions and buttons
};

// Parses the words after "joystick": "N X Y Z [buttons B] [range MIN MAX]"
// or "N absent". The range applies to all three axes (default 0 65535).
bool parseJoystickWords(const std::vector<std::string>& words, JoystickScript& out, std::string& error);

class HeadlessJoysticks {
public:
    void apply(const JoystickScript& line);
    // False for a joystick that is missing (never plugged in, or unplugged).
    bool read(int32_t n, JoystickReading& out) const;
    void reset() { *this = HeadlessJoysticks{}; }

private:
    std::array<bool, kScriptJoysticks> present_{};
    std::array<JoystickReading, kScriptJoysticks> readings_{};
};

}  // namespace kesto::platform::headless
