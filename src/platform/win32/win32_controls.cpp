// Controls of the Windows backend: making them, placing them, their text,
// checks, fonts and colours, and their notifications.
#include "platform/win32/win32_controls.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <vector>

#include "platform/win32/gdi_fonts.h"

namespace kesto::platform::win32 {
namespace {

constexpr uint32_t kCheckBox = 2, kAutoCheckBox = 3, kThreeState = 5, kAutoThreeState = 6, kRadio = 4, kAutoRadio = 9;
constexpr uint32_t kTypeMask = 0xF, kIconButton = 0x40;
constexpr int32_t kDroppedRows = 8, kRowGuess = 16, kMostFieldHeight = 256;

// The store decides checks: the automatic kinds become their plain kinds.
uint32_t buttonStyle(uint32_t s) {
    uint32_t type = s & kTypeMask;
    if (type == kAutoCheckBox) type = kCheckBox;
    else if (type == kAutoThreeState) type = kThreeState;
    else if (type == kAutoRadio) type = kRadio;
    return (s & ~kTypeMask) | type | BS_NOTIFY;
}

// The window table's bits with what the store keeps (shown, enabled) left out.
DWORD childStyle(const StoredWidget& w) {
    DWORD s = (w.spec.style & 0x07FFFFFF & ~WS_DISABLED) | WS_CHILD | WS_CLIPSIBLINGS;
    switch (w.spec.controlClass) {
        case ControlClass::Button: return buttonStyle(s);
        case ControlClass::ListBox: return (s & ~LBS_SORT) | LBS_NOTIFY;  // items stay in the program's order
        case ControlClass::ComboBox: return s & ~CBS_SORT;
        case ControlClass::Edit:
        case ControlClass::RichEdit:
            if (s & ES_MULTILINE) s |= ES_WANTRETURN;
            return s;
        default: return s;
    }
}

// The rich edit class of whichever library the system has.
const char* richEditClass() {
    static const char* const name = [] {
        if (LoadLibraryA("RICHED20.DLL")) return RICHEDIT_CLASSA;
        if (LoadLibraryA("RICHED32.DLL")) return "RICHEDIT";
        return "";
    }();
    return *name ? name : nullptr;
}

const char* classOf(ControlClass c) {
    switch (c) {
        case ControlClass::Button: return "BUTTON";
        case ControlClass::Edit: return "EDIT";
        case ControlClass::RichEdit: return richEditClass();
        case ControlClass::ListBox: return "LISTBOX";
        case ControlClass::ComboBox: return "COMBOBOX";
        case ControlClass::Static: return "STATIC";
        case ControlClass::ProgressBar: return PROGRESS_CLASSA;
        case ControlClass::Trackbar: return TRACKBAR_CLASSA;
        default: return nullptr;
    }
}

void loadClasses() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
}

COLORREF colourOf(PaletteEntry e) { return RGB(e.red, e.green, e.blue); }

}  // namespace

Win32Controls::Win32Controls(Win32Window& window) : window_(window) {
    window_.setChildMessages([this](HWND parent, UINT m, WPARAM w, LPARAM l, LRESULT& r) {
        return childMessage(parent, m, w, l, r);
    });
}

Win32Controls::~Win32Controls() {
    for (auto& [value, s] : shown_) {
        if (s.brush) DeleteObject(s.brush);
        if (s.picture) DeleteObject(s.picture);
    }
}

HWND Win32Controls::hwndOf(WindowHandle h) const {
    if (h && h == window_.handle()) return window_.hwnd();
    auto it = shown_.find(h.value);
    return it == shown_.end() ? nullptr : it->second.hwnd;
}

WindowHandle Win32Controls::handleOf(HWND hwnd) const {
    for (const auto& [value, s] : shown_)
        if (s.hwnd == hwnd) return WindowHandle{value};
    return {};
}

