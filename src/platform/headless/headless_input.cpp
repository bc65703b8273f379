// Keyboard and mouse state of the headless backend.
#include "platform/headless/headless_input.h"

namespace kesto::platform::headless {

// A program window's client area starts inside its frame and title bar;
// every other handle is the main window's.
Point HeadlessInput::clientOrigin(WindowHandle window) const {
    // The main window is no control (their handles start higher): the mouse
    // asks for it every tick, so it skips the control look-up.
    if (window == kMainWindowHandle) return window_.clientOrigin();
    const StoredWidget* w = controls_ ? controls_->find(window) : nullptr;
    if (!w || w->spec.controlClass != ControlClass::Window) return window_.clientOrigin();
    const Rect r = w->bounds;
    const Size client = ControlStore::clientSizeOf(*w);
    const int32_t side = (r.width() - client.width) / 2;
    return {r.left + side, r.bottom - side - client.height};
}

Point HeadlessInput::screenToClient(WindowHandle window, Point screen) {
    const Point origin = clientOrigin(window);
    return {screen.x - origin.x, screen.y - origin.y};
}

Point HeadlessInput::clientToScreen(WindowHandle window, Point client) {
    const Point origin = clientOrigin(window);
    return {client.x + origin.x, client.y + origin.y};
}

void HeadlessInput::press(int32_t key, bool down) {
    if (key < 0 || key > 255) return;
    if (down && !keys_[size_t(key)]) {
        // A lock key toggles its state as it goes down, as a keyboard does.
        switch (key) {
            case 144: locks_[size_t(LockKey::NumLock)] = !locks_[size_t(LockKey::NumLock)]; break;
            case 20: locks_[size_t(LockKey::CapsLock)] = !locks_[size_t(LockKey::CapsLock)]; break;
            case 145: locks_[size_t(LockKey::ScrollLock)] = !locks_[size_t(LockKey::ScrollLock)]; break;
            case 45: locks_[size_t(LockKey::Insert)] = !locks_[size_t(LockKey::Insert)]; break;
            default: break;
        }
    }
    keys_[size_t(key)] = down;
}

void HeadlessInput::reset() {
    keys_ = {};
    locks_ = {};
    cursor_ = {};
    ++cursorMoves_;  // never back to a count a reader may hold
    buttons_ = 0;
    joysticks_.reset();
}

}  // namespace kesto::platform::headless
