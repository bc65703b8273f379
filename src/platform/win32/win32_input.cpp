// Input state through the system's calls.
#include "platform/win32/win32_input.h"

#include <mmsystem.h>

namespace kesto::platform::win32 {
namespace {

// Reads the state of keys, pointer and joystick from Windows at each call and keeps none of it
// here. The lock calls share one mapping to virtual keys. The two point conversions use the main
// window, which this class borrows; a point for another window comes back unchanged.
int virtualKeyOf(LockKey key) {
    switch (key) {
        case LockKey::NumLock: return VK_NUMLOCK;
        case LockKey::CapsLock: return VK_CAPITAL;
        case LockKey::ScrollLock: return VK_SCROLL;
        case LockKey::Insert: return VK_INSERT;
    }
    return VK_NUMLOCK;
}

}  // namespace

// The low bit of GetKeyState is the toggle, the high bit tells whether the key is down. Both
// follow the key messages this thread has taken from its queue, not the hardware at this instant.
bool Win32Input::lockState(LockKey key) { return GetKeyState(virtualKeyOf(key)) & 1; }

// A lock changes as if its key were pressed and released.
void Win32Input::setLockState(LockKey key, bool on) {
    // A key press flips the lock, so pressing it when the state is already right would turn it
    // wrong.
    if (lockState(key) == on) return;
    const BYTE vk = BYTE(virtualKeyOf(key));
    const DWORD extended = key == LockKey::NumLock || key == LockKey::Insert ? KEYEVENTF_EXTENDEDKEY : 0;
    keybd_event(vk, 0, extended, 0);
    keybd_event(vk, 0, extended | KEYEVENTF_KEYUP, 0);
}

bool Win32Input::keyDown(int32_t key) { return key > 0 && key < 256 && (GetKeyState(key) & 0x8000); }

Point Win32Input::cursorPosition() {
    POINT p{};
    GetCursorPos(&p);
    return {int32_t(p.x), int32_t(p.y)};
}

Point Win32Input::screenToClient(WindowHandle window, Point screen) {
    POINT p{LONG(screen.x), LONG(screen.y)};
    if (window == kMainWindowHandle && window_.hwnd()) ScreenToClient(window_.hwnd(), &p);
    return {int32_t(p.x), int32_t(p.y)};
}

Point Win32Input::clientToScreen(WindowHandle window, Point client) {
    POINT p{LONG(client.x), LONG(client.y)};
    if (window == kMainWindowHandle && window_.hwnd()) ClientToScreen(window_.hwnd(), &p);
    return {int32_t(p.x), int32_t(p.y)};
}

bool Win32Input::readJoystick(int32_t n, JoystickReading& out) {
    if (n < 0 || n > 3) return false;
    JOYCAPSA caps{};
    if (joyGetDevCapsA(UINT(JOYSTICKID1 + n), &caps, sizeof caps) != JOYERR_NOERROR) return false;
    JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNALL;
    // The reading is only filled in after both calls have succeeded, so a missing joystick leaves
    // it as it was.
    if (joyGetPosEx(UINT(JOYSTICKID1 + n), &info) != JOYERR_NOERROR) return false;
    out.xMin = int32_t(caps.wXmin);
    out.xMax = int32_t(caps.wXmax);
    out.yMin = int32_t(caps.wYmin);
    out.yMax = int32_t(caps.wYmax);
    out.zMin = int32_t(caps.wZmin);
    out.zMax = int32_t(caps.wZmax);
    out.x = int32_t(info.dwXpos);
    out.y = int32_t(info.dwYpos);
    out.z = int32_t(info.dwZpos);
    out.buttons = uint32_t(info.dwButtons) & 0xF;
    return true;
}

bool Win32Input::activateKeyboardLayout(const char* name) {
    return LoadKeyboardLayoutA(name, KLF_ACTIVATE | KLF_SUBSTITUTE_OK) != nullptr;
}

}  // namespace kesto::platform::win32
