// Message box, input dialog and file dialogs through the system.
#include "platform/win32/win32_dialogs.h"

#include <commdlg.h>

#include <algorithm>

namespace kesto::platform::win32 {
namespace {

constexpr int kEditId = 1093;
constexpr const char* kInputClass = "KestoInputDialog";

UINT iconFlag(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Stop: return MB_ICONHAND;
        case MessageIcon::Question: return MB_ICONQUESTION;
        case MessageIcon::Exclamation: return MB_ICONEXCLAMATION;
        case MessageIcon::Information: return MB_ICONASTERISK;
        case MessageIcon::None: break;
    }
    return 0;
}

// The input dialog's state while its own loop runs.
struct InputState {
    HWND edit = nullptr;
    int result = 0;  // 0 while open, then IDOK or IDCANCEL
    std::string text;
};

LRESULT CALLBACK inputProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<InputState*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (message) {
        case WM_COMMAND:
            if (state && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
                if (LOWORD(wParam) == IDOK) {
                    char buffer[4096] = {};
                    GetWindowTextA(state->edit, buffer, sizeof buffer);
                    state->text = buffer;
                }
                state->result = LOWORD(wParam);
                return 0;
            }
            break;
        case WM_CLOSE:
            if (state) state->result = IDCANCEL;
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

const std::string& labelText(const InputDialogRequest& r, int id) {
    return id == 1146 ? r.line1 : id == 1147 ? r.line2 : r.line3;
}

// "description\0pattern\0...\0\0" as the common dialogs take their filters.
std::string filterText(const std::vector<FileFilter>& filters) {
    std::string out;
    for (const FileFilter& f : filters) {
        out += f.description;
        out += '\0';
        out += f.pattern;
        out += '\0';
    }
    out += '\0';
    return out;
}

}  // namespace

int32_t Win32Dialogs::messageBox(const MessageBoxRequest& r) {
    const UINT defaults[] = {MB_DEFBUTTON1, MB_DEFBUTTON2, MB_DEFBUTTON3};
    const UINT flags = UINT(std::clamp(r.buttons, 0, 5)) | defaults[std::clamp(r.defaultButton, 1, 3) - 1] |
                       iconFlag(r.icon) | MB_SETFOREGROUND;
    const int chosen = MessageBoxA(owner(r.owner), r.text.c_str(), r.caption.c_str(), flags);
    return chosen > 0 ? chosen : 2;  // the box could not be shown: as if cancelled
}

// A modal window of the dialog's layout: its owner is disabled while the
// dialog's own loop runs, as the system's dialogs do it.
bool Win32Dialogs::inputText(const InputDialogRequest& r, std::string& out) {
    if (!registerInputClass()) return false;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    RECT frame{0, 0, LONG(r.client.width), LONG(r.client.height)};
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    const int w = int(frame.right - frame.left), h = int(frame.bottom - frame.top);
    const int x = r.centreOn.left + (r.centreOn.width() - w) / 2, y = r.centreOn.top + (r.centreOn.height() - h) / 2;
    HWND parent = owner(r.owner);
    HWND dialog = CreateWindowExA(WS_EX_DLGMODALFRAME, kInputClass, r.caption.c_str(), style, x, y, w, h, parent,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!dialog) return false;
    InputState state;
    SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (const DialogItem& item : r.items) {
        const char* cls = item.kind == DialogItem::Edit ? "EDIT" : item.kind == DialogItem::Label ? "STATIC" : "BUTTON";
        DWORD itemStyle = WS_CHILD | WS_VISIBLE;
        std::string text;
        if (item.kind == DialogItem::Edit) itemStyle |= WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, text = r.initialText;
        else if (item.kind == DialogItem::Label) text = labelText(r, item.id);
        else itemStyle |= WS_TABSTOP | (item.kind == DialogItem::DefaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
             text = item.id == IDOK ? r.okText : r.cancelText;
        HWND control = CreateWindowExA(0, cls, text.c_str(), itemStyle, item.bounds.left, item.bounds.top,
                                       item.bounds.width(), item.bounds.height(), dialog,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), GetModuleHandleA(nullptr), nullptr);
        if (control) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (item.id == kEditId) state.edit = control;
    }
    if (parent) EnableWindow(parent, FALSE);
    ShowWindow(dialog, SW_SHOW);
    if (state.edit) {
        SetFocus(state.edit);
        SendMessageA(state.edit, EM_SETSEL, 0, -1);
    }
    MSG msg;
    while (state.result == 0 && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (IsDialogMessageA(dialog, &msg)) continue;  // Tab, Enter and Esc as in a dialog
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (msg.message == WM_QUIT) PostQuitMessage(int(msg.wParam));  // for the run's own loop
    if (parent) EnableWindow(parent, TRUE);
    DestroyWindow(dialog);
    if (parent) SetActiveWindow(parent);
    if (state.result != IDOK) return false;
    out = state.text;
    return true;
}

std::string Win32Dialogs::chooseFile(const FileDialogRequest& r) {
    char file[MAX_PATH + 1] = {};
    lstrcpynA(file, r.fileName.c_str(), sizeof file);
    const std::string filters = filterText(r.filters);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner(r.owner);
    ofn.lpstrFilter = r.filters.empty() ? nullptr : filters.c_str();
    ofn.nFilterIndex = DWORD(std::max(r.filterIndex, 1));
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = r.directory.empty() ? nullptr : r.directory.c_str();
    ofn.lpstrTitle = r.title.empty() ? nullptr : r.title.c_str();
    ofn.lpstrDefExt = r.defaultExtension.empty() ? nullptr : r.defaultExtension.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST |
                (r.save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    const bool chosen = r.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    return chosen ? std::string(file) : std::string();
}

}  // namespace kesto::platform::win32
