/*
 * Shows message boxes and a small input dialog as modal GTK windows over the main window, and
 * returns only once the user has answered. messageBox builds its buttons from the shared tables
 * and uses their result numbers as GTK response ids, so the response is the answer. inputText
 * places its items by pixel and runs its own main loop, which the callbacks end through an
 * InputRun on its stack. Texts go through widgetText on the way in, and the typed line through
 * programText on the way out.
 */
#include "platform/desktop/desktop_dialogs.h"

#include <algorithm>

#include "platform/desktop/desktop_controls.h"

namespace kesto::platform::desktop {
namespace {

constexpr int32_t kOk = 1, kCancel = 2;

const char* buttonLabel(int32_t result) {
    // Indexed by result number, so 4 gives "_Retry". The underscore marks the letter that works as
    // the Alt shortcut.
    static const char* const labels[] = {"", "OK", "Cancel", "_Abort", "_Retry", "_Ignore", "_Yes", "_No"};
    return result >= 1 && result <= 7 ? labels[result] : "";
}

GtkMessageType messageType(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Stop: return GTK_MESSAGE_ERROR;
        case MessageIcon::Question: return GTK_MESSAGE_QUESTION;
        case MessageIcon::Exclamation: return GTK_MESSAGE_WARNING;
        case MessageIcon::Information: return GTK_MESSAGE_INFO;
        default: return GTK_MESSAGE_OTHER;
    }
}

// Esc and the close box answer Cancel where there is one, OK when OK is the
// only button; otherwise the box cannot be closed without a choice.
int32_t escapeResult(int32_t buttons) {
    for (int32_t i = 0; i < kMessageButtonCounts[buttons]; ++i)
        if (kMessageButtonResults[buttons][i] == kCancel) return kCancel;
    return buttons == 0 ? kOk : 0;
}

}  // namespace

int32_t DesktopDialogs::messageBox(const MessageBoxRequest& r) {
    // An unknown set falls back to 0, the single OK button.
    const int32_t set = r.buttons >= 0 && r.buttons < 6 ? r.buttons : 0;
    const int32_t count = kMessageButtonCounts[set];
    // Counts from 1: a request for button 3 in a box of two falls back to the first.
    const int32_t chosen = r.defaultButton >= 1 && r.defaultButton <= count ? r.defaultButton : 1;
    GtkWindow* owner = window_.toplevel() ? GTK_WINDOW(window_.toplevel()) : nullptr;
    // The "%s" keeps percent signs in the program's text from being read as format directives.
    GtkWidget* box = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, messageType(r.icon), GTK_BUTTONS_NONE, "%s",
                                            widgetText(r.text).c_str());
    gtk_window_set_title(GTK_WINDOW(box), widgetText(r.caption).c_str());
    for (int32_t i = 0; i < count; ++i) {
        const int32_t result = kMessageButtonResults[set][i];
        // Results run from 1 to 7 and GTK's own response ids are negative, so the two cannot be
        // confused.
        gtk_dialog_add_button(GTK_DIALOG(box), buttonLabel(result), result);
    }
    const int32_t defaultResult = kMessageButtonResults[set][chosen - 1];
    gtk_dialog_set_default_response(GTK_DIALOG(box), defaultResult);
    if (GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), defaultResult)) gtk_widget_grab_focus(b);
    const int32_t onEscape = escapeResult(set);
    // Takes the close button away when closing would give no result.
    gtk_window_set_deletable(GTK_WINDOW(box), onEscape != 0);
    int32_t answer = 0;
    // A close request without a result leaves answer at 0, and the dialog simply runs again.
    while (answer == 0) {
        const gint response = gtk_dialog_run(GTK_DIALOG(box));
        if (response >= 1 && response <= 7) answer = response;
        else if (response == GTK_RESPONSE_DELETE_EVENT) answer = onEscape;
    }
    gtk_widget_destroy(box);
    return answer;
}

