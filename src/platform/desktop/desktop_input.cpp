// Lock keys, pointer and coordinates of the desktop backend.
#include "platform/desktop/desktop_input.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace kesto::platform::desktop {
namespace {

GdkKeymap* keymap() {
    GdkDisplay* d = gdk_display_get_default();
    return d ? gdk_keymap_get_for_display(d) : nullptr;
}

// Sets Num Lock or Caps Lock on an X server; false elsewhere.
bool lockOnX11(LockKey key, bool on) {
    GdkDisplay* d = gdk_display_get_default();
    if (!d || !GDK_IS_X11_DISPLAY(d)) return false;
    Display* x = gdk_x11_display_get_xdisplay(d);
    unsigned mask = 0;
    if (key == LockKey::CapsLock) mask = LockMask;
    else if (key == LockKey::NumLock) mask = XkbKeysymToModifiers(x, XK_Num_Lock);
    if (!mask) return false;
    if (!XkbLockModifiers(x, XkbUseCoreKbd, mask, on ? mask : 0)) return false;
    XFlush(x);
    return true;
}

}  // namespace

bool DesktopInput::lockState(LockKey key) {
    const size_t i = size_t(key);
    GdkKeymap* k = keymap();
    switch (key) {
        case LockKey::NumLock:
            if (k && !ownValid_[i]) return gdk_keymap_get_num_lock_state(k);
            break;
        case LockKey::CapsLock:
            if (k && !ownValid_[i]) return gdk_keymap_get_caps_lock_state(k);
            break;
        case LockKey::ScrollLock:
            if (k && !ownValid_[i]) return gdk_keymap_get_scroll_lock_state(k);
            break;
        case LockKey::Insert:
            // No keyboard light: the toggle the Insert key makes in our window.
            if (!ownValid_[i]) return window_.insertLocked();
            break;
    }
    return own_[i];
}

void DesktopInput::setLockState(LockKey key, bool on) {
    const size_t i = size_t(key);
    if (key == LockKey::Insert) {
        window_.setInsertLocked(on);
        return;
    }
    if (lockOnX11(key, on)) {
        ownValid_[i] = false;
        return;
    }
    own_[i] = on;  // kept as the program's own state
    ownValid_[i] = true;
}

Point DesktopInput::cursorPosition() {
    GdkDisplay* d = gdk_display_get_default();
    GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return {};
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    if (window_.fullScreen()) return window_.clientFromArea(x, y);  // the mode's screen
    return {x, y};
}

Point DesktopInput::screenToClient(WindowHandle window, Point screen) {
    (void)window;  // the main window is the only one here
    const Point origin = window_.clientOrigin();
    return {screen.x - origin.x, screen.y - origin.y};
}

Point DesktopInput::clientToScreen(WindowHandle window, Point client) {
    (void)window;
    const Point origin = window_.clientOrigin();
    return {client.x + origin.x, client.y + origin.y};
}

}  // namespace kesto::platform::desktop