// The main window's drawing leaves its controls be.
void Win32Controls::clipMain() {
    HWND main = window_.hwnd();
    if (!main || mainClipped_) return;
    mainClipped_ = true;
    SetWindowLongPtrA(main, GWL_STYLE, GetWindowLongPtrA(main, GWL_STYLE) | WS_CLIPCHILDREN);
}

HWND Win32Controls::makeControl(const StoredWidget& w, HWND parent) {
    const char* cls = classOf(w.spec.controlClass);
    if (!cls) return nullptr;
    loadClasses();
    // A drop-down's list gets its room when it is made (place() keeps it).
    const bool dropDown = w.spec.controlClass == ControlClass::ComboBox && (w.spec.style & 3) != CBS_SIMPLE;
    const int32_t height = w.bounds.height() + (dropDown ? kDroppedRows * kRowGuess : 0);
    HWND hwnd = CreateWindowExA(w.spec.extendedStyle, cls, "", childStyle(w), w.bounds.left, w.bounds.top,
                                w.bounds.width(), height, parent, reinterpret_cast<HMENU>(INT_PTR(w.spec.id & 0xFFFF)),
                                GetModuleHandleA(nullptr), nullptr);
    if (!hwnd) return nullptr;
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    if (w.spec.controlClass == ControlClass::RichEdit) {
        SendMessageA(hwnd, EM_SETEVENTMASK, 0, ENM_CHANGE);
        SendMessageA(hwnd, EM_EXLIMITTEXT, 0, w.textLimit);
    }
    return hwnd;
}

// Controls of the main window and of program windows become children of
// their window; program windows become owned pop-up windows.
WindowHandle Win32Controls::create(const ControlSpec& spec) {
    const WindowHandle h = ControlStore::create(spec);
    const StoredWidget* w = find(h);
    if (!w || !window_.hwnd()) return h;
    clipMain();
    const bool programWindow = spec.controlClass == ControlClass::Window;
    HWND parent = hwndOf(spec.parent);
    if (!programWindow && !parent) return h;
    syncing_ = true;
    HWND hwnd = programWindow ? makeWindow(*w) : makeControl(*w, parent);
    syncing_ = false;
    if (!hwnd) return h;
    shown_[h.value].hwnd = hwnd;
    place(h);
    showText(h);
    showCheck(h);
    showItems(h);
    showPosition(h);
    if (w->visible) ShowWindow(hwnd, programWindow ? SW_SHOW : SW_SHOWNA);
    return h;
}

void Win32Controls::forget(WindowHandle h) {
    auto it = shown_.find(h.value);
    if (it == shown_.end()) return;
    if (it->second.brush) DeleteObject(it->second.brush);
    if (it->second.picture) DeleteObject(it->second.picture);
    shown_.erase(it);
}

// A window takes its controls with it.
void Win32Controls::destroy(WindowHandle h) {
    if (HWND hwnd = hwndOf(h); hwnd && h != window_.handle()) {
        std::vector<WindowHandle> children;
        for (const auto& [value, s] : shown_)
            if (const StoredWidget* c = find(WindowHandle{value}); c && c->spec.parent == h) children.push_back(c->handle);
        for (WindowHandle c : children) forget(c);
        syncing_ = true;
        DestroyWindow(hwnd);
        syncing_ = false;
        forget(h);
    }
    ControlStore::destroy(h);
}

void Win32Controls::setBounds(WindowHandle h, const Rect& r) {
    ControlStore::setBounds(h, r);
    place(h);
}

