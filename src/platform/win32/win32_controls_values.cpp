// Lists, combo boxes, progress bars, trackbars and rich edits of the Windows
// controls: items, selection, position and streamed content shown from the
// store, and the user's picks and moves handed to it.
#include <windows.h>

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>

#include "platform/win32/win32_controls.h"

namespace kesto::platform::win32 {
namespace {

bool isList(const StoredWidget& w) { return w.spec.controlClass == ControlClass::ListBox; }
bool isCombo(const StoredWidget& w) { return w.spec.controlClass == ControlClass::ComboBox; }

// Content streamed in from a string, or out into one.
struct Stream {
    const std::string* in = nullptr;
    std::string* out = nullptr;
    size_t at = 0;
};

DWORD CALLBACK streamIn(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* got) {
    auto* s = reinterpret_cast<Stream*>(cookie);
    const size_t n = std::min(size_t(std::max(wanted, LONG(0))), s->in->size() - s->at);
    std::copy_n(s->in->data() + s->at, n, buffer);
    s->at += n;
    *got = LONG(n);
    return 0;
}

DWORD CALLBACK streamOut(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* taken) {
    auto* s = reinterpret_cast<Stream*>(cookie);
    s->out->append(reinterpret_cast<const char*>(buffer), size_t(std::max(size, LONG(0))));
    *taken = size;
    return 0;
}

}  // namespace

int32_t Win32Controls::addItem(WindowHandle h, const std::string& bytes) {
    const int32_t index = ControlStore::addItem(h, bytes);
    HWND hwnd = hwndOf(h);
    const StoredWidget* w = find(h);
    if (index < 0 || !hwnd || !w) return index;
    const std::string text = bytes.substr(0, bytes.find('\0'));
    syncing_ = true;
    if (isList(*w)) SendMessageA(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    else if (isCombo(*w)) SendMessageA(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    syncing_ = false;
    return index;
}

void Win32Controls::clearItems(WindowHandle h) {
    ControlStore::clearItems(h);
    showItems(h);
}

// The control's items again from the store's items and selection.
void Win32Controls::showItems(WindowHandle h) {
    HWND hwnd = hwndOf(h);
    const StoredWidget* w = find(h);
    if (!hwnd || !w || !(isList(*w) || isCombo(*w))) return;
    syncing_ = true;
    SendMessageA(hwnd, isList(*w) ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
    for (const std::string& item : w->items) {
        const std::string text = item.substr(0, item.find('\0'));
        SendMessageA(hwnd, isList(*w) ? LB_ADDSTRING : CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    syncing_ = false;
    showSelection(h);
    showText(h);
}

void Win32Controls::select(WindowHandle h, int32_t index) {
    ControlStore::select(h, index);
    showSelection(h);
}

void Win32Controls::showSelection(WindowHandle h) {
    HWND hwnd = hwndOf(h);
    const StoredWidget* w = find(h);
    if (!hwnd || !w) return;
    syncing_ = true;
    if (isList(*w)) SendMessageA(hwnd, LB_SETCURSEL, WPARAM(w->selection), 0);
    else if (isCombo(*w)) SendMessageA(hwnd, CB_SETCURSEL, WPARAM(w->selection), 0);
    syncing_ = false;
}

void Win32Controls::userSelected(WindowHandle h, int32_t index) {
    if (syncing_ || index < 0 || selection(h) == index) return;
    userFocused(h);
    userSelect(h, index);
}

void Win32Controls::setRange(WindowHandle h, int32_t low, int32_t high) {
    ControlStore::setRange(h, low, high);
    showPosition(h);
}

void Win32Controls::setPosition(WindowHandle h, int32_t position) {
    ControlStore::setPosition(h, position);
    showPosition(h);
}

void Win32Controls::showPosition(WindowHandle h) {
    HWND hwnd = hwndOf(h);
    const StoredWidget* w = find(h);
    if (!hwnd || !w) return;
    syncing_ = true;
    if (w->spec.controlClass == ControlClass::ProgressBar) {
        SendMessageA(hwnd, PBM_SETRANGE32, WPARAM(w->low), LPARAM(w->high));
        SendMessageA(hwnd, PBM_SETPOS, WPARAM(w->position), 0);
    } else if (w->spec.controlClass == ControlClass::Trackbar) {
        SendMessageA(hwnd, TBM_SETRANGEMIN, FALSE, w->low);
        SendMessageA(hwnd, TBM_SETRANGEMAX, FALSE, w->high);
        // A click in the channel moves by a fifth of the range.
        SendMessageA(hwnd, TBM_SETPAGESIZE, 0, std::max((w->high - w->low) / 5, 1));
        SendMessageA(hwnd, TBM_SETPOS, TRUE, w->position);
    }
    syncing_ = false;
}

void Win32Controls::userMoved(WindowHandle h, int32_t position) {
    if (syncing_) return;
    userFocused(h);
    if (position != ControlStore::position(h)) userTrack(h, position);
    showPosition(h);  // the store's clamped position
}

// The rich edit control reads and writes RTF itself.
void Win32Controls::setRichText(WindowHandle h, const std::string& bytes, bool rtf) {
    ControlStore::setRichText(h, bytes, rtf);
    HWND hwnd = hwndOf(h);
    if (!hwnd) return;
    Stream s;
    s.in = &bytes;
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&s), 0, &streamIn};
    syncing_ = true;
    SendMessageA(hwnd, EM_STREAMIN, rtf ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&es));
    syncing_ = false;
}

std::string Win32Controls::richText(WindowHandle h, bool rtf) {
    HWND hwnd = hwndOf(h);
    const StoredWidget* w = find(h);
    if (!hwnd || !w || w->spec.controlClass != ControlClass::RichEdit) return ControlStore::richText(h, rtf);
    std::string out;
    Stream s;
    s.out = &out;
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&s), 0, &streamOut};
    SendMessageA(hwnd, EM_STREAMOUT, rtf ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&es));
    if (es.dwError) return ControlStore::richText(h, rtf);
    return out;
}

}  // namespace kesto::platform::win32
