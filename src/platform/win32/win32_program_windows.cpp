// Program windows of the Windows backend: pop-up windows of a class of our
// own, owned by the window that was current when they were opened (the
// system keeps an owned window above its owner and hides it with it), modal
// because the run-time disables the owner while they are open. The window
// table's frame styles are the system's window styles, so they pass as they
// are; a window is always a pop-up, so that one without a caption has none.
#include <algorithm>

#include "platform/win32/win32_controls.h"

namespace kesto::platform::win32 {
namespace {

constexpr const char* kWindowClass = "KestoProgWindow";
constexpr DWORD kExtendedKept = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE |
                                WS_EX_TOOLWINDOW;

Win32Controls* owner = nullptr;  // the controls the windows of the class belong to

}  // namespace

DWORD programWindowStyle(uint32_t s) {
    return (s & ~(WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE)) | WS_POPUP | WS_CLIPCHILDREN;
}

DWORD programWindowExtendedStyle(uint32_t x) { return x & kExtendedKept; }

struct ProgramWindowProcedure {
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (!owner) return DefWindowProcA(hwnd, message, wParam, lParam);
        LRESULT result = 0;
        if (owner->childMessage(hwnd, message, wParam, lParam, result)) return result;
        if (message == WM_CLOSE) {
            if (const WindowHandle h = owner->handleOf(hwnd)) owner->userClose(h);
            return 0;  // the program decides
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
};

namespace {

bool registerWindowClass() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &ProgramWindowProcedure::procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kWindowClass;
    registered = RegisterClassA(&wc) != 0;
    return registered;
}

}  // namespace

HWND Win32Controls::makeWindow(const StoredWidget& w) {
    if (!registerWindowClass()) return nullptr;
    owner = this;
    HWND parent = hwndOf(w.spec.parent);
    if (!parent) parent = window_.hwnd();
    return CreateWindowExA(programWindowExtendedStyle(w.spec.extendedStyle), kWindowClass, "",
                           programWindowStyle(w.spec.style), w.bounds.left, w.bounds.top, std::max(w.bounds.width(), 1),
                           std::max(w.bounds.height(), 1), parent, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// The client size follows the frame, so the window is placed again.
void Win32Controls::setStyle(WindowHandle h, uint32_t s, uint32_t x) {
    ControlStore::setStyle(h, s, x);
    HWND hwnd = hwndOf(h);
    const StoredWidget* w = find(h);
    if (!hwnd || !w || w->spec.controlClass != ControlClass::Window) return;
    const DWORD visible = GetWindowLongPtrA(hwnd, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED);
    SetWindowLongPtrA(hwnd, GWL_STYLE, LONG_PTR(programWindowStyle(s) | visible));
    SetWindowLongPtrA(hwnd, GWL_EXSTYLE, LONG_PTR(programWindowExtendedStyle(x)));
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    place(h);
}

void Win32Controls::setTopmost(WindowHandle h, bool on) {
    ControlStore::setTopmost(h, on);
    if (HWND hwnd = hwndOf(h); hwnd && h != window_.handle())
        SetWindowPos(hwnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32Controls::setState(WindowHandle h, WindowState state, bool activate) {
    ControlStore::setState(h, state, activate);
    HWND hwnd = hwndOf(h);
    const StoredWidget* w = find(h);
    if (!hwnd || !w || w->spec.controlClass != ControlClass::Window) return;
    switch (state) {
        case WindowState::Maximized: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case WindowState::Minimized: ShowWindow(hwnd, activate ? SW_SHOWMINIMIZED : SW_SHOWMINNOACTIVE); break;
        default: ShowWindow(hwnd, activate ? SW_RESTORE : SW_SHOWNOACTIVATE); break;
    }
}

}  // namespace kesto::platform::win32
