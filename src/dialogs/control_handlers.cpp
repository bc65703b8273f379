// Handlers of the control commands and functions: creating windows and
// controls, selecting one, and changing or reading the selected entry.
// Lengths are cells of 32 pixels; vertical positions count up from the
// bottom of the parent's client area (the screen for windows).
#include "dialogs/control_handlers.h"

#include <algorithm>
#include <cmath>

#include "compiler/catalogue.h"
#include "dialogs/console.h"
#include "dialogs/control_focus.h"
#include "dialogs/control_text.h"
#include "dialogs/window_table.h"
#include "engine/items.h"
#include "graphics/display.h"
#include "graphics/input_mouse.h"
#include "values/number_convert.h"

namespace kesto::dialogs {
namespace {

using compiler::Context;
using compiler::slot::kMain;
using compiler::slot::kWithoutOperand;

constexpr double kCell = 32.0;

int32_t readPixels() { return values::roundToInt(engine::readNumber() * kCell); }
int32_t readInteger() { return values::roundToInt(engine::readNumber()); }
int32_t readColour() { return values::roundToInt(engine::readNumber()) & 0xFFFFFF; }
int32_t readHundredths() { return std::clamp(values::roundToInt(engine::readNumber() * 100), 0, 100); }
values::Text readText() {
    values::Text t;
    engine::runInto(t);
    return t;
}

platform::Controls* widgetsOf(const WindowEntry& e) { return e.hwnd ? controls() : nullptr; }

// --- creating ---------------------------------------------------------------

template <int32_t Kind>
engine::Number newWindow() { return createProgramWindow(Kind); }

template <int32_t Kind>
engine::Number newControl() { return createControl(Kind, kindInfo(Kind).style); }

template <uint32_t Alignment>
engine::Number newStaticText() { return createControl(kStaticText, kindInfo(kStaticText).style | Alignment); }

// --- selection, focus, Esc ----------------------------------------------------

void cmdWindowId() {
    const int32_t n = readInteger();
    gWindows.currentControl = isUsed(n) ? n : -1;
}
engine::Number fnWindowId() { return gWindows.currentControl; }

void cmdWindowDel() { destroyEntry(readInteger()); }

void cmdWindowFocus() {
    const int32_t n = readInteger();
    if (!gfx::gDisplay.windowShown && consoleWindowHooks.showMainWindow) consoleWindowHooks.showMainWindow();
    if (!isUsed(n) || isWindowKind(entry(n).kind)) return;
    const bool before = gWindows.suppressNotifications;
    gWindows.suppressNotifications = true;
    setFocusTo(n);
    gWindows.suppressNotifications = before;
}
engine::Number fnWindowFocus() { return gWindows.focusedEntry; }

void cmdWindowEsc() {
    const int32_t n = readInteger();
    gWindows.escapeControl = isUsed(n) ? n : -1;
}
engine::Number fnWindowEsc() { return gWindows.escapeControl; }

// --- geometry -----------------------------------------------------------------

void cmdWindowX() {
    const int32_t x = readPixels();
    WindowEntry* e = current();
    if (!e || e->x == x) return;
    e->x = x;
    moveEntry(gWindows.currentControl);
}
engine::Number fnWindowX() {
    const WindowEntry* e = current();
    return e ? e->x / kCell : 0;
}

void cmdWindowY() {
    const int32_t v = readPixels();
    WindowEntry* e = current();
    if (!e) return;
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
    e->clientWidth += w - e->width;
    e->width = w;
    moveEntry(gWindows.currentControl);
}
engine::Number fnWindowW() {
    const WindowEntry* e = current();
    return e ? e->width / kCell : gfx::gDisplay.screen.width / kCell;
}

void cmdWindowH() {
    const int32_t h = readPixels();
    WindowEntry* e = current();
    if (!e) return;
    const int32_t delta = h - e->height;
    e->clientHeight += delta;
    e->height = h;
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
    e->width += w - e->clientWidth;
    e->clientWidth = w;
    moveEntry(gWindows.currentControl);
}
engine::Number fnWindowClientW() {
    const WindowEntry* e = current();
    return e ? e->clientWidth / kCell : gfx::gDisplay.workArea.width / kCell;
}

void cmdWindowClientH() {
    const int32_t h = readPixels();
    WindowEntry* e = current();
    if (!e) return;
    const int32_t delta = h - e->clientHeight;
    e->height += delta;
    e->clientHeight = h;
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
    return 0;
}

// --- frame flags ----------------------------------------------------------------

template <bool WindowEntry::*Flag, bool WindowsOnly>
void cmdFrameFlag() {
    const bool on = engine::runLogic();
    WindowEntry* e = current();
    if (!e || (WindowsOnly && !isWindowKind(e->kind))) return;
    e->*Flag = on;
    applyFrameStyle(gWindows.currentControl);
}

template <bool WindowEntry::*Flag>
bool fnEntryFlag() {
    const WindowEntry* e = current();
    return e && e->*Flag;
}

void cmdWindowTop() {
    const bool on = engine::runLogic();
    WindowEntry* e = current();
    if (!e || !isWindowKind(e->kind) || e->onTop == on) return;
    e->onTop = on;
    if (gWindows.currentControl == 0) {
        if (platform::MainWindow* w = gfx::attachedWindow()) w->setTopmost(on);
    } else if (platform::Controls* c = widgetsOf(*e)) {
        c->setTopmost(e->hwnd, on);
    }
}

void cmdMayClose() {
    const bool on = engine::runLogic();
    const int32_t w = gWindows.currentWindow;
    if (isUsed(w)) entry(w).canClose = on;
    if (w == 0) gfx::gDisplay.entry.canClose = on;
    gfx::gDisplay.entry.closeRequested = false;
}
bool fnMayClose() {
    const bool requested = gfx::gDisplay.entry.closeRequested;
    gfx::gDisplay.entry.closeRequested = false;
    return requested;
}

platform::WindowState currentWindowState() {
    const int32_t w = gWindows.currentWindow;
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
    if (!gfx::gDisplay.windowShown) {
        if (on) m->setState(State, activate);
        return;
    }
    const platform::WindowState target = on ? State : platform::WindowState::Normal;
    const int32_t w = gWindows.currentWindow;
    if (w == 0 || !isUsed(w)) return m->setState(target, true);
    if (platform::Controls* c = widgetsOf(entry(w))) c->setState(entry(w).hwnd, target, true);
    updateGeometry(w);
}
template <platform::WindowState State>
bool fnWindowState() { return currentWindowState() == State; }

// --- visible, disabled, checked ---------------------------------------------------

// Without an operand the flag toggles; with one it toggles when they differ.
template <bool WithOperand>
struct Toggle {
    bool operand = WithOperand ? engine::runLogic() : false;
    bool value(bool now) const { return WithOperand ? operand : !now; }
};

template <bool WithOperand>
void cmdVisible() {
    const Toggle<WithOperand> toggle;
    WindowEntry* e = current();
    if (!e) return;
    const bool value = toggle.value(e->visible);
    if (gWindows.currentControl == 0 || e->visible == value) return;
    e->visible = value;
    if (platform::Controls* c = widgetsOf(*e)) c->setVisible(e->hwnd, value);
}

template <bool WithOperand>
void cmdDisable() {
    const Toggle<WithOperand> toggle;
    WindowEntry* e = current();
    if (!e) return;
    const bool value = toggle.value(e->disabled);
    if (isWindowKind(e->kind) || e->disabled == value) return;
    e->disabled = value;
    platform::Controls* c = widgetsOf(*e);
    if (!c) return;
    if (isEditKind(e->kind)) c->setReadOnly(e->hwnd, value);
    else c->setEnabled(e->hwnd, !value);
}

void setButtonState(WindowEntry& e) {
    platform::Controls* c = widgetsOf(e);
    if (!c) return;
    const bool before = gWindows.suppressNotifications;
    gWindows.suppressNotifications = true;
    c->setCheck(e.hwnd, e.indeterminate ? 2 : e.checked ? 1 : 0);
    gWindows.suppressNotifications = before;
}

template <bool WithOperand>
void cmdCheck() {
    const Toggle<WithOperand> toggle;
    WindowEntry* e = current();
    if (!e) return;
    const bool value = toggle.value(e->checked);
    if (e->checked == value) return;
    const int32_t kind = e->kind;
    if (isRadioKind(kind) && !e->checked) return selectRadio(gWindows.currentControl);
    if (isRadioKind(kind) || (kind >= kIconButton && kind <= kThreeStateBox)) {
        e->checked = !e->checked;
        e->indeterminate = false;
        setButtonState(*e);
    } else if (kind == kStaticIcon || kind == kPictureControl) {
        e->checked = !e->checked;
        e->indeterminate = false;
    }
}

template <bool WithOperand>
void cmdThreeState() {
    const Toggle<WithOperand> toggle;
    WindowEntry* e = current();
    if (!e) return;
    const bool value = toggle.value(e->indeterminate);
    if (e->indeterminate == value) return;
    if (e->kind == kIconButton || e->kind == kThreeStateBox) {
        e->indeterminate = !e->indeterminate;
        e->checked = false;
        setButtonState(*e);
    } else if (e->kind == kStaticIcon || e->kind == kPictureControl) {
        e->indeterminate = !e->indeterminate;
        e->checked = false;
    }
}

bool fnClick() {
    WindowEntry* e = current();
    if (!e) return false;
    const bool was = e->activated;
    e->activated = false;
    return was;
}

// --- fonts and colours ---------------------------------------------------------------

template <bool gfx::FontAttributes::*Flag, bool WithOperand>
void cmdFontFlag() {
    const Toggle<WithOperand> toggle;
    WindowEntry* e = current();
    if (!e) return;
    const bool value = toggle.value(e->fontAttributes.*Flag);
    if (e->fontAttributes.*Flag == value) return;
    e->fontAttributes.*Flag = value;
    applyControlFont(gWindows.currentControl);
}
template <bool gfx::FontAttributes::*Flag>
bool fnFontFlag() {
    const WindowEntry* e = current();
    return e && e->fontAttributes.*Flag;
}

void cmdFontHeight() {
    const int32_t h = readPixels();
    WindowEntry* e = current();
    if (!e || e->fontAttributes.height == h) return;
    e->fontAttributes.height = h;
    applyControlFont(gWindows.currentControl);
}
engine::Number fnFontHeight() {
    const WindowEntry* e = current();
    return e ? e->fontAttributes.height : 0;
}

template <double gfx::FontAttributes::*Field>
void cmdFontNumber() {
    const double v = engine::readNumber();
    WindowEntry* e = current();
    if (!e || e->fontAttributes.*Field == v) return;
    e->fontAttributes.*Field = v;
    applyControlFont(gWindows.currentControl);
}
template <double gfx::FontAttributes::*Field>
engine::Number fnFontNumber() {
    const WindowEntry* e = current();
    return e ? e->fontAttributes.*Field : 0;
}

void cmdFontColour() {
    const int32_t colour = readColour();
    if (current()) setTextColour(gWindows.currentControl, colour);
}
engine::Number fnFontColour() {
    const WindowEntry* e = current();
    return e ? e->textColour : kButtonTextColour;
}

void cmdBackColour() {
    const int32_t colour = readColour();
    if (current()) setBackColour(gWindows.currentControl, colour);
}
engine::Number fnBackColour() {
    const WindowEntry* e = current();
    return e ? e->backColour : kButtonFaceColour;
}

void cmdUserFont() {
    values::Text name = readText();
    name.trimLeft();
    name.trimRight();
    if (!name.isEmpty()) gfx::gFontCache.setUserFontName(name);
}
void fnUserFont(values::Text& out) { out = gfx::gFontCache.userFontName(); }

void fnFontList(values::Text& out) {
    static values::Text families;
    static bool listed = false;
    if (!listed) {
        listed = true;
        if (platform::Controls* c = controls())
            for (const std::string& family : c->fontFamilies()) {
                families.append(family.data(), int32_t(family.size()));
                families.append("\r\n");
            }
    }
    out = families;
}

// --- text, lists, icons, pictures ---------------------------------------------------------

void cmdWindowText() {
    const values::Text t = readText();
    if (current()) writeEntryText(gWindows.currentControl, t);
}
void fnWindowText(values::Text& out) {
    out = current() ? readEntryText(gWindows.currentControl) : values::Text();
}

void cmdListAdd() {
    const values::Text t = readText();
    if (current()) addListItem(gWindows.currentControl, t);
}
void cmdListClear() {
    if (current()) clearListItems(gWindows.currentControl);
}

void cmdControlIcon() {
    gfx::Icon icon;
    engine::runInto(icon);
    if (current()) setEntryIcon(gWindows.currentControl, icon);
}
void fnControlIcon(gfx::Icon& out) { out = current() ? current()->icon : gfx::Icon(); }

void cmdControlPicture() {
    gfx::Picture picture;
    engine::runInto(picture);
    if (current()) setEntryPicture(gWindows.currentControl, picture);
}
void fnControlPicture(gfx::Picture& out) { out = current() ? current()->picture : gfx::Picture(); }

// --- the mouse over an entry -------------------------------------------------------------

bool fnMouseInControl() {
    const int32_t n = readInteger();
    if (n < 0) return true;
    if (!isUsed(n)) return false;
    const WindowEntry& e = entry(n);
    const int32_t h = isWindowKind(e.kind) ? gfx::gDisplay.screen.height
                      : isUsed(e.parent)   ? entry(e.parent).clientHeight
                                           : 0;
    const double x = gfx::gMouse.x, y = gfx::gMouse.y;
    return x >= e.x / kCell && x < (e.x + e.width) / kCell && y >= (h - e.y - e.height) / kCell &&
           y < (h - e.y) / kCell;
}

template <class F>
void attach(int id, Context c, F f, int slot = kMain) {
    compiler::attachHandler(id, c, slot, f);
}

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
        {702, &cmdFontHeight, &fnFontHeight},
        {707, &cmdFontNumber<&gfx::FontAttributes::widthFactor>, &fnFontNumber<&gfx::FontAttributes::widthFactor>},
        {708, &cmdFontNumber<&gfx::FontAttributes::angle>, &fnFontNumber<&gfx::FontAttributes::angle>},
        {710, &cmdFontColour, &fnFontColour},     {711, &cmdBackColour, &fnBackColour},
    };
    for (const auto& r : rows) {
        attach(r.id, Context::Command, r.set);
        attach(r.id, Context::Number, r.get);
    }
    attach(594, Context::Command, &cmdWindowDel);
}

