// What the user does to the text of an edit, an editor or a combo box's
// field, as the control store's user actions: each change GTK reports is the typing of
// one stretch over the store's selection, after the caret has been put
// there, so that an event script can do it again (a key that typed a
// character is done again by the script's char line). Caret moves are kept
// in the store as the user makes them.
#include <gtk/gtk.h>

#include "platform/desktop/desktop_controls.h"

namespace kesto::platform::desktop {
namespace {

// The stretch [start, end) of `was` that `now` replaces; the store's
// selection when the change fits it, so that typing repeated letters is
// seen where the caret is.
void changedStretch(const std::string& was, const std::string& now, int32_t selStart, int32_t selEnd, size_t& start,
                    size_t& end) {
    const size_t s = size_t(selStart), e = size_t(selEnd);
    if (e <= was.size() && now.size() >= s + (was.size() - e) && now.compare(0, s, was, 0, s) == 0 &&
        now.compare(now.size() - (was.size() - e), std::string::npos, was, e) == 0) {
        start = s;
        end = e;
        return;
    }
    start = 0;
    while (start < was.size() && start < now.size() && was[start] == now[start]) ++start;
    size_t tail = 0;
    while (tail < was.size() - start && tail < now.size() - start &&
           was[was.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    end = was.size() - tail;
}

}  // namespace

void DesktopControls::setReplayHooks(std::function<bool()> admit,
                                     std::function<void(const headless::ScriptEntry&)> record) {
    admit_ = std::move(admit);
    record_ = std::move(record);
    setActionHook([this](const headless::ScriptEntry& e) {
        if (admit_ && !admit_()) return false;
        if (record_ && !typedByKey_) record_(e);
        return true;
    });
}

void DesktopControls::userEdited(WindowHandle h, GtkWidget* entry) {
    if (syncing_) return;
    const StoredWidget* w = find(h);
    if (!w) return;
    const bool combo = w->spec.controlClass == ControlClass::ComboBox;
    // Picking an item puts its text in the field: no edit by the user.
    GtkWidget* widget = widgetOf(h);
    if (combo && widget && GTK_IS_COMBO_BOX(widget) && gtk_combo_box_get_active(GTK_COMBO_BOX(widget)) >= 0) return;
    const std::string was = w->text, now = programText(gtk_entry_get_text(GTK_ENTRY(entry)));
    size_t start = 0, end = 0;
    changedStretch(was, now, w->selectionStart, w->selectionEnd, start, end);
    const std::string typed = now.substr(start, now.size() - (was.size() - end) - start);
    bool taken = true;
    if (int32_t(start) != w->selectionStart || int32_t(end) != w->selectionEnd)
        taken = userCaret(h, int32_t(start), int32_t(end));
    userFocused(h);
    // Typing over a selection comes as two changes: the deletion, then the key's character.
    typedByKey_ = focus() == h && window_.takeTyped(typed);
    taken = taken && userType(h, typed);
    typedByKey_ = false;
    if (!taken || find(h)->text != now) showText(h);  // the store has the text: a replay's, or one cut at the limit
}

void DesktopControls::userMovedCaret(WindowHandle h, GtkWidget* entry) {
    const StoredWidget* w = find(h);
    // While the text changes, the caret moves with it; the change sets it.
    if (syncing_ || !w || programText(gtk_entry_get_text(GTK_ENTRY(entry))) != w->text) return;
    gint from = 0, to = 0;
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &from, &to))
        from = to = gtk_editable_get_position(GTK_EDITABLE(entry));
    const char* utf8 = gtk_entry_get_text(GTK_ENTRY(entry));  // characters to the program's bytes
    const int32_t start = programOffset(utf8, from, false), end = programOffset(utf8, to, false);
    if (start == w->selectionStart && end == w->selectionEnd) return;
    if (!userCaret(h, start, end)) setTextSelection(h, w->selectionStart, w->selectionEnd);
}

// Multi-line and rich editors as edits: the change is typed over the
// stretch it replaces, line ends as CR LF in the program's text; a rich
// editor then keeps the formatting its view shows (typing keeps text only).
void DesktopControls::userEditedText(WindowHandle h) {
    auto it = shown_.find(h.value);
    const StoredWidget* w = find(h);
    if (syncing_ || !w || it == shown_.end() || !it->second.text) return;
    GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(it->second.text));
    const bool rich = w->spec.controlClass == ControlClass::RichEdit;
    if (rich) formatTyped(it->second, b);
    const std::string was = w->text, now = programText(bufferText(b).c_str(), true);
    size_t start = 0, end = 0;
    changedStretch(was, now, w->selectionStart, w->selectionEnd, start, end);
    const std::string typed = now.substr(start, now.size() - (was.size() - end) - start);
    bool taken = true;
    if (int32_t(start) != w->selectionStart || int32_t(end) != w->selectionEnd)
        taken = userCaret(h, int32_t(start), int32_t(end));
    userFocused(h);
    typedByKey_ = focus() == h && window_.takeTyped(typed);
    taken = taken && userType(h, typed);
    typedByKey_ = false;
    if (taken && rich) widget(h)->rich = readRich(b);
    if (!taken || find(h)->text != now) showText(h);
}

void DesktopControls::userMovedCaretText(WindowHandle h) {
    auto it = shown_.find(h.value);
    const StoredWidget* w = find(h);
    if (syncing_ || !w || it == shown_.end() || !it->second.text) return;
    GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(it->second.text));
    const std::string utf8 = bufferText(b);
    if (programText(utf8.c_str(), true) != w->text) return;  // the change sets the caret
    GtkTextIter from, to;
    gtk_text_buffer_get_selection_bounds(b, &from, &to);
    const int32_t start = programOffset(utf8.c_str(), gtk_text_iter_get_offset(&from), true);
    const int32_t end = programOffset(utf8.c_str(), gtk_text_iter_get_offset(&to), true);
    if (start == w->selectionStart && end == w->selectionEnd) return;
    if (!userCaret(h, start, end)) setTextSelection(h, w->selectionStart, w->selectionEnd);
}

}  // namespace kesto::platform::desktop

namespace kesto::platform::desktop {

bool DesktopControls::replayAction(const headless::ScriptEntry& entry, std::string* why) {
    const WindowHandle h = findById(entry.control);
    if (!userAction(entry, why)) return false;
    const StoredWidget* w = find(h);
    if (!w) return true;  // a closed window
    showText(h);
    showChecks(w->spec.parent);
    select(h, w->selection);
    showPosition(h);
    setTextSelection(h, w->selectionStart, w->selectionEnd);
    if (focus() == h) setFocus(h);
    return true;
}

}  // namespace kesto::platform::desktop

namespace kesto::platform::desktop {

void DesktopControls::replayTyped(const std::string& bytes) {
    const StoredWidget* w = find(focus());
    if (!w || bytes.empty()) return;
    const ControlClass c = w->spec.controlClass;
    if (c != ControlClass::Edit && c != ControlClass::RichEdit && c != ControlClass::ComboBox) return;
    const WindowHandle h = w->handle;
    typedByKey_ = true;
    const bool typed = userType(h, bytes);
    typedByKey_ = false;
    if (!typed) return;
    showText(h);
    setTextSelection(h, find(h)->selectionStart, find(h)->selectionEnd);
}

}  // namespace kesto::platform::desktop
