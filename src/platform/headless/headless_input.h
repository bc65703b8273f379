// Keyboard, mouse and joystick state of the headless backend: what the
// scripted user holds down, the lock toggles and where the cursor is, and
// the scripted joysticks.
#pragma once
#include <array>

#include "platform/headless/headless_joysticks.h"
#include "platform/headless/headless_window.h"
#include "platform/control_store.h"
#include "platform/input.h"

namespace kesto::platform::headless {

class HeadlessInput final : public InputDevices {
public:
    explicit HeadlessInput(const HeadlessWindow& window) : window_(window) {}
    // Program windows, whose client areas lie where their widgets say.
    void setControls(const ControlStore* controls) { controls_ = controls; }

    bool lockState(LockKey key) override { return locks_[size_t(key)]; }
    void setLockState(LockKey key, bool on) override { locks_[size_t(key)] = on; }
    bool keyDown(int32_t key) override { return key >= 0 && key < 256 && keys_[size_t(key)]; }

    Point cursorPosition() override { return cursor_; }
    Point screenToClient(WindowHandle window, Point screen) override;
    Point clientToScreen(WindowHandle window, Point client) override;
    Point clientOrigin(WindowHandle window) const;
    // Cursor moves and changes of the main window; program windows are
    // not counted, so the count speaks for the main window's origin only.
    uint64_t pointerChanges() override { return 1 + cursorMoves_ + window_.changes(); }

    bool readJoystick(int32_t n, JoystickReading& out) override { return joysticks_.read(n, out); }
    bool activateKeyboardLayout(const char* name) override { return name != nullptr; }

    // Backend side: the scripted user's hands.
    void press(int32_t key, bool down);  // also toggles the lock of a lock key
    void moveCursor(Point screen) {
        cursor_ = screen;
        ++cursorMoves_;
    }
    uint32_t buttons() const { return buttons_; }
    void setButtons(uint32_t bits) { buttons_ = bits; }
    HeadlessJoysticks& joysticks() { return joysticks_; }
    void reset();

private:
    const HeadlessWindow& window_;
    const ControlStore* controls_ = nullptr;
    std::array<bool, 256> keys_{};
    std::array<bool, 4> locks_{};
    Point cursor_;
    uint64_t cursorMoves_ = 0;
    uint32_t buttons_ = 0;
    HeadlessJoysticks joysticks_;
};

}  // namespace kesto::platform::headless
