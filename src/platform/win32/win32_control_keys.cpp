// Keys typed while one of our controls or program windows has the focus.
// The system delivers them to that window, not to the main window, so the
// run-time would never see them: each becomes the run-time's event as the
// main window's keys do. Tab, Enter and Esc then stay with the run-time,
// which moves the focus and presses buttons by its own rules (the same
// on every backend); the control gets the rest.
#include "platform/win32/win32_controls.h"

namespace kesto::platform::win32 {
namespace {

bool multiLineEditor(const StoredWidget& w) {
    return (w.spec.controlClass == ControlClass::Edit || w.spec.controlClass == ControlClass::RichEdit) &&
           (w.spec.style & ES_MULTILINE);
}

// Of the editors only the plain-text one types Tab.
bool typesTab(const StoredWidget& w) {
    return w.spec.controlClass == ControlClass::RichEdit && (w.spec.style & ES_AUTOHSCROLL) && w.enabled &&
           GetKeyState(VK_SHIFT) >= 0;
}

// The key a keyboard message is about; a character message carries the
// scan code of the key that typed it.
UINT keyOf(const MSG& msg) {
    if (msg.message != WM_CHAR) return UINT(msg.wParam);
    return MapVirtualKeyA(UINT(msg.lParam >> 16) & 0xFF, MAPVK_VSC_TO_VK);
}

bool keptFromControl(const StoredWidget& w, UINT key) {
    switch (key) {
        case VK_TAB: return !typesTab(w);
        case VK_RETURN: return !multiLineEditor(w);
        case VK_ESCAPE: return true;
        default: return false;
    }
}

}  // namespace

// The control (or program window) a window of ours belongs to: a combo
// box's field is a child of the combo box.
const StoredWidget* Win32Controls::keyTarget(HWND hwnd) const {
    for (HWND h = hwnd; h && h != window_.hwnd(); h = GetParent(h))
        if (const WindowHandle found = handleOf(h)) return find(found);
    return nullptr;
}

bool Win32Controls::keyMessage(MSG& msg) {
    const StoredWidget* w = keyTarget(msg.hwnd);
    if (!w) return false;  // the main window's own, or a dialog's
    HWND control = hwndOf(w->handle);
    // An open list takes its keys itself (Enter picks its item), as a
    // pop-up of the window system does.
    if (w->spec.controlClass == ControlClass::ComboBox && SendMessageA(control, CB_GETDROPPEDSTATE, 0, 0)) return false;
    window_.postKeyMessage(msg.message, msg.wParam, msg.lParam);
    const bool plain = msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR;
    if (!plain || !keptFromControl(*w, keyOf(msg))) return false;
    if (msg.message == WM_KEYDOWN) TranslateMessage(&msg);  // its character reaches the run-time too
    return true;
}

}  // namespace kesto::platform::win32
