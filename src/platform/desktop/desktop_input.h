// Keyboard, mouse and joystick state of the desktop backend: lock states
// read from the keyboard (and set where the window system allows, else kept
// as the program's own), the pointer position and coordinate conversion for
// the main window, and joysticks through SDL2's joystick subsystem.
#pragma once
#include <array>
#include <functional>

#include "platform/desktop/desktop_window.h"
#include "platform/headless/headless_joysticks.h"
#include "platform/input.h"

struct _SDL_Joystick;

namespace kesto::platform::desktop {

class DesktopJoysticks {
public:
    ~DesktopJoysticks();
    bool read(int32_t n, JoystickReading& out);
    void close();

private:
    bool start();
    bool started_ = false, failed_ = false;
    std::array<_SDL_Joystick*, 4> open_{};
};

class DesktopInput final : public InputDevices {
public:
    explicit DesktopInput(DesktopWindow& window) : window_(window) {}

    bool lockState(LockKey key) override;
    void setLockState(LockKey key, bool on) override;
    bool keyDown(int32_t key) override { return window_.keyDown(key); }

    Point cursorPosition() override;
    Point screenToClient(WindowHandle window, Point screen) override;
    Point clientToScreen(WindowHandle window, Point client) override;

    bool readJoystick(int32_t n, JoystickReading& out) override;
    // A replay's joysticks are the recording's joystick lines, as headless;
    // a recording sees each reading of the real ones.
    void setReplaying(bool on) {
        replaying_ = on;
        scripted_.reset();
    }
    void replayJoystick(const headless::JoystickScript& line) { scripted_.apply(line); }
    void setReadObserver(std::function<void(int32_t, bool, const JoystickReading&)> observer) {
        observer_ = std::move(observer);
    }
    // Windows layouts cannot be loaded here; the desktop's own layout serves.
    bool activateKeyboardLayout(const char* name) override { return name != nullptr; }

    void finish() { joysticks_.close(); }

private:
    DesktopWindow& window_;
    DesktopJoysticks joysticks_;
    headless::HeadlessJoysticks scripted_;
    bool replaying_ = false;
    std::function<void(int32_t, bool, const JoystickReading&)> observer_;
    std::array<bool, 4> own_{};       // states the keyboard cannot tell
    std::array<bool, 4> ownValid_{};
};

}  // namespace kesto::platform::desktop
