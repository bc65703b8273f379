// Standard dialogs of the desktop backend, each modal over the window that
// owns it (the main window or a program window): the message box as a GTK
// message dialog with the buttons, icon and default button asked for; the
// input dialog as a window laid out from the run-time's dialog resource; the
// file open and save dialogs as GTK file choosers on the file system, whose
// pick the program gets as its own drive path.
#pragma once
#include "platform/desktop/desktop_controls.h"
#include "platform/desktop/desktop_window.h"
#include "platform/dialogs.h"

namespace kesto::platform::desktop {

class DesktopDialogs final : public Dialogs {
public:
    DesktopDialogs(DesktopWindow& window, DesktopControls& controls) : window_(window), controls_(controls) {}

    int32_t messageBox(const MessageBoxRequest& request) override;
    bool inputText(const InputDialogRequest& request, std::string& out) override;
    std::string chooseFile(const FileDialogRequest& request) override;

private:
    // The GTK window a dialog is transient for; null before the main window.
    GtkWindow* ownerOf(WindowHandle owner) const;

    DesktopWindow& window_;
    DesktopControls& controls_;
};

// A modal message over a chooser or dialog, with one OK button (Yes and No
// when `question`); true for Yes. Used by the file dialogs for their own
// refusals and the overwrite prompt.
bool noticeBox(GtkWindow* over, const std::string& utf8, bool question);

}  // namespace kesto::platform::desktop