void registerLogic() {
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
    attach(601, Context::Command, &cmdVisible<true>);
    attach(601, Context::Command, &cmdVisible<false>, kWithoutOperand);
    attach(601, Context::Logic, &fnEntryFlag<&WindowEntry::visible>);
    attach(602, Context::Command, &cmdDisable<true>);
    attach(602, Context::Command, &cmdDisable<false>, kWithoutOperand);
    attach(602, Context::Logic, &fnEntryFlag<&WindowEntry::disabled>);
    attach(611, Context::Command, &cmdCheck<true>);
    attach(611, Context::Command, &cmdCheck<false>, kWithoutOperand);
    attach(611, Context::Logic, &fnEntryFlag<&WindowEntry::checked>);
    attach(628, Context::Command, &cmdThreeState<true>);
    attach(628, Context::Command, &cmdThreeState<false>, kWithoutOperand);
    attach(628, Context::Logic, &fnEntryFlag<&WindowEntry::indeterminate>);
    attach(604, Context::Logic, &fnClick);
    attach(740, Context::Logic, &fnMouseInControl);
}

template <bool gfx::FontAttributes::*Flag>
void attachFontFlag(int id) {
    attach(id, Context::Command, &cmdFontFlag<Flag, true>);
    attach(id, Context::Command, &cmdFontFlag<Flag, false>, kWithoutOperand);
    attach(id, Context::Logic, &fnFontFlag<Flag>);
}

