// The Windows controls: widgets made and changed, notifications read back.
#include "platform/win32/win32_controls.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>

#include "platform/win32/gdi_fonts.h"

namespace kesto::platform::win32 {
namespace {

constexpr const char* kProgramWindowClass = "KestoProgWindow";

Win32Controls* gControls = nullptr;  // one set of controls for the process

LRESULT CALLBACK programWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (gControls && gControls->parentMessage(hwnd, message, wParam, lParam, result)) return result;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool registerProgramWindowClass() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = &programWindowProcedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kProgramWindowClass;
    registered = RegisterClassA(&wc) != 0;
    return registered;
}

// The rich edit class of whichever library the system has.
const char* richEditClass() {
    static const char* name = [] () -> const char* {
        if (LoadLibraryA("RICHED20.DLL")) return "RichEdit20A";
        if (LoadLibraryA("RICHED32.DLL")) return "RICHEDIT";
        return nullptr;
    }();
    return name;
}

const char* classNameOf(ControlClass c) {
    switch (c) {
        case ControlClass::Window: return kProgramWindowClass;
        case ControlClass::Button: return "BUTTON";
        case ControlClass::Edit: return "EDIT";
        case ControlClass::RichEdit: return richEditClass();
        case ControlClass::ListBox: return "LISTBOX";
        case ControlClass::ComboBox: return "COMBOBOX";
        case ControlClass::Static: return "STATIC";
        case ControlClass::ProgressBar: return PROGRESS_CLASSA;
        case ControlClass::Trackbar: return TRACKBAR_CLASSA;
    }
    return nullptr;
}

struct StreamSource {
    const std::string* bytes;
    size_t at = 0;
};

DWORD CALLBACK streamIn(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
    auto* s = reinterpret_cast<StreamSource*>(cookie);
    const size_t n = std::min(size_t(std::max<LONG>(size, 0)), s->bytes->size() - s->at);
    std::copy_n(s->bytes->data() + s->at, n, buffer);
    s->at += n;
    *done = LONG(n);
    return 0;
}

std::string windowText(HWND hwnd) {
    const int n = GetWindowTextLengthA(hwnd);
    std::string text(size_t(std::max(n, 0)) + 1, '\0');
    const int got = GetWindowTextA(hwnd, text.data(), n + 1);
    text.resize(size_t(std::max(got, 0)));
    return text;
}

}  // namespace

Win32Controls::Win32Controls(Win32Window& window, Win32Events& events) : window_(window), events_(events) {
    gControls = this;
    setPoster([this](const Event& e) { events_.post(e); });
    window_.setChildMessages([this](HWND parent, UINT m, WPARAM w, LPARAM l, LRESULT& r) {
        return parentMessage(parent, m, w, l, r);
    });
}

HWND Win32Controls::hwndOf(WindowHandle h) const {
    if (h == kMainWindowHandle) return window_.hwnd();
    const auto it = hwnds_.find(h.value);
    return it == hwnds_.end() ? nullptr : it->second;
}

WindowHandle Win32Controls::handleOf(HWND hwnd) const {
    for (const auto& [h, w] : hwnds_)
        if (w == hwnd) return WindowHandle{h};
    return {};
}

WindowHandle Win32Controls::create(const ControlSpec& spec) {
    const char* cls = classNameOf(spec.controlClass);
    if (!cls || (spec.controlClass == ControlClass::Window && !registerProgramWindowClass())) return {};
    const WindowHandle h = ControlStore::create(spec);
    const bool isWindow = spec.controlClass == ControlClass::Window;
    HWND parent = hwndOf(spec.parent);
    DWORD style = spec.style | (isWindow ? 0 : WS_CHILD);
    HWND hwnd = CreateWindowExA(spec.extendedStyle, cls, "", style, spec.bounds.left, spec.bounds.top,
                                spec.bounds.width(), spec.bounds.height(), parent,
                                isWindow ? nullptr : reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)),
                                GetModuleHandleA(nullptr), nullptr);
    if (!hwnd) {
        ControlStore::destroy(h);
        return {};
    }
    hwnds_[h.value] = hwnd;
    if (spec.controlClass == ControlClass::RichEdit) SendMessageA(hwnd, EM_SETEVENTMASK, 0, ENM_CHANGE);
    if (const StoredWidget* w = find(h); w && w->font) setFont(h, w->font);
    else SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return h;
}