void Win32Controls::place(WindowHandle h) {
    HWND hwnd = hwndOf(h);
    const StoredWidget* w = find(h);
    if (!hwnd || !w) return;
    Rect r = w->bounds;
    if (w->spec.controlClass == ControlClass::Window) {
        // The client area the window table reckons with, framed by the system.
        const Size client = clientSizeOf(*w);
        const int32_t side = (w->bounds.width() - client.width) / 2;
        const int32_t top = w->bounds.height() - client.height - side;
        RECT frame{r.left + side, r.top + top, r.left + side + client.width, r.top + top + client.height};
        AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrA(hwnd, GWL_STYLE)), FALSE,
                           DWORD(GetWindowLongPtrA(hwnd, GWL_EXSTYLE)));
        r = {int32_t(frame.left), int32_t(frame.top), int32_t(frame.right), int32_t(frame.bottom)};
    }
    int32_t height = r.height();
    if (w->spec.controlClass == ControlClass::ComboBox && (w->spec.style & 3) != CBS_SIMPLE) {
        // A drop-down's height is that of its dropped list; a rectangle
        // that holds only the field still drops a list of a few rows.
        const auto field = int32_t(SendMessageA(hwnd, CB_GETITEMHEIGHT, WPARAM(-1), 0));
        const auto row = int32_t(SendMessageA(hwnd, CB_GETITEMHEIGHT, 0, 0));
        height = std::max(height, field + 8 + kDroppedRows * row);
    }
    SetWindowPos(hwnd, nullptr, r.left, r.top, std::max(r.width(), 1), std::max(height, 1), SWP_NOZORDER | SWP_NOACTIVATE);
    if (height != r.height()) fitComboField(hwnd, r.height());
}

// The system sizes a drop-down's field by its font; the field is made the
// height of the rectangle when that holds only the field. The frame around
// it is the system's: the field's height is set, measured and set once more
// by what is still missing.
void Win32Controls::fitComboField(HWND hwnd, int32_t height) {
    auto field = int32_t(SendMessageA(hwnd, CB_GETITEMHEIGHT, WPARAM(-1), 0));
    for (int pass = 0; pass < 2 && field > 0; ++pass) {
        RECT shown;
        if (!GetWindowRect(hwnd, &shown)) return;
        const int32_t missing = height - int32_t(shown.bottom - shown.top);
        // What is set counts, not what is read back: the two differ by the system's own margin.
        field += missing;
        if (missing == 0 || field <= 0 || field >= kMostFieldHeight) return;
        SendMessageA(hwnd, CB_SETITEMHEIGHT, WPARAM(-1), field);
    }
}

void Win32Controls::showText(WindowHandle h) {
    HWND hwnd = hwndOf(h);
    const StoredWidget* w = find(h);
    if (!hwnd || !w) return;
    if (w->spec.controlClass == ControlClass::ComboBox && (w->spec.style & 3) == CBS_DROPDOWNLIST) return;
    const std::string text = w->text.substr(0, w->text.find('\0'));  // a NUL ends a window text
    std::vector<char> now(size_t(GetWindowTextLengthA(hwnd)) + 1);
    GetWindowTextA(hwnd, now.data(), int(now.size()));
    if (text == now.data()) return;
    syncing_ = true;
    SetWindowTextA(hwnd, text.c_str());
    syncing_ = false;
}

void Win32Controls::showCheck(WindowHandle h) {
    HWND hwnd = hwndOf(h);
    const StoredWidget* w = find(h);
    if (!hwnd || !w || w->spec.controlClass != ControlClass::Button) return;
    syncing_ = true;
    SendMessageA(hwnd, BM_SETCHECK, WPARAM(w->check), 0);
    syncing_ = false;
}

// A click may change the checks of the whole group.
void Win32Controls::showChecks(WindowHandle parent) {
    for (const auto& [value, s] : shown_)
        if (const StoredWidget* w = find(WindowHandle{value}); w && w->spec.parent == parent) showCheck(w->handle);
}

void Win32Controls::setVisible(WindowHandle h, bool on) {
    ControlStore::setVisible(h, on);
    HWND hwnd = hwndOf(h);
    const StoredWidget* w = find(h);
    if (!hwnd || !w) return;
    if (!on) ShowWindow(hwnd, SW_HIDE);
    else ShowWindow(hwnd, w->spec.controlClass == ControlClass::Window ? SW_SHOW : SW_SHOWNA);
}

