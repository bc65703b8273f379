// The standard dialogs on Windows: the system's message box, the run-time's
// input dialog built from the layout of its dialog resource, and the common
// open and save dialogs.
#pragma once
#include "platform/dialogs.h"
#include "platform/win32/win32_window.h"

namespace kesto::platform::win32 {

class Win32Dialogs final : public Dialogs {
public:
    explicit Win32Dialogs(Win32Window& window) : window_(window) {}

    int32_t messageBox(const MessageBoxRequest& request) override;
    bool inputText(const InputDialogRequest& request, std::string& out) override;
    std::string chooseFile(const FileDialogRequest& request) override;

private:
    HWND owner(WindowHandle handle) const { return handle == kMainWindowHandle ? window_.hwnd() : nullptr; }
    Win32Window& window_;
};

}  // namespace kesto::platform::win32