namespace {

// The input dialog while it runs: its window, its edit and the answer.
struct InputRun {
    // Lives on the stack of inputText, whose loop ends before it goes out of scope. entry stays
    // null when the resource has no edit item.
    GMainLoop* loop = nullptr;
    GtkWidget* entry = nullptr;
    bool accepted = false;
};

// Only ends the loop; the dialog stays alive so that inputText can still read the entry.
void answer(InputRun& run, bool accepted) {
    run.accepted = accepted;
    g_main_loop_quit(run.loop);
}

void okClicked(GtkWidget*, gpointer run) { answer(*static_cast<InputRun*>(run), true); }
void cancelClicked(GtkWidget*, gpointer run) { answer(*static_cast<InputRun*>(run), false); }
gboolean closed(GtkWidget*, GdkEvent*, gpointer run) {
    answer(*static_cast<InputRun*>(run), false);
    // TRUE stops GTK from destroying the window itself, which inputText does after the loop.
    return TRUE;
}
gboolean escaped(GtkWidget*, GdkEventKey* event, gpointer run) {
    // FALSE passes other keys on, so typing and Enter still reach the entry.
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    answer(*static_cast<InputRun*>(run), false);
    return TRUE;
}

const std::string& lineFor(const InputDialogRequest& r, int32_t id) {
    // Any label id other than the first two shows the third line.
    return id == 1146 ? r.line1 : id == 1147 ? r.line2 : r.line3;
}

// One item of the dialog resource as a widget at its place.
GtkWidget* inputItem(const InputDialogRequest& r, const DialogItem& item, InputRun& run) {
    switch (item.kind) {
        case DialogItem::Label: {
            GtkWidget* label = gtk_label_new(widgetText(lineFor(r, item.id)).c_str());
            gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
            gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
            return label;
        }
        case DialogItem::Edit:
            run.entry = gtk_entry_new();
            gtk_entry_set_width_chars(GTK_ENTRY(run.entry), 0);
            gtk_entry_set_text(GTK_ENTRY(run.entry), widgetText(r.initialText).c_str());
            // Enter in the entry activates the window's default widget, which inputText sets to
            // the OK button.
            gtk_entry_set_activates_default(GTK_ENTRY(run.entry), TRUE);
            return run.entry;
        case DialogItem::DefaultButton: {
            GtkWidget* ok = gtk_button_new_with_label(widgetText(r.okText).c_str());
            // Needed before inputText can make this button the default.
            gtk_widget_set_can_default(ok, TRUE);
            g_signal_connect(ok, "clicked", G_CALLBACK(okClicked), &run);
            return ok;
        }
        case DialogItem::Button: {
            GtkWidget* cancel = gtk_button_new_with_label(widgetText(r.cancelText).c_str());
            g_signal_connect(cancel, "clicked", G_CALLBACK(cancelClicked), &run);
            return cancel;
        }
    }
    return nullptr;
}

}  // namespace

// Laid out from the run-time's dialog resource, centred on the rectangle
// given; Enter in the edit presses OK, Esc and the close box cancel.
bool DesktopDialogs::inputText(const InputDialogRequest& r, std::string& out) {
    InputRun run;
    run.loop = g_main_loop_new(nullptr, FALSE);
    GtkWidget* dialog = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(dialog), widgetText(r.caption).c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
    if (window_.toplevel()) gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(window_.toplevel()));
    GtkWidget* layer = gtk_fixed_new();
    gtk_widget_set_name(layer, "kesto-controls");  // the controls' style: exact sizes
    // The window cannot be resized by the user, so it takes its size from this request.
    gtk_widget_set_size_request(layer, r.client.width, r.client.height);
    gtk_container_add(GTK_CONTAINER(dialog), layer);
    GtkWidget* ok = nullptr;
    for (const DialogItem& item : r.items) {
        GtkWidget* widget = inputItem(r, item, run);
        if (!widget) continue;
        if (item.kind == DialogItem::DefaultButton) ok = widget;
        gtk_widget_set_size_request(widget, std::max(item.bounds.width(), 1), std::max(item.bounds.height(), 1));
        gtk_fixed_put(GTK_FIXED(layer), widget, item.bounds.left, item.bounds.top);
    }
    g_signal_connect(dialog, "delete-event", G_CALLBACK(closed), &run);
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(escaped), &run);
    // With left 100, width 800 and a client width of 300 the dialog starts at 100 + 250 = 350. The
    // window frame is not counted.
    gtk_window_move(GTK_WINDOW(dialog), r.centreOn.left + (r.centreOn.width() - r.client.width) / 2,
                    r.centreOn.top + (r.centreOn.height() - r.client.height) / 2);
    gtk_widget_show_all(dialog);
    // A default widget must lie inside its window, so this waits until the items are placed.
    if (ok) gtk_widget_grab_default(ok);
    if (run.entry) gtk_widget_grab_focus(run.entry);
    g_main_loop_run(run.loop);
    // Has to read the entry before the dialog is destroyed. On cancel, out keeps what the caller
    // had in it.
    if (run.accepted && run.entry) out = programText(gtk_entry_get_text(GTK_ENTRY(run.entry)));
    gtk_widget_destroy(dialog);
    g_main_loop_unref(run.loop);
    return run.accepted;
}

std::string DesktopDialogs::chooseFile(const FileDialogRequest&) { return {}; }

}  // namespace kesto::platform::desktop