// Disabling a window is how the run-time makes a program window modal: the
// main window is reached through its own handle too.
void Win32Controls::setEnabled(WindowHandle h, bool on) {
    ControlStore::setEnabled(h, on);
    if (HWND hwnd = hwndOf(h)) EnableWindow(hwnd, on);
}

void Win32Controls::setReadOnly(WindowHandle h, bool on) {
    ControlStore::setReadOnly(h, on);
    const StoredWidget* w = find(h);
    HWND hwnd = hwndOf(h);
    if (hwnd && w && (w->spec.controlClass == ControlClass::Edit || w->spec.controlClass == ControlClass::RichEdit))
        SendMessageA(hwnd, EM_SETREADONLY, on, 0);
}

// The store has the focus first, so the control's focus notification is no user action.
void Win32Controls::setFocus(WindowHandle h) {
    ControlStore::setFocus(h);
    if (HWND hwnd = hwndOf(h)) {
        syncing_ = true;
        SetFocus(hwnd);
        syncing_ = false;
    }
}

void Win32Controls::setText(WindowHandle h, const std::string& bytes) {
    ControlStore::setText(h, bytes);
    showText(h);
}

void Win32Controls::setCheck(WindowHandle h, int32_t state) {
    ControlStore::setCheck(h, state);
    showCheck(h);
}

void Win32Controls::press(WindowHandle h) {
    ControlStore::press(h);
    if (const StoredWidget* w = find(h)) showChecks(w->spec.parent);
}

