// The message box and the input dialog of the Windows backend.
#include "platform/win32/win32_dialogs.h"

#include <algorithm>
#include <vector>

namespace kesto::platform::win32 {
namespace {

constexpr const char* kInputClass = "KestoInputDialog";

UINT iconFlag(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Stop: return MB_ICONHAND;
        case MessageIcon::Question: return MB_ICONQUESTION;
        case MessageIcon::Exclamation: return MB_ICONEXCLAMATION;
        case MessageIcon::Information: return MB_ICONASTERISK;
        default: return 0;
    }
}

}  // namespace

UINT messageBoxStyle(const MessageBoxRequest& r) {
    const int32_t set = r.buttons >= 0 && r.buttons < 6 ? r.buttons : 0;
    const int32_t chosen = std::clamp(r.defaultButton, 1, kMessageButtonCounts[set]);
    return UINT(set) + UINT(chosen - 1) * 256 + iconFlag(r.icon);
}

HWND Win32Dialogs::ownerOf(WindowHandle owner) const {
    if (HWND hwnd = owner ? controls_.hwndOf(owner) : nullptr) return hwnd;
    return window_.hwnd();
}

int32_t Win32Dialogs::messageBox(const MessageBoxRequest& r) {
    const int answer = MessageBoxA(ownerOf(r.owner), r.text.c_str(), r.caption.c_str(), messageBoxStyle(r));
    return answer >= IDOK && answer <= IDNO ? answer : IDCANCEL;
}

namespace {

// The input dialog while it runs.
struct InputRun {
    HWND edit = nullptr;
    bool done = false, accepted = false;
    std::string text;
};

LRESULT CALLBACK inputProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* run = reinterpret_cast<InputRun*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (message) {
        case DM_GETDEFID: return MAKELRESULT(IDOK, DC_HASDEFID);
        case WM_COMMAND:
            if (!run || (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) || HIWORD(wParam) != BN_CLICKED) break;
            run->accepted = LOWORD(wParam) == IDOK;
            if (run->accepted && run->edit) {
                std::vector<char> text(size_t(GetWindowTextLengthA(run->edit)) + 1);
                GetWindowTextA(run->edit, text.data(), int(text.size()));
                run->text = text.data();
            }
            run->done = true;
            return 0;
        case WM_CLOSE:
            if (run) run->done = true;
            return 0;
        default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool registerInputClass() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = &inputProcedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kInputClass;
    registered = RegisterClassA(&wc) != 0;
    return registered;
}

const std::string& lineFor(const InputDialogRequest& r, int32_t id) {
    return id == 1146 ? r.line1 : id == 1147 ? r.line2 : r.line3;
}

// One item of the dialog resource as a control at its place.
HWND inputItem(HWND dialog, const InputDialogRequest& r, const DialogItem& item) {
    const char* cls = "BUTTON";
    const char* text = "";
    DWORD style = WS_CHILD | WS_VISIBLE, extended = 0;
    switch (item.kind) {
        case DialogItem::Label: cls = "STATIC", text = lineFor(r, item.id).c_str(), style |= SS_CENTER | WS_GROUP; break;
        case DialogItem::Edit:
            cls = "EDIT", text = r.initialText.c_str(), style |= WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
            break;
        case DialogItem::DefaultButton: text = r.okText.c_str(), style |= BS_DEFPUSHBUTTON | WS_TABSTOP; break;
        case DialogItem::Button: text = r.cancelText.c_str(), style |= BS_PUSHBUTTON | WS_TABSTOP; break;
    }
    return CreateWindowExA(extended, cls, text, style, item.bounds.left, item.bounds.top, std::max(item.bounds.width(), 1),
                           std::max(item.bounds.height(), 1), dialog, reinterpret_cast<HMENU>(INT_PTR(item.id)),
                           GetModuleHandleA(nullptr), nullptr);
}

// The resource's font: MS Sans Serif 8, 11 pixels at the usual 96 dots per inch.
HFONT dialogFont() {
    static HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "MS Sans Serif");
    return font;
}

// Runs the dialog's messages until it is answered; the owner is disabled
// meanwhile. A quit request ends it as a cancel and stays queued.
void runModal(HWND dialog, HWND owner, InputRun& run) {
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    MSG msg;
    while (!run.done) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) PostQuitMessage(int(msg.wParam));
            break;
        }
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    if (owner) SetActiveWindow(owner);
}

}  // namespace

// Laid out from the run-time's dialog resource, centred on the rectangle
// given; Enter presses OK, Esc and the close box cancel.
bool Win32Dialogs::inputText(const InputDialogRequest& r, std::string& out) {
    if (!registerInputClass()) return false;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU, extended = WS_EX_DLGMODALFRAME;
    RECT frame{0, 0, r.client.width, r.client.height};
    AdjustWindowRectEx(&frame, style, FALSE, extended);
    const int32_t w = frame.right - frame.left, h = frame.bottom - frame.top;
    HWND owner = ownerOf(r.owner);
    HWND dialog = CreateWindowExA(extended, kInputClass, r.caption.c_str(), style,
                                  r.centreOn.left + (r.centreOn.width() - w) / 2,
                                  r.centreOn.top + (r.centreOn.height() - h) / 2, w, h, owner, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!dialog) return false;
    InputRun run;
    SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&run));
    for (const DialogItem& item : r.items) {
        HWND control = inputItem(dialog, r, item);
        if (control) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont()), FALSE);
        if (item.kind == DialogItem::Edit) run.edit = control;
    }
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    if (run.edit) {
        SetFocus(run.edit);
        SendMessageA(run.edit, EM_SETSEL, 0, -1);
    }
    runModal(dialog, owner, run);
    SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
    DestroyWindow(dialog);
    if (run.accepted) out = run.text;
    return run.accepted;
}

}  // namespace kesto::platform::win32