void Win32Controls::destroy(WindowHandle h) {
    if (HWND hwnd = hwndOf(h); hwnd && h != kMainWindowHandle) DestroyWindow(hwnd);
    hwnds_.erase(h.value);
    if (auto b = brushes_.find(h.value); b != brushes_.end()) {
        DeleteObject(b->second);
        brushes_.erase(b);
    }
    ControlStore::destroy(h);
}

void Win32Controls::setBounds(WindowHandle h, const Rect& r) {
    ControlStore::setBounds(h, r);
    if (HWND hwnd = hwndOf(h)) MoveWindow(hwnd, r.left, r.top, r.width(), r.height(), TRUE);
}

void Win32Controls::setVisible(WindowHandle h, bool on) {
    ControlStore::setVisible(h, on);
    if (HWND hwnd = hwndOf(h)) ShowWindow(hwnd, on ? SW_SHOWNA : SW_HIDE);
}

void Win32Controls::setEnabled(WindowHandle h, bool on) {
    ControlStore::setEnabled(h, on);
    if (HWND hwnd = hwndOf(h)) EnableWindow(hwnd, on);
}

void Win32Controls::setReadOnly(WindowHandle h, bool on) {
    ControlStore::setReadOnly(h, on);
    if (HWND hwnd = hwndOf(h)) SendMessageA(hwnd, EM_SETREADONLY, on, 0);
}

void Win32Controls::setFocus(WindowHandle h) {
    ControlStore::setFocus(h);
    if (HWND hwnd = hwndOf(h)) ::SetFocus(hwnd);
}

void Win32Controls::setTopmost(WindowHandle h, bool on) {
    ControlStore::setTopmost(h, on);
    if (HWND hwnd = hwndOf(h))
        SetWindowPos(hwnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32Controls::setState(WindowHandle h, WindowState s, bool activate) {
    ControlStore::setState(h, s, activate);
    if (HWND hwnd = hwndOf(h))
        ShowWindow(hwnd, s == WindowState::Maximized ? SW_MAXIMIZE
                         : s == WindowState::Minimized ? SW_MINIMIZE : (activate ? SW_RESTORE : SW_SHOWNOACTIVATE));
}

void Win32Controls::setText(WindowHandle h, const std::string& bytes) {
    ControlStore::setText(h, bytes);
    changing_ = true;
    if (HWND hwnd = hwndOf(h)) SetWindowTextA(hwnd, bytes.c_str());
    changing_ = false;
}

void Win32Controls::setRichText(WindowHandle h, const std::string& bytes, bool rtf) {
    ControlStore::setRichText(h, bytes, rtf);
    HWND hwnd = hwndOf(h);
    if (!hwnd) return;
    changing_ = true;
    StreamSource source{&bytes};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, &streamIn};
    SendMessageA(hwnd, EM_STREAMIN, rtf ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&stream));
    changing_ = false;
}

void Win32Controls::setFont(WindowHandle h, FontHandle font) {
    ControlStore::setFont(h, font);
    HFONT f = gdiFontHandle(font);
    if (HWND hwnd = hwndOf(h))
        SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(f ? f : GetStockObject(DEFAULT_GUI_FONT)), TRUE);
}

