#include "platform/desktop/desktop_dialogs.h"

#include "platform/desktop/desktop_controls.h"

namespace kesto::platform::desktop {
namespace {

constexpr int32_t kOk = 1, kCancel = 2;

const char* buttonLabel(int32_t result) {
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
    const int32_t set = r.buttons >= 0 && r.buttons < 6 ? r.buttons : 0;
    const int32_t count = kMessageButtonCounts[set];
    const int32_t chosen = r.defaultButton >= 1 && r.defaultButton <= count ? r.defaultButton : 1;
    GtkWindow* owner = window_.toplevel() ? GTK_WINDOW(window_.toplevel()) : nullptr;
    GtkWidget* box = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, messageType(r.icon), GTK_BUTTONS_NONE, "%s",
                                            widgetText(r.text).c_str());
    gtk_window_set_title(GTK_WINDOW(box), widgetText(r.caption).c_str());
    for (int32_t i = 0; i < count; ++i) {
        const int32_t result = kMessageButtonResults[set][i];
        gtk_dialog_add_button(GTK_DIALOG(box), buttonLabel(result), result);
    }
    const int32_t defaultResult = kMessageButtonResults[set][chosen - 1];
    gtk_dialog_set_default_response(GTK_DIALOG(box), defaultResult);
    if (GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), defaultResult)) gtk_widget_grab_focus(b);
    const int32_t onEscape = escapeResult(set);
    gtk_window_set_deletable(GTK_WINDOW(box), onEscape != 0);
    int32_t answer = 0;
    while (answer == 0) {
        const gint response = gtk_dialog_run(GTK_DIALOG(box));
        if (response >= 1 && response <= 7) answer = response;
        else if (response == GTK_RESPONSE_DELETE_EVENT) answer = onEscape;
    }
    gtk_widget_destroy(box);
    return answer;
}

bool DesktopDialogs::inputText(const InputDialogRequest&, std::string&) { return false; }

std::string DesktopDialogs::chooseFile(const FileDialogRequest&) { return {}; }

}  // namespace kesto::platform::desktop
