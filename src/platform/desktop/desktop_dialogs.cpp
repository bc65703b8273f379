/*
 * Builds the message box, the input dialog and small notices as GTK windows and blocks in a nested
 * main loop until the user has answered. In the two message boxes a button's result number is also
 * its GTK response id, so labels, letter keys and the value returned all work from one number. The
 * input dialog is put together from a list of items, and its signal handlers leave the answer in a
 * struct on the caller's stack. Each dialog is destroyed only after its answer has been taken.
 */
#include "platform/desktop/desktop_dialogs.h"

#include <algorithm>

#include "platform/desktop/desktop_controls.h"

namespace kesto::platform::desktop {
namespace {

// GTK's own response codes are negative, so these small positive results can serve as response ids
// without a clash.
constexpr int32_t kOk = 1, kCancel = 2;

// Indexed by result, 1 to 7, and empty for anything else. OK and Cancel have no underlined letter,
// which is why mnemonicKey starts at 3.
const char* buttonLabel(int32_t result) {
    static const char* const labels[] = {"", "OK", "Cancel", "_Abort", "_Retry", "_Ignore", "_Yes", "_No"};
    return result >= 1 && result <= 7 ? labels[result] : "";
}

// Null means no icon; showIcon then leaves the box as it is.
const char* iconName(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Stop: return "dialog-error";
        case MessageIcon::Question: return "dialog-question";
        case MessageIcon::Exclamation: return "dialog-warning";
        case MessageIcon::Information: return "dialog-information";
        default: return nullptr;
    }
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

// GTK 3 message dialogs show no icon of their own: the icon goes beside the
// text, where the message area's row has room for it.
void showIcon(GtkWidget* box, MessageIcon icon) {
    const char* name = iconName(icon);
    // The row is reached through GTK's internal layout, hence the GTK_IS_BOX test before packing
    // into it.
    GtkWidget* row = gtk_widget_get_parent(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box)));
    if (!name || !GTK_IS_BOX(row)) return;
    GtkWidget* image = gtk_image_new_from_icon_name(name, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    // Packing puts the image after the message area; moving it to position 0 brings it in front of
    // the text.
    gtk_box_reorder_child(GTK_BOX(row), image, 0);
    // gtk_dialog_run shows the dialog itself but not children added to it, so the image must be
    // shown here.
    gtk_widget_show(image);
}

// Esc and the close box answer Cancel where there is one, OK when OK is the
// only button; otherwise the box cannot be closed without a choice.
int32_t escapeResult(int32_t buttons) {
    // Indexes the tables unchecked: `buttons` must be 0 to 5, which messageBox ensures. A result
    // of 0 means that closing is no answer.
    for (int32_t i = 0; i < kMessageButtonCounts[buttons]; ++i)
        if (kMessageButtonResults[buttons][i] == kCancel) return kCancel;
    return buttons == 0 ? kOk : 0;
}

// A button's underlined letter alone chooses it, as in the system's boxes.
gboolean mnemonicKey(GtkWidget* box, GdkEventKey* event, gpointer) {
    // Ctrl and Alt combinations are left to GTK, which handles Alt with the underlined letter
    // itself.
    if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return FALSE;
    static const guint letters[] = {0, 0, 0, GDK_KEY_a, GDK_KEY_r, GDK_KEY_i, GDK_KEY_y, GDK_KEY_n};
    const guint key = gdk_keyval_to_lower(event->keyval);
    // A letter counts only if its button is in this box: with Yes and No, "y" answers 6, while "r"
    // finds no widget for 4 and goes on to GTK.
    for (int32_t result = 3; result <= 7; ++result)
        if (key == letters[result] && gtk_dialog_get_widget_for_response(GTK_DIALOG(box), result)) {
            gtk_dialog_response(GTK_DIALOG(box), result);
            return TRUE;
        }
    return FALSE;
}

}  // namespace

// A null handle, the main window's own, or one that is not a GTK window falls back to the main
// window.
GtkWindow* DesktopDialogs::ownerOf(WindowHandle owner) const {
    if (owner && owner != window_.handle())
        if (GtkWidget* w = controls_.widgetOf(owner); w && GTK_IS_WINDOW(w)) return GTK_WINDOW(w);
    return window_.toplevel() ? GTK_WINDOW(window_.toplevel()) : nullptr;
}

