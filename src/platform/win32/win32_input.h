// Keyboard, mouse and joystick state from the system: key states, the
// cursor, coordinate conversion, the multimedia joystick calls and the
// keyboard layouts.
#pragma once
#include "platform/input.h"
#include "platform/win32/win32_window.h"

namespace kesto::platform::win32 {

class Win32Input final : public InputDevices {
public:
    explicit Win32Input(Win32Window& window) : window_(window) {}

    bool lockState(LockKey key) override;
    void setLockState(LockKey key, bool on) override;
    bool keyDown(int32_t key) override;
    Point cursorPosition() override;
    Point screenToClient(WindowHandle window, Point screen) override;
    Point clientToScreen(WindowHandle window, Point client) override;
    bool readJoystick(int32_t n, JoystickReading& out) override;
    bool activateKeyboardLayout(const char* name) override;

private:
    Win32Window& window_;
};

}  // namespace kesto::platform::win32
