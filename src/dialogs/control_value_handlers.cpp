// Handlers of the control commands and functions for what an entry shows:
// visible, disabled and checked, fonts, colours, text, list items, icon and
// picture.
#include "dialogs/console.h"
#include "dialogs/control_focus.h"
#include "dialogs/control_operands.h"
#include "dialogs/control_text.h"
#include "dialogs/window_table.h"
#include "graphics/font_cache.h"

namespace kesto::dialogs::handlers {
namespace {

// --- visible, disabled, checked ---------------------------------------------------


template <bool WithOperand>
void cmdVisible() {
    // The toggle is built before the entry is looked up, so that step happens even when there is
    // no current entry; the other toggle commands keep the same order.
    const Toggle<WithOperand> toggle;
    WindowEntry* e = current();
    if (!e) return;
    const bool value = toggle.value(e->visible);
    // Visibility is left alone while the current control index is 0, and an unchanged value ends
    // here too, so the widget gets no redundant call.
    if (gWindows.currentControl == 0 || e->visible == value) return;
    e->visible = value;
    // The flag is already stored at this point, so the entry keeps its state even when there are
    // no widgets to update.
    if (platform::Controls* c = widgetsOf(*e)) c->setVisible(e->hwnd, value);
}

// Entries of a window kind are skipped, and the flag is stored before the widget is touched.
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
    // The two calls take opposite senses. Disabling an edit kind passes true to setReadOnly, while
    // disabling another kind passes false to setEnabled.
    if (isEditKind(e->kind)) c->setReadOnly(e->hwnd, value);
    else c->setEnabled(e->hwnd, !value);
}

// Pushes the entry's two flags to the widget as one check value, so callers must update both flags
// first. Indeterminate wins over checked: 2 for indeterminate, otherwise 1 for checked and 0 for
// neither.
void setButtonState(WindowEntry& e) {
    platform::Controls* c = widgetsOf(e);
    if (!c) return;
    // The earlier value is saved and put back rather than set to false, so a caller that had
    // already suppressed notifications still has them suppressed afterwards.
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
    // Switching a radio kind on is left to selectRadio, and no flag is changed here. Switching one
    // off goes on to the next branch and is handled like a box.
    if (isRadioKind(kind) && !e->checked) return selectRadio(gWindows.currentControl);
    // The kinds from kIconButton to kThreeStateBox are tested as a numeric range, so a new
    // constant placed between them would be treated as checkable here.
    if (isRadioKind(kind) || (kind >= kIconButton && kind <= kThreeStateBox)) {
        // The early return has ruled out equal values, so negating the flag gives exactly the
        // wanted one. Checked and indeterminate exclude each other, hence the second flag is
        // cleared.
        e->checked = !e->checked;
        e->indeterminate = false;
        setButtonState(*e);
    } else if (kind == kStaticIcon || kind == kPictureControl) {
        // Static icons and pictures keep the state in their entry only; setButtonState is not
        // called for them.
        e->checked = !e->checked;
        e->indeterminate = false;
    }
}

// Works like cmdCheck with the roles of the flags swapped, but for fewer kinds. Leaving the
// indeterminate state gives an unchecked entry: both flags end up false and the widget receives
// check value 0.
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

// Reading the flag also clears it, so one activation is reported once. A second call returns false
// until something sets the flag again.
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
    // The attribute is a template parameter, so one body serves the six flags attached below. It
    // is stored before applyControlFont runs, because that call receives only the entry's index
    // and has to find the new value in the entry.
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
    // The operand is read before the entry is tested, so its expression is evaluated even when
    // there is nothing to change.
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
    // The comparison is exact, so even a tiny difference in the number counts as a change and
    // applies the font again.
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
    const int32_t colour = readColourNumber();
    if (current()) setTextColour(gWindows.currentControl, colour);
}
engine::Number fnFontColour() {
    const WindowEntry* e = current();
    // Without a current entry the answer is the standard button text colour rather than 0.
    return e ? e->textColour : kButtonTextColour;
}

void cmdBackColour() {
    const int32_t colour = readColourNumber();
    if (current()) setBackColour(gWindows.currentControl, colour);
}
engine::Number fnBackColour() {
    const WindowEntry* e = current();
    return e ? e->backColour : kButtonFaceColour;
}

// A name that is blank after trimming leaves the present user font in place. Fonts already set on
// entries are not applied again here.
void cmdUserFont() {
    values::Text name = readText();
    name.trimLeft();
    name.trimRight();
    if (!name.isEmpty()) gfx::gFontCache.setUserFontName(name);
}
void fnUserFont(values::Text& out) { out = gfx::gFontCache.userFontName(); }

// The family names are gathered on the first call and reused for the rest of the run, so families
// installed later do not appear. Each name is followed by a line break, including the last:
// families A and B give two lines, both terminated.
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
    // The icon operand is evaluated into a local first, so the entry is touched only once the
    // whole value is there.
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

// Registers three handlers under one id: the command with an operand, the command without one, and
// the logic function that reads the flag.
template <bool gfx::FontAttributes::*Flag>
void attachFontFlag(int id) {
    attach(id, Context::Command, &cmdFontFlag<Flag, true>);
    attach(id, Context::Command, &cmdFontFlag<Flag, false>, kWithoutOperand);
    attach(id, Context::Logic, &fnFontFlag<Flag>);
}

}  // namespace

// Ties the handlers to their numeric ids. One id can serve as both command and function because
// the context is part of the registration, so a new pair needs the same id in both places.
void registerValueHandlers() {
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
    // This table holds only pairs whose getter returns a number. Getters for text, icons and
    // pictures write to an out parameter and have another signature, so they are attached one by
    // one below.
    const struct {
        int id;
        void (*set)();
        engine::Number (*get)();
    } rows[] = {
        {702, &cmdFontHeight, &fnFontHeight},
        {707, &cmdFontNumber<&gfx::FontAttributes::widthFactor>, &fnFontNumber<&gfx::FontAttributes::widthFactor>},
        {708, &cmdFontNumber<&gfx::FontAttributes::angle>, &fnFontNumber<&gfx::FontAttributes::angle>},
        {710, &cmdFontColour, &fnFontColour},
        {711, &cmdBackColour, &fnBackColour},
    };
    for (const auto& r : rows) {
        attach(r.id, Context::Command, r.set);
        attach(r.id, Context::Number, r.get);
    }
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


}  // namespace kesto::dialogs::handlers