void Win32Controls::setFont(WindowHandle h, FontHandle font) {
    ControlStore::setFont(h, font);
    auto it = shown_.find(h.value);
    if (it == shown_.end()) return;
    HFONT shown = gdiFontHandle(font);  // the font layer's own, kept while the program has it
    SendMessageA(it->second.hwnd, WM_SETFONT,
                 reinterpret_cast<WPARAM>(shown ? shown : GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    if (const StoredWidget* w = find(h); w && w->spec.controlClass == ControlClass::ComboBox) place(h);  // a new field height
}

// A hatched background shows as its colour; push buttons keep the system's.
void Win32Controls::setColours(WindowHandle h, PaletteEntry text, PaletteEntry background, bool hatched) {
    ControlStore::setColours(h, text, background, hatched);
    auto it = shown_.find(h.value);
    if (it == shown_.end()) return;
    Shown& s = it->second;
    s.coloured = true;
    s.text = colourOf(text);
    s.background = colourOf(background);
    if (s.brush) DeleteObject(s.brush);
    s.brush = CreateSolidBrush(s.background);
    if (const StoredWidget* w = find(h); w && w->spec.controlClass == ControlClass::RichEdit) {
        SendMessageA(s.hwnd, EM_SETBKGNDCOLOR, 0, LPARAM(s.background));
        CHARFORMATA format{};
        format.cbSize = sizeof format;
        format.dwMask = CFM_COLOR;
        format.crTextColor = s.text;
        SendMessageA(s.hwnd, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    }
    InvalidateRect(s.hwnd, nullptr, TRUE);
}

bool Win32Controls::colour(HWND control, HDC dc, LRESULT& result) {
    const WindowHandle h = handleOf(control);
    auto it = shown_.find(h.value);
    if (it == shown_.end() || !it->second.coloured) return false;
    SetTextColor(dc, it->second.text);
    SetBkColor(dc, it->second.background);
    result = reinterpret_cast<LRESULT>(it->second.brush);
    return true;
}

void Win32Controls::setIcon(WindowHandle h, IconHandle icon) {
    ControlStore::setIcon(h, icon);
    HWND hwnd = hwndOf(h);
    const StoredWidget* w = find(h);
    HICON shown = window_.iconOf(icon);
    if (!hwnd || !w) return;
    if (w->spec.controlClass == ControlClass::Button && (w->spec.style & kIconButton))
        SendMessageA(hwnd, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(shown));
    else if (w->spec.controlClass == ControlClass::Static)
        SendMessageA(hwnd, STM_SETICON, reinterpret_cast<WPARAM>(shown), 0);
}

// A picture becomes a bitmap of its own, through the palette as it is now.
void Win32Controls::setPicture(WindowHandle h, const FrameRegion& picture) {
    ControlStore::setPicture(h, picture);
    auto it = shown_.find(h.value);
    if (it == shown_.end() || !picture.pixels || picture.width <= 0 || picture.height <= 0) return;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = picture.width;
    info.header.biHeight = -picture.height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    std::copy(window_.colourTable().begin(), window_.colourTable().end(), info.colours);
    const int32_t stride = (picture.width + 3) & ~3;
    std::vector<uint8_t> rows(size_t(stride) * size_t(picture.height));
    for (int32_t y = 0; y < picture.height; ++y)
        std::copy_n(picture.pixels + size_t(y) * size_t(picture.pitch), picture.width, &rows[size_t(y) * size_t(stride)]);
    HDC dc = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(dc, &info.header, CBM_INIT, rows.data(), reinterpret_cast<BITMAPINFO*>(&info),
                                    DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (!bitmap) return;
    if (it->second.picture) DeleteObject(it->second.picture);
    it->second.picture = bitmap;
    InvalidateRect(it->second.hwnd, nullptr, FALSE);
}

// A picture control is owner-drawn: its bitmap stretched to the control.
bool Win32Controls::drawPicture(const DRAWITEMSTRUCT& item) {
    auto it = shown_.find(handleOf(item.hwndItem).value);
    if (it == shown_.end() || !it->second.picture) return false;
    BITMAP size{};
    GetObjectA(it->second.picture, sizeof size, &size);
    HDC source = CreateCompatibleDC(item.hDC);
    HGDIOBJ old = SelectObject(source, it->second.picture);
    SetStretchBltMode(item.hDC, COLORONCOLOR);
    const RECT& r = item.rcItem;
    StretchBlt(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, source, 0, 0, size.bmWidth, size.bmHeight,
               SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    return true;
}

void Win32Controls::repaint(WindowHandle h, bool erase) {
    ControlStore::repaint(h, erase);
    if (HWND hwnd = hwndOf(h)) InvalidateRect(hwnd, nullptr, erase);
}

void Win32Controls::setTextSelection(WindowHandle h, int32_t start, int32_t end) {
    ControlStore::setTextSelection(h, start, end);
    HWND hwnd = hwndOf(h);
    const StoredWidget* w = find(h);
    if (!hwnd || !w) return;
    syncing_ = true;
    if (w->spec.controlClass == ControlClass::ComboBox)
        SendMessageA(hwnd, CB_SETEDITSEL, 0, MAKELPARAM(w->selectionStart, w->selectionEnd));
    else if (w->spec.controlClass == ControlClass::Edit || w->spec.controlClass == ControlClass::RichEdit)
        SendMessageA(hwnd, EM_SETSEL, WPARAM(w->selectionStart), LPARAM(w->selectionEnd));
    syncing_ = false;
}

void Win32Controls::setTextLimit(WindowHandle h, int32_t limit) {
    ControlStore::setTextLimit(h, limit);
    HWND hwnd = hwndOf(h);
    const StoredWidget* w = find(h);
    if (!hwnd || !w) return;
    if (w->spec.controlClass == ControlClass::Edit) SendMessageA(hwnd, EM_SETLIMITTEXT, WPARAM(w->textLimit), 0);
    else if (w->spec.controlClass == ControlClass::RichEdit) SendMessageA(hwnd, EM_EXLIMITTEXT, 0, w->textLimit);
    else if (w->spec.controlClass == ControlClass::ComboBox) SendMessageA(hwnd, CB_LIMITTEXT, WPARAM(w->textLimit), 0);
}

// --- what the user does ------------------------------------------------------

bool Win32Controls::childMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_COMMAND:
            if (!lParam) return false;  // menus and accelerators: none here
            if (const WindowHandle h = handleOf(reinterpret_cast<HWND>(lParam))) {
                command(h, reinterpret_cast<HWND>(lParam), HIWORD(wParam));
                result = 0;
                return true;
            }
            return false;
        case WM_HSCROLL:
        case WM_VSCROLL:
            if (const WindowHandle h = lParam ? handleOf(reinterpret_cast<HWND>(lParam)) : WindowHandle{}) {
                userMoved(h, int32_t(SendMessageA(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0)));
                result = 0;
                return true;
            }
            return false;
        case WM_NOTIFY: {
            const auto* n = reinterpret_cast<const NMHDR*>(lParam);
            if (const WindowHandle h = n ? handleOf(n->hwndFrom) : WindowHandle{}; h && n->code == UINT(NM_SETFOCUS)) {
                userFocused(h);
                result = 0;
                return true;
            }
            return false;
        }
        case WM_DRAWITEM:
            if (!lParam || !drawPicture(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return false;
            result = TRUE;
            return true;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
            return colour(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), result);
        default: return false;
    }
}

// The notification codes of the system's controls are the ones the window
// table reads; each becomes the store's user action.
void Win32Controls::command(WindowHandle h, HWND control, int code) {
    const StoredWidget* w = find(h);
    if (syncing_ || !w) return;
    switch (w->spec.controlClass) {
        case ControlClass::Button:
        case ControlClass::Static:
            if (code == BN_CLICKED || code == BN_DOUBLECLICKED) {
                userClick(h);
                showChecks(w->spec.parent);
            } else if (code == BN_SETFOCUS) {
                userFocused(h);
            }
            break;
        case ControlClass::Edit:
        case ControlClass::RichEdit:
            if (code == EN_CHANGE) userEdited(h, control, false);
            else if (code == EN_SETFOCUS) userFocused(h);
            break;
        case ControlClass::ListBox:
            if (code == LBN_SELCHANGE) userSelected(h, int32_t(SendMessageA(control, LB_GETCURSEL, 0, 0)));
            else if (code == LBN_DBLCLK) post(h, kDoubleClicked);
            else if (code == LBN_SETFOCUS) userFocused(h);
            break;
        case ControlClass::ComboBox:
            if (code == CBN_SELCHANGE) userSelected(h, int32_t(SendMessageA(control, CB_GETCURSEL, 0, 0)));
            else if (code == CBN_DBLCLK) post(h, kDoubleClicked);
            else if (code == CBN_EDITCHANGE) userEdited(h, control, true);
            else if (code == CBN_SETFOCUS) userFocused(h);
            break;
        default: break;
    }
}

void Win32Controls::userEdited(WindowHandle h, HWND control, bool combo) {
    userFocused(h);
    std::vector<char> text(size_t(GetWindowTextLengthA(control)) + 1);
    GetWindowTextA(control, text.data(), int(text.size()));
    ControlStore::setText(h, text.data());
    DWORD start = 0, end = 0;
    SendMessageA(control, combo ? CB_GETEDITSEL : EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    ControlStore::setTextSelection(h, int32_t(end), int32_t(end));
    post(h, combo ? kComboEditChanged : kEditChanged);
}

void Win32Controls::userFocused(WindowHandle h) {
    if (syncing_ || focus() == h) return;
    userFocus(h);
}

void Win32Controls::post(WindowHandle h, int32_t code) {
    const StoredWidget* w = find(h);
    if (!w || !poster_) return;
    Event e;
    e.kind = EventKind::ControlNotify;
    e.window = w->spec.parent;
    e.control = h;
    e.code = code;
    poster_(e);
}

}  // namespace kesto::platform::win32
