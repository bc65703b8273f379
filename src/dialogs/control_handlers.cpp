// Handlers of the control commands and functions that create windows and
// controls, select one, move and size it, and set the frame flags of
// windows; the rest is control_value_handlers.cpp.
// Lengths are cells of 32 pixels; vertical positions count up from the
// bottom of the parent's client area (the screen for windows).
#include "dialogs/control_handlers.h"

#include <algorithm>
#include <cmath>

#include "compiler/catalogue.h"
#include "dialogs/console.h"
#include "dialogs/control_focus.h"
#include "dialogs/control_operands.h"
#include "dialogs/control_text.h"
#include "dialogs/window_table.h"
#include "engine/items.h"
#include "engine/operands.h"
#include "graphics/display.h"
#include "graphics/input_mouse.h"
#include "values/number_convert.h"

namespace kesto::dialogs {
namespace {

using namespace handlers;

// --- creating ---------------------------------------------------------------

template <int32_t Kind>
engine::Number newWindow() { return createProgramWindow(Kind); }

template <int32_t Kind>
engine::Number newControl() { return createControl(Kind, kindInfo(Kind).style); }

// The alignment bits are or-ed onto the usual style of the kind, so the three static text elements
// differ in nothing else.
template <uint32_t Alignment>
engine::Number newStaticText() { return createControl(kStaticText, kindInfo(kStaticText).style | Alignment); }

// --- selection, focus, Esc ----------------------------------------------------

void cmdWindowId() {
    // A number that is not in use clears the selection to -1 instead of keeping the previous one.
    const int32_t n = readInteger();
    gWindows.currentControl = isUsed(n) ? n : -1;
}
engine::Number fnWindowId() { return gWindows.currentControl; }

void cmdWindowDel() { destroyEntry(readInteger()); }

void cmdWindowFocus() {
    const int32_t n = readInteger();
    // The main window is brought up even if the entry is then refused. Windows are refused here;
    // only controls take the focus this way.
    if (!gfx::gDisplay.windowShown && consoleWindowHooks.showMainWindow) consoleWindowHooks.showMainWindow();
    if (!isUsed(n) || isWindowKind(entry(n).kind)) return;
    const bool before = gWindows.suppressNotifications;
    // setFocusTo records the focus in the table itself, so the notifications the widget may send
    // meanwhile are not needed and are dropped.
    gWindows.suppressNotifications = true;
    setFocusTo(n);
    gWindows.suppressNotifications = before;
}
engine::Number fnWindowFocus() { return gWindows.focusedEntry; }

void cmdWindowEsc() {
    const int32_t n = readInteger();
    // escapeKey reads this number when Esc is pressed; -1 leaves Esc without a control to
    // activate.
    gWindows.escapeControl = isUsed(n) ? n : -1;
}
engine::Number fnWindowEsc() { return gWindows.escapeControl; }

// --- geometry -----------------------------------------------------------------

void cmdWindowX() {
    // The operand is read before the selection is tested, here and in the setters below, so it is
    // evaluated even when nothing is selected.
    const int32_t x = readPixels();
    WindowEntry* e = current();
    if (!e || e->x == x) return;
    e->x = x;
    moveEntry(gWindows.currentControl);
}
engine::Number fnWindowX() {
    const WindowEntry* e = current();
    // kCell is a double, so fractions of a cell survive: 48 pixels read back as 1.5.
    return e ? e->x / kCell : 0;
}

void cmdWindowY() {
    const int32_t v = readPixels();
    WindowEntry* e = current();
    if (!e) return;
    // The table stores y from the top, while the operand counts up from the bottom to the lower
    // edge of the entry. With a parent 320 high, an entry 64 high and an operand of 32 pixels, y
    // becomes 320 - 64 - 32 = 224, and fnWindowY turns that back into 1 cell.
    const int32_t y = parentHeight(gWindows.currentControl) - e->height - v;
    if (e->y == y) return;
    e->y = y;
    moveEntry(gWindows.currentControl);
}
engine::Number fnWindowY() {
    const WindowEntry* e = current();
    return e ? (parentHeight(gWindows.currentControl) - e->height - e->y) / kCell : 0;
}

void cmdWindowW() {
    const int32_t w = readPixels();
    WindowEntry* e = current();
    if (!e) return;
    // The client area changes by the same amount as the outer width, so the frame keeps its
    // thickness: 200 outside and 184 inside become 232 and 216.
    e->clientWidth += w - e->width;
    e->width = w;
    moveEntry(gWindows.currentControl);
}
engine::Number fnWindowW() {
    const WindowEntry* e = current();
    // With nothing selected the functions for outer size give the size of the screen in cells.
    return e ? e->width / kCell : gfx::gDisplay.screen.width / kCell;
}

void cmdWindowH() {
    const int32_t h = readPixels();
    WindowEntry* e = current();
    if (!e) return;
    const int32_t delta = h - e->height;
    e->clientHeight += delta;
    e->height = h;
    // Moving the top by the change in height keeps the lower edge in place, which is the edge
    // cmdWindowY positions. At y 224 and height 64, a new height of 96 gives y 192, and the lower
    // edge stays at 288.
    e->y -= delta;
    moveEntry(gWindows.currentControl);
}
engine::Number fnWindowH() {
    const WindowEntry* e = current();
    return e ? e->height / kCell : gfx::gDisplay.screen.height / kCell;
}

void cmdWindowClientW() {
    const int32_t w = readPixels();
    WindowEntry* e = current();
    if (!e) return;
    // The reverse of cmdWindowW: the client width is given and the outer width follows by the same
    // difference.
    e->width += w - e->clientWidth;
    e->clientWidth = w;
    moveEntry(gWindows.currentControl);
}
engine::Number fnWindowClientW() {
    const WindowEntry* e = current();
    // With nothing selected the client size functions give the work area, not the whole screen.
    return e ? e->clientWidth / kCell : gfx::gDisplay.workArea.width / kCell;
}

void cmdWindowClientH() {
    const int32_t h = readPixels();
    WindowEntry* e = current();
    if (!e) return;
    const int32_t delta = h - e->clientHeight;
    e->height += delta;
    e->clientHeight = h;
    // As in cmdWindowH, the lower edge stays where it is while the top moves.
    e->y -= delta;
    moveEntry(gWindows.currentControl);
}
engine::Number fnWindowClientH() {
    const WindowEntry* e = current();
    return e ? e->clientHeight / kCell : gfx::gDisplay.workArea.height / kCell;
}

// --- progress bars and trackbars ------------------------------------------------

void cmdWindowPos() {
    const int32_t v = readHundredths();
    WindowEntry* e = current();
    if (!e) return;
    platform::Controls* c = widgetsOf(*e);
    if (!c) return;
    const bool before = gWindows.suppressNotifications;
    // A position set by the program must not pass for a scroll by the user, which would mark the
    // trackbar and its window as activated.
    gWindows.suppressNotifications = true;
    if (e->kind == kProgressBar || e->kind == kHorizontalTrackbar) c->setPosition(e->hwnd, v);
    else if (e->kind == kVerticalTrackbar) c->setPosition(e->hwnd, 100 - v);
    if (e->kind == kHorizontalTrackbar) c->repaint(e->hwnd, false);
    gWindows.suppressNotifications = before;
}
engine::Number fnWindowPos() {
    const WindowEntry* e = current();
    platform::Controls* c = e ? widgetsOf(*e) : nullptr;
    if (!c) return 0;
    if (e->kind == kProgressBar || e->kind == kHorizontalTrackbar) return c->position(e->hwnd) * 0.01;
    if (e->kind == kVerticalTrackbar) return (100 - c->position(e->hwnd)) * 0.01;
    // Kinds without a position read as 0, as does an entry that has no widget.
    return 0;
}

// --- frame flags ----------------------------------------------------------------

template <bool WindowEntry::*Flag, bool WindowsOnly>
void cmdFrameFlag() {
    const bool on = engine::runLogic();
    WindowEntry* e = current();
    // With WindowsOnly set, the command leaves controls alone; otherwise the flag applies to
    // whatever entry is selected.
    if (!e || (WindowsOnly && !isWindowKind(e->kind))) return;
    e->*Flag = on;
    applyFrameStyle(gWindows.currentControl);
}

void cmdWindowTop() {
    const bool on = engine::runLogic();
    WindowEntry* e = current();
    if (!e || !isWindowKind(e->kind) || e->onTop == on) return;
    e->onTop = on;
    // Entry 0 is the main window, which is reached through the display rather than through the
    // widgets.
    if (gWindows.currentControl == 0) {
        if (platform::MainWindow* w = gfx::attachedWindow()) w->setTopmost(on);
    } else if (platform::Controls* c = widgetsOf(*e)) {
        c->setTopmost(e->hwnd, on);
    }
}

// This acts on the current window, not on the selected entry. windowClosed reads the flag: when it
// is off, the close button only sets closeRequested and the window stays.
void cmdMayClose() {
    const bool on = engine::runLogic();
    const int32_t w = gWindows.currentWindow;
    if (isUsed(w)) entry(w).canClose = on;
    if (w == 0) gfx::gDisplay.entry.canClose = on;
    // Either setting discards a close request that is still waiting.
    gfx::gDisplay.entry.closeRequested = false;
}
bool fnMayClose() {
    const bool requested = gfx::gDisplay.entry.closeRequested;
    // Reading the request consumes it, so a second call gives false until the close button is used
    // again.
    gfx::gDisplay.entry.closeRequested = false;
    return requested;
}

platform::WindowState currentWindowState() {
    const int32_t w = gWindows.currentWindow;
    // The main window also stands in when the current window is no longer in use.
    if (w == 0 || !isUsed(w)) {
        platform::MainWindow* m = gfx::attachedWindow();
        return m ? m->state() : platform::WindowState::Normal;
    }
    platform::Controls* c = widgetsOf(entry(w));
    return c ? c->state(entry(w).hwnd) : platform::WindowState::Normal;
}

template <platform::WindowState State>
void cmdWindowState() {
    const bool on = engine::runLogic();
    platform::MainWindow* m = gfx::attachedWindow();
    if (!m) return;
    const bool activate = State == platform::WindowState::Maximized;
    // Before the main window has been shown only switching a state on has an effect, and only
    // Maximized asks for activation. Switching off is ignored.
    if (!gfx::gDisplay.windowShown) {
        if (on) m->setState(State, activate);
        return;
    }
    // Switching off goes to Normal whatever the present state is, so turning Maximized off also
    // restores a minimized window.
    const platform::WindowState target = on ? State : platform::WindowState::Normal;
    const int32_t w = gWindows.currentWindow;
    if (w == 0 || !isUsed(w)) return m->setState(target, true);
    if (platform::Controls* c = widgetsOf(entry(w))) c->setState(entry(w).hwnd, target, true);
    updateGeometry(w);
}
template <platform::WindowState State>
bool fnWindowState() { return currentWindowState() == State; }

// --- the mouse over an entry -------------------------------------------------------------

bool fnMouseInControl() {
    const int32_t n = readInteger();
    // A negative number stands for no particular entry and gives true; an unused one gives false.
    if (n < 0) return true;
    if (!isUsed(n)) return false;
    const WindowEntry& e = entry(n);
    // The height from which vertical positions are counted up: the screen for windows, the
    // parent's client area for controls.
    const int32_t h = isWindowKind(e.kind) ? gfx::gDisplay.screen.height
                      : isUsed(e.parent)   ? entry(e.parent).clientHeight
                                           : 0;
    const double x = gfx::gMouse.x, y = gfx::gMouse.y;
    // The left and lower edges belong to the entry and the right and upper ones do not, so
    // neighbours that touch never both match. With h 320, y 224 and height 64, the mouse is inside
    // from 1 up to but not including 3 cells.
    return x >= e.x / kCell && x < (e.x + e.width) / kCell && y >= (h - e.y - e.height) / kCell &&
           y < (h - e.y) / kCell;
}

// Creators are attached as numeric functions because creating an entry yields a value to the
// program.
void registerCreators() {
    attach(595, Context::Number, &newWindow<kWindowWithMenu>);
    attach(629, Context::Number, &newWindow<kWindowWithoutMenu>);
    attach(603, Context::Number, &newControl<kPushButton>);
    attach(613, Context::Number, &newControl<kDefaultButton>);
    attach(614, Context::Number, &newControl<kIconButton>);
    attach(605, Context::Number, &newControl<kCheckBox>);
    attach(627, Context::Number, &newControl<kThreeStateBox>);
    attach(607, Context::Number, &newControl<kRadioMember>);
    attach(622, Context::Number, &newControl<kRadioGroupStart>);
    attach(615, Context::Number, &newControl<kGroupBox>);
    attach(606, Context::Number, &newControl<kEdit>);
    attach(609, Context::Number, &newControl<kMultiLineEdit>);
    attach(701, Context::Number, &newControl<kRichEditor>);
    attach(769, Context::Number, &newControl<kPlainEditor>);
    attach(616, Context::Number, &newControl<kListBox>);
    attach(626, Context::Number, &newControl<kSimpleCombo>);
    attach(618, Context::Number, &newControl<kDropDownList>);
    attach(619, Context::Number, &newControl<kDropDownCombo>);
    attach(617, Context::Number, &newStaticText<0>);
    attach(685, Context::Number, &newStaticText<1>);
    attach(709, Context::Number, &newStaticText<2>);
    attach(631, Context::Number, &newControl<kStaticIcon>);
    attach(699, Context::Number, &newControl<kPictureControl>);
    attach(774, Context::Number, &newControl<kProgressBar>);
    attach(775, Context::Number, &newControl<kHorizontalTrackbar>);
    attach(776, Context::Number, &newControl<kVerticalTrackbar>);
}

void registerNumbers() {
    const struct {
        int id;
        void (*set)();
        engine::Number (*get)();
    } rows[] = {
        {593, &cmdWindowId, &fnWindowId},         {612, &cmdWindowFocus, &fnWindowFocus},
        {686, &cmdWindowEsc, &fnWindowEsc},       {596, &cmdWindowX, &fnWindowX},
        {597, &cmdWindowY, &fnWindowY},           {598, &cmdWindowW, &fnWindowW},
        {599, &cmdWindowH, &fnWindowH},           {741, &cmdWindowClientW, &fnWindowClientW},
        {742, &cmdWindowClientH, &fnWindowClientH}, {777, &cmdWindowPos, &fnWindowPos},
    };
    // Each id serves twice: as a command it sets the value, as a number it reads it.
    for (const auto& r : rows) {
        attach(r.id, Context::Command, r.set);
        attach(r.id, Context::Number, r.get);
    }
    // Deleting has nothing to read back, so it is attached as a command only.
    attach(594, Context::Command, &cmdWindowDel);
}

void registerLogic() {
    // Border and caption may be set on controls too, whereas the resizable flag below is limited
    // to windows.
    attach(242, Context::Command, &cmdFrameFlag<&WindowEntry::border, false>);
    attach(242, Context::Logic, &fnEntryFlag<&WindowEntry::border>);
    attach(243, Context::Command, &cmdFrameFlag<&WindowEntry::caption, false>);
    attach(243, Context::Logic, &fnEntryFlag<&WindowEntry::caption>);
    attach(770, Context::Command, &cmdFrameFlag<&WindowEntry::resizable, true>);
    attach(770, Context::Logic, &fnEntryFlag<&WindowEntry::resizable>);
    attach(749, Context::Command, &cmdWindowTop);
    attach(749, Context::Logic, &fnEntryFlag<&WindowEntry::onTop>);
    attach(771, Context::Command, &cmdMayClose);
    attach(771, Context::Logic, &fnMayClose);
    attach(772, Context::Command, &cmdWindowState<platform::WindowState::Maximized>);
    attach(772, Context::Logic, &fnWindowState<platform::WindowState::Maximized>);
    attach(773, Context::Command, &cmdWindowState<platform::WindowState::Minimized>);
    attach(773, Context::Logic, &fnWindowState<platform::WindowState::Minimized>);
    attach(740, Context::Logic, &fnMouseInControl);
}

}  // namespace

void registerControlHandlers() {
    registerCreators();
    registerNumbers();
    registerLogic();
    registerValueHandlers();
    // This routes window events to dispatchControlEvent; attaching the handlers alone would not
    // bring clicks and closes into the table.
    installWindowTableHooks();
}

}  // namespace kesto::dialogs
