// Standard dialogs of the Windows backend, each owned by the window that is
// current (the main window or a program window): the system's message box
// with the flags asked for; the input dialog as a window laid out from the
// run-time's dialog resource, run modally; the system's file open and save
// dialogs. Texts are the program's bytes, which are the system's ANSI code.
#pragma once
#include "platform/dialogs.h"
#include "platform/win32/win32_controls.h"
#include "platform/win32/win32_window.h"

namespace kesto::platform::win32 {

class Win32Dialogs final : public Dialogs {
public:
    Win32Dialogs(Win32Window& window, Win32Controls& controls) : window_(window), controls_(controls) {}

    int32_t messageBox(const MessageBoxRequest& request) override;
    bool inputText(const InputDialogRequest& request, std::string& out) override;
    std::string chooseFile(const FileDialogRequest& request) override;

private:
    HWND ownerOf(WindowHandle owner) const;

    Win32Window& window_;
    Win32Controls& controls_;
};

// The system's message box style of a request.
UINT messageBoxStyle(const MessageBoxRequest& request);

}  // namespace kesto::platform::win32