void registerTextsAndImages() {
    attachFontFlag<&gfx::FontAttributes::bold>(620);
    attachFontFlag<&gfx::FontAttributes::italic>(703);
    attachFontFlag<&gfx::FontAttributes::underline>(704);
    attachFontFlag<&gfx::FontAttributes::strikeout>(705);
    attachFontFlag<&gfx::FontAttributes::serif>(706);
    attachFontFlag<&gfx::FontAttributes::fixedPitch>(621);
    attach(600, Context::Command, &cmdWindowText);
    attach(600, Context::Text, &fnWindowText);
    attach(624, Context::Command, &cmdListAdd);
    attach(625, Context::Command, &cmdListClear);
    attach(630, Context::Command, &cmdControlIcon);
    attach(630, Context::Icon, &fnControlIcon);
    attach(700, Context::Command, &cmdControlPicture);
    attach(700, Context::Picture, &fnControlPicture);
    attach(744, Context::Command, &cmdUserFont);
    attach(744, Context::Text, &fnUserFont);
    attach(745, Context::Text, &fnFontList);
}

}  // namespace

void registerControlHandlers() {
    registerCreators();
    registerNumbers();
    registerLogic();
    registerTextsAndImages();
    installWindowTableHooks();
}

}  // namespace kesto::dialogs
