// What the user does with the desktop controls, as the store's user
// actions: the one place where a widget tells the program something. Each
// runs only for the user's own changes (not while the run-time shows its
// state, `syncing_`), brings the focus notification first as the window
// system does, and leaves the store and the widget showing the same.
#include <gtk/gtk.h>

#include "platform/desktop/desktop_controls.h"

namespace kesto::platform::desktop {

void DesktopControls::userClicked(WindowHandle h) {
    if (syncing_) return;
    userClick(h);
    // GTK toggled the widget on its own; the store says what it shows.
    if (const StoredWidget* w = find(h)) showChecks(w->spec.parent);
}

// A static control tells a double click apart from a click by its code,
// which the window table reads as a selection change: the control is
// activated either way.
void DesktopControls::userClickedStatic(WindowHandle h, bool twice) {
    if (syncing_) return;
    if (twice) post(h, kSelectionChanged);
    else userClick(h);
}

void DesktopControls::userEdited(WindowHandle h, GtkWidget* entry) {
    if (syncing_) return;
    const StoredWidget* w = find(h);
    if (!w) return;
    const bool combo = w->spec.controlClass == ControlClass::ComboBox;
    // Picking an item puts its text in the field: no edit by the user.
    GtkWidget* widget = widgetOf(h);
    if (combo && widget && GTK_IS_COMBO_BOX(widget) && gtk_combo_box_get_active(GTK_COMBO_BOX(widget)) >= 0) return;
    userFocused(h);
    ControlStore::setText(h, programText(gtk_entry_get_text(GTK_ENTRY(entry))));
    const int32_t caret = gtk_editable_get_position(GTK_EDITABLE(entry));
    ControlStore::setTextSelection(h, caret, caret);
    post(h, combo ? kComboEditChanged : kEditChanged);
}

void DesktopControls::post(WindowHandle h, int32_t code) {
    const StoredWidget* w = find(h);
    if (!w || !poster_) return;
    Event e;
    e.kind = EventKind::ControlNotify;
    e.window = w->spec.parent;
    e.control = h;
    e.code = code;
    poster_(e);
}

void DesktopControls::userFocused(WindowHandle h) {
    if (syncing_ || focus() == h) return;
    userFocus(h);
}

void DesktopControls::userSelected(WindowHandle h, int32_t index) {
    if (syncing_ || selection(h) == index) return;
    userFocused(h);
    userSelect(h, index);
    showText(h);  // a simple combo box's field shows the item
}

void DesktopControls::userMoved(WindowHandle h, int32_t position) {
    if (syncing_) return;
    userFocused(h);
    if (position != ControlStore::position(h)) userTrack(h, position);
    showPosition(h);  // the store's clamped position
}

void DesktopControls::userActivated(WindowHandle h) {
    if (!syncing_) post(h, kDoubleClicked);
}

// What the user typed in an editor becomes the store's content: the
// formatting of a rich editor with it.
void DesktopControls::userEditedText(WindowHandle h) {
    StoredWidget* w = widget(h);
    auto it = shown_.find(h.value);
    if (syncing_ || !w || it == shown_.end() || !it->second.text) return;
    userFocused(h);
    GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(it->second.text));
    if (w->spec.controlClass == ControlClass::RichEdit) {
        formatTyped(it->second, b);
        w->rich = readRich(b);
        w->text = plainText(w->rich);
        w->richIsRtf = false;
    } else {
        w->text = programText(bufferText(b).c_str(), true);
    }
    int32_t start = 0, end = 0;
    textSelection(h, start, end);
    ControlStore::setTextSelection(h, start, end);
    post(h, kEditChanged);
}

}  // namespace kesto::platform::desktop