void Win32Controls::setColours(WindowHandle h, PaletteEntry text, PaletteEntry background, bool hatched) {
    ControlStore::setColours(h, text, background, hatched);
    if (auto b = brushes_.find(h.value); b != brushes_.end()) {
        DeleteObject(b->second);
        brushes_.erase(b);
    }
    if (HWND hwnd = hwndOf(h)) InvalidateRect(hwnd, nullptr, TRUE);
}

HBRUSH Win32Controls::brushFor(WindowHandle h) {
    if (auto b = brushes_.find(h.value); b != brushes_.end()) return b->second;
    const StoredWidget* w = find(h);
    if (!w) return nullptr;
    const COLORREF c = RGB(w->background.red, w->background.green, w->background.blue);
    HBRUSH brush = w->hatched ? CreateHatchBrush(HS_DIAGCROSS, c) : CreateSolidBrush(c);
    brushes_[h.value] = brush;
    return brush;
}

void Win32Controls::repaint(WindowHandle h, bool erase) {
    ControlStore::repaint(h, erase);
    if (HWND hwnd = hwndOf(h)) InvalidateRect(hwnd, nullptr, erase);
}

void Win32Controls::setCheck(WindowHandle h, int32_t state) {
    ControlStore::setCheck(h, state);
    if (HWND hwnd = hwndOf(h)) SendMessageA(hwnd, BM_SETCHECK, WPARAM(state), 0);
}

int32_t Win32Controls::addItem(WindowHandle h, const std::string& bytes) {
    const int32_t index = ControlStore::addItem(h, bytes);
    const StoredWidget* w = find(h);
    if (HWND hwnd = hwndOf(h); hwnd && w)
        SendMessageA(hwnd, w->spec.controlClass == ControlClass::ComboBox ? CB_ADDSTRING : LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(bytes.c_str()));
    return index;
}

