// What reaches the window table from the window system: notifications of
// controls become flags, trackbar scrolls activate the trackbar, a program
// window's close button closes it or only asks, and dialog keys move the
// focus. Also the hooks through which the display and the input see the
// table.
#include "dialogs/control_focus.h"
#include "dialogs/window_table.h"
#include "graphics/display.h"
#include "graphics/input.h"

namespace kesto::dialogs {
namespace {

int32_t entryOfHandle(platform::WindowHandle h) {
    if (!h) return -1;
    for (int32_t i = 1; i < int32_t(gWindows.entries.size()); ++i)
        if (isUsed(i) && entry(i).hwnd == h) return i;
    return -1;
}

void readButtonState(WindowEntry& e) {
    platform::Controls* c = controls();
    if (!c || !e.hwnd) return;
    const int32_t state = c->check(e.hwnd);
    e.checked = state == 1;
    e.indeterminate = state == 2;
}

// A click on an automatic radio button unchecks the others of its group
// without a notification of their own; their flags follow here, or
// check_on would go on reporting them checked.
void readRadioGroup(int32_t n) {
    const int32_t limit = int32_t(gWindows.entries.size()) + 1;
    int32_t start = n;
    for (int32_t steps = 0; steps < limit && entry(start).kind == kRadioMember; ++steps) {
        const int32_t before = earlierInRing(start);
        if (!isRadioKind(entry(before).kind)) break;
        start = before;
        if (entry(start).kind == kRadioGroupStart) break;
    }
    for (int32_t i = start, steps = 0; steps < limit; i = laterInRing(i), ++steps) {
        if (i != start && entry(i).kind != kRadioMember) break;
        readButtonState(entry(i));
    }
}

void activate(int32_t n) {
    WindowEntry& e = entry(n);
    e.activated = true;
    if (isRadioKind(e.kind)) readRadioGroup(n);
    else if (e.kind >= kIconButton && e.kind <= kThreeStateBox) readButtonState(e);
    if (isUsed(e.parent)) entry(e.parent).activated = true;
}

void controlNotified(int32_t n, int32_t code) {
    switch (code) {
        case platform::kClicked: activate(n); return;
        case platform::kSelectionChanged:
        case platform::kComboEditChanged:
        case platform::kEditChanged:
            entry(n).textValid = false;
            activate(n);
            return;
        case platform::kEditFocus:
        case platform::kComboFocus:
        case platform::kListFocus:
        case platform::kButtonFocus: gWindows.focusedEntry = n; return;
        default: return;  // double clicks and the rest
    }
}

void trackbarScrolled(int32_t n) {
    const int32_t w = gWindows.currentWindow;
    if (!isTrackbarKind(entry(n).kind) || entry(n).parent != w) return;
    entry(n).activated = true;
    if (isUsed(w)) entry(w).activated = true;
}

void windowClosed(int32_t n) {
    if (!isWindowKind(entry(n).kind)) return;
    if (!entry(n).canClose) {
        gfx::gDisplay.entry.closeRequested = true;
        return;
    }
    destroyEntry(n);
}

bool dialogKeysActive() { return gWindows.dialogMode || gWindows.currentWindow != 0; }

bool dialogModeHook() { return gWindows.dialogMode; }
bool mainWindowCurrentHook() { return gWindows.currentWindow == 0; }

platform::WindowHandle currentWindowHook() {
    const int32_t w = gWindows.currentWindow;
    return w != 0 && isUsed(w) ? entry(w).hwnd : platform::WindowHandle{};
}

int32_t currentClientHeightHook() {
    const int32_t w = gWindows.currentWindow;
    return isUsed(w) ? entry(w).clientHeight : gfx::gDisplay.entry.clientHeight;
}

}  // namespace

void dispatchControlEvent(const platform::Event& e) {
    using K = platform::EventKind;
    if (e.kind == K::KeyDown) {
        if (dialogKeysActive() && !e.system) dialogKeyDown(e.key);
        return;
    }
    if (e.kind == K::Close) {
        const int32_t n = entryOfHandle(e.window);
        if (n > 0) windowClosed(n);
        return;
    }
    if (e.kind != K::ControlNotify || gWindows.suppressNotifications) return;
    const int32_t n = entryOfHandle(e.control);
    if (n <= 0) return;
    if (e.code == platform::kScrolled) trackbarScrolled(n);
    else controlNotified(n, e.code);
}

void installWindowTableHooks() {
    gfx::displayHooks.dialogMode = &dialogModeHook;
    gfx::displayHooks.mainWindowCurrent = &mainWindowCurrentHook;
    gfx::displayHooks.dispatchOther = &dispatchControlEvent;
    gfx::inputWindowHooks.currentWindow = &currentWindowHook;
    gfx::inputWindowHooks.currentClientHeight = &currentClientHeightHook;
    gfx::publishWindowState(&gWindows.currentWindow, &gWindows.dialogMode);
}

}  // namespace kesto::dialogs
