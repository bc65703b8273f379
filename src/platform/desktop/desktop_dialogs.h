// Standard dialogs of the desktop backend: the message box as a GTK message
// dialog over the main window, with the buttons, icon and default button
// asked for; the input dialog as a modal window laid out from the run-time's
// dialog resource. The file dialogs are not shown yet: they answer as
// cancelled, as a run without dialogs does.
#pragma once
#include "platform/desktop/desktop_window.h"
#include "platform/dialogs.h"

namespace kesto::platform::desktop {

class DesktopDialogs final : public Dialogs {
public:
    explicit DesktopDialogs(DesktopWindow& window) : window_(window) {}

    int32_t messageBox(const MessageBoxRequest& request) override;
    bool inputText(const InputDialogRequest& request, std::string& out) override;
    std::string chooseFile(const FileDialogRequest& request) override;

private:
    DesktopWindow& window_;
};

}  // namespace kesto::platform::desktop