void Win32Controls::clearItems(WindowHandle h) {
    ControlStore::clearItems(h);
    const StoredWidget* w = find(h);
    if (HWND hwnd = hwndOf(h); hwnd && w)
        SendMessageA(hwnd, w->spec.controlClass == ControlClass::ComboBox ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
}

void Win32Controls::select(WindowHandle h, int32_t index) {
    ControlStore::select(h, index);
    const StoredWidget* w = find(h);
    if (HWND hwnd = hwndOf(h); hwnd && w)
        SendMessageA(hwnd, w->spec.controlClass == ControlClass::ComboBox ? CB_SETCURSEL : LB_SETCURSEL,
                     WPARAM(w->selection), 0);
}

void Win32Controls::setRange(WindowHandle h, int32_t low, int32_t high) {
    ControlStore::setRange(h, low, high);
    const StoredWidget* w = find(h);
    HWND hwnd = hwndOf(h);
    if (!hwnd || !w) return;
    if (w->spec.controlClass == ControlClass::ProgressBar) SendMessageA(hwnd, PBM_SETRANGE32, WPARAM(low), LPARAM(high));
    else SendMessageA(hwnd, TBM_SETRANGEMIN, FALSE, low), SendMessageA(hwnd, TBM_SETRANGEMAX, TRUE, high);
}

void Win32Controls::setPosition(WindowHandle h, int32_t position) {
    ControlStore::setPosition(h, position);
    const StoredWidget* w = find(h);
    HWND hwnd = hwndOf(h);
    if (!hwnd || !w) return;
    if (w->spec.controlClass == ControlClass::ProgressBar) SendMessageA(hwnd, PBM_SETPOS, WPARAM(w->position), 0);
    else SendMessageA(hwnd, TBM_SETPOS, TRUE, w->position);
}

void Win32Controls::setTextSelection(WindowHandle h, int32_t start, int32_t end) {
    ControlStore::setTextSelection(h, start, end);
    if (HWND hwnd = hwndOf(h)) SendMessageA(hwnd, EM_SETSEL, WPARAM(start), LPARAM(end));
}

void Win32Controls::setTextLimit(WindowHandle h, int32_t limit) {
    ControlStore::setTextLimit(h, limit);
    if (HWND hwnd = hwndOf(h)) SendMessageA(hwnd, EM_LIMITTEXT, WPARAM(limit), 0);
}

void Win32Controls::post(WindowHandle control, int32_t code) {
    Event e;
    e.kind = EventKind::ControlNotify;
    e.window = control;
    e.control = control;
    e.code = code;
    events_.post(e);
}

// The user's text goes into the store as the program's own change would,
// then the notification says it changed.
void Win32Controls::userChangedText(WindowHandle h, HWND hwnd) {
    const StoredWidget* w = find(h);
    if (!w) return;
    const std::string text = windowText(hwnd);
    if (w->spec.controlClass == ControlClass::RichEdit) ControlStore::setRichText(h, text, false);
    else ControlStore::setText(h, text);
    DWORD start = 0, end = 0;
    SendMessageA(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    ControlStore::setTextSelection(h, int32_t(start), int32_t(end));
    post(h, kEditChanged);
}

bool Win32Controls::parentMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_COMMAND: {
            HWND child = reinterpret_cast<HWND>(lParam);
            const WindowHandle h = handleOf(child);
            const StoredWidget* w = h ? find(h) : nullptr;
            if (!w) return false;
            const int code = HIWORD(wParam);
            const ControlClass c = w->spec.controlClass;
            if (c == ControlClass::Button && code == BN_CLICKED) {
                ControlStore::userClick(h);  // the store's rules: checks, radio groups, the notification
                SendMessageA(child, BM_SETCHECK, WPARAM(find(h)->check), 0);
            } else if ((c == ControlClass::Edit || c == ControlClass::RichEdit) && code == EN_CHANGE) {
                if (!changing_) userChangedText(h, child);
            } else if (c == ControlClass::ListBox && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
                ControlStore::select(h, int32_t(SendMessageA(child, LB_GETCURSEL, 0, 0)));
                post(h, code);
            } else if (c == ControlClass::ComboBox && code == CBN_SELCHANGE) {
                ControlStore::select(h, int32_t(SendMessageA(child, CB_GETCURSEL, 0, 0)));
                post(h, code);
            } else if (c == ControlClass::ComboBox && code == CBN_EDITCHANGE) {
                ControlStore::setText(h, windowText(child));
                post(h, kComboEditChanged);
            } else if (code == EN_SETFOCUS || code == LBN_SETFOCUS || code == CBN_SETFOCUS || code == BN_SETFOCUS) {
                ControlStore::setFocus(h);
                post(h, code);
            } else {
                return false;
            }
            result = 0;
            return true;
        }
        case WM_HSCROLL:
        case WM_VSCROLL: {
            const WindowHandle h = handleOf(reinterpret_cast<HWND>(lParam));
            const StoredWidget* w = h ? find(h) : nullptr;
            if (!w || w->spec.controlClass != ControlClass::Trackbar) return false;
            ControlStore::setPosition(h, int32_t(SendMessageA(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0)));
            post(h, kScrolled);
            result = 0;
            return true;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORLISTBOX: {
            const WindowHandle h = handleOf(reinterpret_cast<HWND>(lParam));
            const StoredWidget* w = h ? find(h) : nullptr;
            if (!w || (w->textColour == PaletteEntry{} && w->background == PaletteEntry{})) return false;
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, RGB(w->textColour.red, w->textColour.green, w->textColour.blue));
            SetBkColor(dc, RGB(w->background.red, w->background.green, w->background.blue));
            result = reinterpret_cast<LRESULT>(brushFor(h));
            return true;
        }
        case WM_CLOSE: {
            const WindowHandle h = handleOf(parent);
            if (!h) return false;
            Event e;
            e.kind = EventKind::Close;
            e.window = h;
            events_.post(e);
            result = 0;
            return true;
        }
        default: return false;
    }
}

}  // namespace kesto::platform::win32