bool noticeBox(GtkWindow* over, const std::string& utf8, bool question) {
    constexpr int32_t kYes = 6, kNo = 7;
    // The text goes through "%s" because it may hold file names, in which a percent sign would
    // otherwise be read as a format.
    GtkWidget* box = gtk_message_dialog_new(over, GTK_DIALOG_MODAL, question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_WARNING,
                                            GTK_BUTTONS_NONE, "%s", utf8.c_str());
    if (over) gtk_window_set_title(GTK_WINDOW(box), gtk_window_get_title(over));  // as the system's prompts are
    showIcon(box, question ? MessageIcon::Question : MessageIcon::Exclamation);
    if (question) {
        gtk_dialog_add_button(GTK_DIALOG(box), buttonLabel(kYes), kYes);
        gtk_dialog_add_button(GTK_DIALOG(box), buttonLabel(kNo), kNo);
        gtk_dialog_set_default_response(GTK_DIALOG(box), kNo);  // nothing is replaced by a hasty Enter
        g_signal_connect(box, "key-press-event", G_CALLBACK(mnemonicKey), nullptr);
    } else {
        gtk_dialog_add_button(GTK_DIALOG(box), buttonLabel(kOk), kOk);
        gtk_dialog_set_default_response(GTK_DIALOG(box), kOk);
    }
    const gint response = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    // OK (1) and GTK's negative code for Esc or closing both give false, so only an explicit Yes
    // confirms.
    return response == kYes;
}

int32_t DesktopDialogs::messageBox(const MessageBoxRequest& r) {
    // An unknown button set becomes set 0. The default button counts from 1 and falls back to the
    // first when out of range: 3 in a box of two buttons becomes 1.
    const int32_t set = r.buttons >= 0 && r.buttons < 6 ? r.buttons : 0;
    const int32_t count = kMessageButtonCounts[set];
    const int32_t chosen = r.defaultButton >= 1 && r.defaultButton <= count ? r.defaultButton : 1;
    GtkWidget* box = gtk_message_dialog_new(ownerOf(r.owner), GTK_DIALOG_MODAL, messageType(r.icon), GTK_BUTTONS_NONE,
                                            "%s", widgetText(r.text).c_str());
    gtk_window_set_title(GTK_WINDOW(box), widgetText(r.caption).c_str());
    showIcon(box, r.icon);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t result = kMessageButtonResults[set][i];
        gtk_dialog_add_button(GTK_DIALOG(box), buttonLabel(result), result);
    }
    const int32_t defaultResult = kMessageButtonResults[set][chosen - 1];
    gtk_dialog_set_default_response(GTK_DIALOG(box), defaultResult);
    // The focus goes to the default button as well, so that Space and Enter both press it,
    // whichever button GTK would have focused first.
    if (GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), defaultResult)) gtk_widget_grab_focus(b);
    const int32_t onEscape = escapeResult(set);
    // This only asks the window manager to drop the close box; the loop below still copes with a
    // close or Esc that arrives anyway.
    gtk_window_set_deletable(GTK_WINDOW(box), onEscape != 0);
    g_signal_connect(box, "key-press-event", G_CALLBACK(mnemonicKey), nullptr);
    int32_t answer = 0;
    // Esc and the close box come back as GTK_RESPONSE_DELETE_EVENT with the box still alive. When
    // onEscape is 0 the answer stays 0 and the same box runs again, until a button is chosen.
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
    // Created and released by inputText; the handlers only quit it.
    GMainLoop* loop = nullptr;
    // Set by inputItem, and null if the resource has no edit. The dialog owns the widget, so its
    // text must be read before the dialog is destroyed.
    GtkWidget* entry = nullptr;
    bool accepted = false;
};

// Quitting makes g_main_loop_run return in inputText, which then reads the edit and destroys the
// window; nothing is destroyed here.
void answer(InputRun& run, bool accepted) {
    run.accepted = accepted;
    g_main_loop_quit(run.loop);
}

void okClicked(GtkWidget*, gpointer run) { answer(*static_cast<InputRun*>(run), true); }
void cancelClicked(GtkWidget*, gpointer run) { answer(*static_cast<InputRun*>(run), false); }
// TRUE stops GTK from destroying the window on its own, which inputText still needs.
gboolean closed(GtkWidget*, GdkEvent*, gpointer run) {
    answer(*static_cast<InputRun*>(run), false);
    return TRUE;
}
// Runs before the window passes the key to the focused widget; FALSE lets every key but Esc reach
// the edit.
gboolean escaped(GtkWidget*, GdkEventKey* event, gpointer run) {
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    answer(*static_cast<InputRun*>(run), false);
    return TRUE;
}

