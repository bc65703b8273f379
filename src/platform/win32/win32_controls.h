// Window controls on Windows: the system's own classes (buttons, edits,
// lists, combo boxes, statics), progress bars and trackbars of the common
// controls, rich edits from RICHED20.DLL or RICHED32.DLL, and program
// windows of a class of our own. The state the core reads is kept in the
// control store, which the widgets' notifications keep up to date; what
// the program changes goes to the widget as well.
#pragma once
#include <windows.h>

#include <map>

#include "platform/control_store.h"
#include "platform/win32/win32_events.h"
#include "platform/win32/win32_window.h"

namespace kesto::platform::win32 {

class Win32Controls final : public ControlStore {
public:
    Win32Controls(Win32Window& window, Win32Events& events);

    WindowHandle create(const ControlSpec& spec) override;
    void destroy(WindowHandle control) override;
    void setBounds(WindowHandle control, const Rect& bounds) override;
    void setVisible(WindowHandle control, bool visible) override;
    void setEnabled(WindowHandle control, bool enabled) override;
    void setReadOnly(WindowHandle control, bool readOnly) override;
    void setFocus(WindowHandle control) override;
    void setTopmost(WindowHandle window, bool on) override;
    void setState(WindowHandle window, WindowState state, bool activate) override;
    void setText(WindowHandle control, const std::string& bytes) override;
    void setRichText(WindowHandle control, const std::string& bytes, bool rtf) override;
    void setFont(WindowHandle control, FontHandle font) override;
    void setColours(WindowHandle control, PaletteEntry text, PaletteEntry background, bool hatched) override;
    void repaint(WindowHandle control, bool erase) override;
    void setCheck(WindowHandle control, int32_t state) override;
    int32_t addItem(WindowHandle control, const std::string& bytes) override;
    void clearItems(WindowHandle control) override;
    void select(WindowHandle control, int32_t index) override;
    void setRange(WindowHandle control, int32_t low, int32_t high) override;
    void setPosition(WindowHandle control, int32_t position) override;
    void setTextSelection(WindowHandle control, int32_t start, int32_t end) override;
    void setTextLimit(WindowHandle control, int32_t limit) override;

    // Messages the controls' parents get from them (WM_COMMAND, scrolling,
    // colours, a program window's close); true when handled, with `result`.
    bool parentMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    HWND hwndOf(WindowHandle handle) const;
    WindowHandle handleOf(HWND hwnd) const;
    void post(WindowHandle control, int32_t code);
    void userChangedText(WindowHandle h, HWND hwnd);
    HBRUSH brushFor(WindowHandle h);

    Win32Window& window_;
    Win32Events& events_;
    std::map<uint32_t, HWND> hwnds_;
    std::map<uint32_t, HBRUSH> brushes_;
    bool changing_ = false;  // the program's own change: no notification
};

}  // namespace kesto::platform::win32
