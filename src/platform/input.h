// Keyboard, mouse and joystick state that the core asks the system for,
// besides what arrives as events: lock-key toggles, the cursor position,
// coordinate conversion, joystick positions and the keyboard layout.
#pragma once
#include <cstdint>

#include "platform/geometry.h"

namespace kesto::platform {

enum class LockKey : uint8_t { NumLock, CapsLock, ScrollLock, Insert };

// One joystick as the system reports it: ranges of the axes, positions, and
// the button state (buttons 1-4 in bits 0-3).
struct JoystickReading {
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;
    int32_t x = 0, y = 0, z = 0;
    uint32_t buttons = 0;
};

class InputDevices {
public:
    virtual ~InputDevices() = default;

    virtual bool lockState(LockKey key) = 0;
    virtual void setLockState(LockKey key, bool on) = 0;
    // Whether the key with this virtual-key code is down right now.
    virtual bool keyDown(int32_t key) = 0;

    virtual Point cursorPosition() = 0;  // screen pixels
    virtual Point screenToClient(WindowHandle window, Point screen) = 0;
    virtual Point clientToScreen(WindowHandle window, Point client) = 0;
    // A count that moves whenever the cursor position or the main window's
    // client origin may have changed, so that a caller may keep what it
    // last computed from them while the count stays. 0: the devices cannot
    // tell (the cursor moves on its own), and every read must ask again.
    virtual uint64_t pointerChanges() { return 0; }

    // Joystick n (0-3): false when it is missing or cannot be read.
    virtual bool readJoystick(int32_t n, JoystickReading& out) = 0;

    // Loads and activates a keyboard layout named by 8 hexadecimal digits
    // (a substitute layout is accepted); false when there is none.
    virtual bool activateKeyboardLayout(const char* name) = 0;
};

}  // namespace kesto::platform
