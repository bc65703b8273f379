/*
 * Moves the focus, presses buttons and selects radio buttons from the keyboard by walking the
 * rings that link the entries of a window. dialogKeyDown picks the action for a key. The four
 * focus and group functions start at the entry navigationStart gives, step through laterInRing or
 * earlierInRing, and hand the result to setFocusTo, which changes the table and the widget
 * together. Arrow moves in a radio group also go through selectRadio, which holds back
 * notifications while it changes the checks.
 */
#include "dialogs/control_focus.h"

#include "dialogs/window_table.h"
#include "graphics/display.h"
#include "graphics/input_keys.h"

namespace kesto::dialogs {
namespace {

constexpr int32_t kKeyTab = 9, kKeyEnter = 13, kKeyEscape = 27;
constexpr int32_t kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;

int32_t kindOf(int32_t n) { return entry(n).kind; }
bool enabled(int32_t n) { return !entry(n).disabled; }

// Rings are never longer than the table; the bound keeps a damaged ring
// from looping.
int32_t walkLimit() { return int32_t(gWindows.entries.size()) + 1; }

// A disabled edit control with a tab stop still takes the focus; an entry of another kind must be
// enabled.
bool acceptableForTab(int32_t n) {
    const WindowEntry& e = entry(n);
    return e.tabStop && (!e.disabled || isEditKind(e.kind));
}

// A group start stands for the checked, enabled member of its group.
int32_t resolveGroup(int32_t n) {
    if (kindOf(n) != kRadioGroupStart) return n;
    // If several members are checked, the last one wins because chosen is overwritten. With none
    // checked and enabled, the group start itself is the answer.
    int32_t chosen = -1;
    for (int32_t i = n, steps = 0; steps < walkLimit(); i = laterInRing(i), ++steps) {
        if (i != n && kindOf(i) != kRadioMember) break;
        if (entry(i).checked && enabled(i)) chosen = i;
    }
    return chosen >= 0 ? chosen : n;
}

// The fallback to the current window lets Tab work before a control has the focus. The result may
// still be unused, so callers test it with isUsed before they walk.
int32_t navigationStart() {
    return isUsed(gWindows.focusedEntry) ? gWindows.focusedEntry : gWindows.currentWindow;
}

// The group start of a radio button: the kind-8 entry before its members,
// or the first member when the group has none.
int32_t groupStartOf(int32_t n) {
    // An entry that is not a member, such as a group start, comes back unchanged.
    int32_t i = n;
    for (int32_t steps = 0; steps < walkLimit() && kindOf(i) == kRadioMember; ++steps) {
        const int32_t before = earlierInRing(i);
        if (kindOf(before) == kRadioGroupStart) return before;
        if (kindOf(before) != kRadioMember) return i;
        i = before;
    }
    return i;
}

int32_t lastMemberOf(int32_t start) {
    int32_t i = start;
    for (int32_t steps = 0; steps < walkLimit() && kindOf(laterInRing(i)) == kRadioMember; ++steps) i = laterInRing(i);
    return i;
}

int32_t firstButtonOfRun(int32_t n) {
    int32_t i = n;
    for (int32_t steps = 0; steps < walkLimit() && isButtonKind(kindOf(earlierInRing(i))); ++steps) i = earlierInRing(i);
    return i;
}

int32_t lastButtonOfRun(int32_t n) {
    int32_t i = n;
    for (int32_t steps = 0; steps < walkLimit() && isButtonKind(kindOf(laterInRing(i))); ++steps) i = laterInRing(i);
    return i;
}

void uncheck(int32_t n) {
    WindowEntry& e = entry(n);
    e.checked = e.indeterminate = false;
    if (platform::Controls* c = controls(); c && e.hwnd) c->setCheck(e.hwnd, 0);
}

// Steps before it tests, so the start is returned only when the walk comes round without finding
// another entry that accepts Tab.
template <class Step>
int32_t nextAcceptable(int32_t start, Step step) {
    int32_t i = start;
    for (int32_t steps = 0; steps < walkLimit(); ++steps) {
        i = step(i);
        if (i == start || acceptableForTab(i)) return i;
    }
    return start;
}

// The candidate function wraps at the ends of the group, so the walk circles past disabled
// entries. In a run A, B, C with B disabled, a move forward from A tries B and settles on C; if no
// other entry is enabled it ends at A.
template <class Candidate>
int32_t moveInGroup(int32_t start, Candidate candidate) {
    int32_t i = candidate(start);
    for (int32_t steps = 0; steps < walkLimit() && !enabled(i) && i != start; ++steps) i = candidate(i);
    return i;
}

// The run-time's own key state, which follows the key messages as they are
// taken, like the system's key state at message time.
bool shiftHeld() { return gfx::keyTest(gfx::kKeyShift) || gfx::keyTest(gfx::kKeyRightShift); }

void pressButton(int32_t n) {
    if (platform::Controls* c = controls(); c && entry(n).hwnd) c->press(entry(n).hwnd);
}

// The window is part of its own ring, so meeting it again ends the search; -1 means there is no
// enabled default button.
int32_t firstDefaultButton() {
    const int32_t w = gWindows.currentWindow;
    if (!isUsed(w)) return -1;
    for (int32_t i = laterInRing(w), steps = 0; i != w && steps < walkLimit(); i = laterInRing(i), ++steps)
        if (kindOf(i) == kDefaultButton && enabled(i)) return i;
    return -1;
}

bool enterKey(int32_t focused) {
    const int32_t kind = focused >= 0 ? kindOf(focused) : -1;
    if (isButtonKind(kind)) {
        pressButton(focused);
        return true;
    }
    // An enabled multi-line editor keeps Enter for itself, so the key is reported as not handled.
    // A disabled one falls through to the default button.
    if ((kind == kMultiLineEdit || kind == kRichEditor || kind == kPlainEditor) && enabled(focused)) return false;
    const int32_t button = firstDefaultButton();
    if (button < 0) return false;
    setFocusTo(button);
    pressButton(button);
    return true;
}

// Only the activated flag of the chosen control is set; its widget is not pressed. The key counts
// as handled even when there is no usable control.
bool escapeKey() {
    const int32_t n = gWindows.escapeControl;
    if (!isUsed(n) || !enabled(n)) return true;
    const int32_t kind = kindOf(n);
    if (kind <= kIconButton || (kind >= kStaticText && kind <= kPictureControl)) entry(n).activated = true;
    return true;
}

}  // namespace

// Entry 0 changes only the table; no widget is asked to take the focus.
void setFocusTo(int32_t n) {
    gWindows.focusedEntry = n;
    if (platform::Controls* c = controls(); c && n != 0 && entry(n).hwnd) c->setFocus(entry(n).hwnd);
}

void focusNext() {
    const int32_t start = navigationStart();
    if (!isUsed(start)) return;
    setFocusTo(resolveGroup(nextAcceptable(start, laterInRing)));
}

void focusPrevious() {
    int32_t start = navigationStart();
    if (!isUsed(start)) return;
    // Stepping back must begin at the group start. From a checked member the walk could otherwise
    // stop at its own group start, which resolveGroup turns back into the same member, and the
    // focus would not leave the group.
    if (kindOf(start) == kRadioMember) start = groupStartOf(start);
    setFocusTo(resolveGroup(nextAcceptable(start, earlierInRing)));
}

void groupNext() {
    const int32_t start = navigationStart();
    if (!isUsed(start)) return;
    const int32_t kind = kindOf(start);
    if (isButtonKind(kind)) {
        setFocusTo(moveInGroup(start, [](int32_t i) {
            const int32_t later = laterInRing(i);
            return isButtonKind(kindOf(later)) ? later : firstButtonOfRun(i);
        }));
    } else if (isRadioKind(kind)) {
        // After the last member the move wraps to the group start, or to the first member when
        // there is no start.
        const int32_t target = moveInGroup(start, [](int32_t i) {
            const int32_t later = laterInRing(i);
            return kindOf(later) == kRadioMember ? later : groupStartOf(i);
        });
        selectRadio(target);
        setFocusTo(target);
    }
}

void groupPrevious() {
    const int32_t start = navigationStart();
    if (!isUsed(start)) return;
    const int32_t kind = kindOf(start);
    if (isButtonKind(kind)) {
        setFocusTo(moveInGroup(start, [](int32_t i) {
            const int32_t earlier = earlierInRing(i);
            return isButtonKind(kindOf(earlier)) ? earlier : lastButtonOfRun(i);
        }));
    } else if (isRadioKind(kind)) {
        const int32_t target = moveInGroup(start, [](int32_t i) {
            // The entry before a group start lies outside the group, so the move wraps to the last
            // member instead.
            if (kindOf(i) == kRadioGroupStart) return lastMemberOf(i);
            const int32_t earlier = earlierInRing(i);
            return isRadioKind(kindOf(earlier)) ? earlier : lastMemberOf(groupStartOf(i));
        });
        selectRadio(target);
        setFocusTo(target);
    }
}

void selectRadio(int32_t n) {
    if (!isUsed(n) || !isRadioKind(kindOf(n))) return;
    const bool before = gWindows.suppressNotifications;
    // dispatchControlEvent drops control notifications while this is set, so a check set here is
    // not taken for a click. The earlier value is restored rather than false, which keeps a
    // caller's own suppression in force.
    gWindows.suppressNotifications = true;
    WindowEntry& e = entry(n);
    e.checked = true;
    e.indeterminate = false;
    if (platform::Controls* c = controls(); c && e.hwnd) c->setCheck(e.hwnd, 1);
    // Only a member has radio buttons before it to clear. In the ring S, A, B, C with S as group
    // start, selecting B unchecks A and S and stops at S; the second loop then unchecks C.
    if (e.kind == kRadioMember) {
        for (int32_t i = earlierInRing(n), steps = 0; i != n && steps < walkLimit(); i = earlierInRing(i), ++steps) {
            const int32_t kind = kindOf(i);
            if (isRadioKind(kind)) uncheck(i);
            if (kind != kRadioMember) break;
        }
    }
    for (int32_t i = laterInRing(n), steps = 0; i != n && steps < walkLimit() && kindOf(i) == kRadioMember;
         i = laterInRing(i), ++steps)
        uncheck(i);
    gWindows.suppressNotifications = before;
}

bool dialogKeyDown(int32_t key) {
    const int32_t focused = isUsed(gWindows.focusedEntry) ? gWindows.focusedEntry : -1;
    const int32_t kind = focused >= 0 ? kindOf(focused) : -1;
    switch (key) {
        case kKeyTab:
            // Shift+Tab leaves a plain editor, while Tab alone is left to an enabled one.
            if (shiftHeld()) focusPrevious();
            else if (kind == kPlainEditor && enabled(focused)) return false;
            else focusNext();
            return true;
        case kKeyEnter: return enterKey(focused);
        case kKeyEscape: return escapeKey();
        case kKeyLeft:
        case kKeyUp:
        case kKeyRight:
        case kKeyDown: {
            // Up and Down are swallowed in a single-line edit, while Left and Right are reported
            // as not handled.
            if (kind == kEdit && (key == kKeyUp || key == kKeyDown)) return true;
            if (!isButtonKind(kind) && !isRadioKind(kind)) return false;
            if (key == kKeyLeft || key == kKeyUp) groupPrevious();
            else groupNext();
            return true;
        }
        default: return false;
    }
}

}  // namespace kesto::dialogs