constexpr int32_t kDialogFrame = 4, kDialogTitle = 22;

// The resource's font, MS Sans Serif 8 (11 pixels), over the controls' own.
void useDialogFont() {
    // Installed once and kept for the whole run, since the provider applies to the screen and not
    // to one dialog.
    static GtkCssProvider* provider = nullptr;
    if (provider) return;
    provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, "#kesto-input, #kesto-input * { font-family: Arial; font-size: 11px; }", -1,
                                    nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

// Any id other than 1146 and 1147 gets the third line.
const std::string& lineFor(const InputDialogRequest& r, int32_t id) {
    return id == 1146 ? r.line1 : id == 1147 ? r.line2 : r.line3;
}

// One item of the dialog resource as a widget at its place.
GtkWidget* inputItem(const InputDialogRequest& r, const DialogItem& item, InputRun& run) {
    // `run` is handed to the signal handlers by address, so it must outlive the widgets made here.
    switch (item.kind) {
        case DialogItem::Label: {
            GtkWidget* label = gtk_label_new(widgetText(lineFor(r, item.id)).c_str());
            gtk_label_set_xalign(GTK_LABEL(label), 0.5f);  // the resource's texts are centred
            gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
            return label;
        }
        case DialogItem::Edit:
            run.entry = gtk_entry_new();
            // An entry otherwise asks for a default width of its own, which could exceed the
            // item's bounds.
            gtk_entry_set_width_chars(GTK_ENTRY(run.entry), 0);
            gtk_entry_set_text(GTK_ENTRY(run.entry), widgetText(r.initialText).c_str());
            // Enter works only together with the can-default flag on the OK button and the
            // grab_default in inputText.
            gtk_entry_set_activates_default(GTK_ENTRY(run.entry), TRUE);
            return run.entry;
        case DialogItem::DefaultButton: {
            GtkWidget* ok = gtk_button_new_with_label(widgetText(r.okText).c_str());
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
    if (GtkWindow* owner = ownerOf(r.owner)) gtk_window_set_transient_for(GTK_WINDOW(dialog), owner);
    useDialogFont();
    // A widget has a single name, so the font rule and the controls' style each need their own
    // container.
    GtkWidget* font = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_name(font, "kesto-input");
    GtkWidget* layer = gtk_fixed_new();
    gtk_widget_set_name(layer, "kesto-controls");  // the controls' style: exact sizes
    gtk_widget_set_size_request(layer, r.client.width, r.client.height);
    gtk_container_add(GTK_CONTAINER(font), layer);
    gtk_container_add(GTK_CONTAINER(dialog), font);
    GtkWidget* ok = nullptr;
    for (const DialogItem& item : r.items) {
        GtkWidget* widget = inputItem(r, item, run);
        if (!widget) continue;
        if (item.kind == DialogItem::DefaultButton) ok = widget;
        // At least 1, because GTK reads a size request of -1 as the widget's natural size.
        gtk_widget_set_size_request(widget, std::max(item.bounds.width(), 1), std::max(item.bounds.height(), 1));
        gtk_fixed_put(GTK_FIXED(layer), widget, item.bounds.left, item.bounds.top);
    }
    g_signal_connect(dialog, "delete-event", G_CALLBACK(closed), &run);
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(escaped), &run);
    // Centred with the run-time's frame around the client, as a program
    // window is placed; the window system's own frame may differ.
    const int32_t w = r.client.width + 2 * kDialogFrame, h = r.client.height + 2 * kDialogFrame + kDialogTitle;
    // A 300 by 100 client counts as 308 by 130; centred on a 640 by 480 rectangle at 0,0 it goes
    // to 166,175. Moving before the window is shown makes this its first position.
    gtk_window_move(GTK_WINDOW(dialog), r.centreOn.left + (r.centreOn.width() - w) / 2,
                    r.centreOn.top + (r.centreOn.height() - h) / 2);
    gtk_widget_show_all(dialog);
    if (ok) gtk_widget_grab_default(ok);
    if (run.entry) gtk_widget_grab_focus(run.entry);
    // Other GLib sources of the default context, such as timers, keep being dispatched while this
    // blocks.
    g_main_loop_run(run.loop);
    // On cancel `out` is left untouched.
    if (run.accepted && run.entry) out = programText(gtk_entry_get_text(GTK_ENTRY(run.entry)));
    gtk_widget_destroy(dialog);
    g_main_loop_unref(run.loop);
    return run.accepted;
}

}  // namespace kesto::platform::desktop
