// Controls of the Windows backend as the system's own controls (buttons,
// edits, rich edits, list and combo boxes, statics, progress bars and
// trackbars of the common controls), children of the main window or of a
// program window at the window table's pixel rectangles. The control store
// keeps the state the window table reads and decides what a user action
// does, exactly as on headless; the controls show that state, and their
// notifications (WM_COMMAND, WM_NOTIFY, WM_HSCROLL) become the store's user
// actions, which post the events. Buttons are made of the kinds that do not
// check themselves, so the store alone decides their check state.
#pragma once
#include <windows.h>

#include <functional>
#include <map>

#include "platform/control_store.h"
#include "platform/win32/win32_window.h"

namespace kesto::platform::win32 {

class Win32Controls final : public ControlStore {
public:
    explicit Win32Controls(Win32Window& window);
    ~Win32Controls() override;

    void setPoster(std::function<void(const Event&)> post) {
        poster_ = post;
        ControlStore::setPoster(std::move(post));
    }

    WindowHandle create(const ControlSpec& spec) override;
    void destroy(WindowHandle control) override;
    void setBounds(WindowHandle control, const Rect& bounds) override;
    void setStyle(WindowHandle control, uint32_t style, uint32_t extendedStyle) override;
    void setVisible(WindowHandle control, bool visible) override;
    void setEnabled(WindowHandle control, bool enabled) override;
    void setReadOnly(WindowHandle control, bool readOnly) override;
    void setFocus(WindowHandle control) override;
    void setTopmost(WindowHandle window, bool on) override;
    void setState(WindowHandle window, WindowState state, bool activate) override;
    void setText(WindowHandle control, const std::string& bytes) override;
    void setRichText(WindowHandle control, const std::string& bytes, bool rtf) override;
    std::string richText(WindowHandle control, bool rtf) override;
    void setFont(WindowHandle control, FontHandle font) override;
    void setColours(WindowHandle control, PaletteEntry text, PaletteEntry background, bool hatched) override;
    void setIcon(WindowHandle control, IconHandle icon) override;
    void setPicture(WindowHandle control, const FrameRegion& picture) override;
    void repaint(WindowHandle control, bool erase) override;
    void setCheck(WindowHandle control, int32_t state) override;
    void press(WindowHandle control) override;
    int32_t addItem(WindowHandle control, const std::string& bytes) override;
    void clearItems(WindowHandle control) override;
    void select(WindowHandle control, int32_t index) override;
    void setRange(WindowHandle control, int32_t low, int32_t high) override;
    void setPosition(WindowHandle control, int32_t position) override;
    void setTextSelection(WindowHandle control, int32_t start, int32_t end) override;
    void setTextLimit(WindowHandle control, int32_t limit) override;

    // The system window showing a control or program window (the main
    // window for its handle), or null.
    HWND hwndOf(WindowHandle handle) const;
    // Messages of a window holding controls: true when handled, with the result.
    bool childMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // A key or character message about to be dispatched: posted as the
    // run-time's event when a control or program window of ours has it;
    // true when the control is not to get it (the keys the run-time keeps).
    bool keyMessage(MSG& msg);

private:
    friend struct ProgramWindowProcedure;
    struct Shown {
        HWND hwnd = nullptr;
        HBRUSH brush = nullptr;   // the background of a coloured control
        HBITMAP picture = nullptr;
        bool coloured = false;
        COLORREF text = 0, background = 0;
    };

    HWND makeControl(const StoredWidget& w, HWND parent);
    HWND makeWindow(const StoredWidget& w);
    void clipMain();
    void place(WindowHandle h);
    void fitComboField(HWND hwnd, int32_t height);
    void showText(WindowHandle h);
    void showChecks(WindowHandle parent);
    void showCheck(WindowHandle h);
    void showItems(WindowHandle h);
    void showSelection(WindowHandle h);
    void showPosition(WindowHandle h);
    void forget(WindowHandle h);
    WindowHandle handleOf(HWND hwnd) const;
    const StoredWidget* keyTarget(HWND hwnd) const;
    void command(WindowHandle h, HWND control, int code);
    void userEdited(WindowHandle h, HWND control, bool combo);
    void userFocused(WindowHandle h);
    void userSelected(WindowHandle h, int32_t index);
    void userMoved(WindowHandle h, int32_t position);
    void post(WindowHandle h, int32_t code);
    bool colour(HWND control, HDC dc, LRESULT& result);
    bool drawPicture(const DRAWITEMSTRUCT& item);

    Win32Window& window_;
    std::map<uint32_t, Shown> shown_;
    std::function<void(const Event&)> poster_;
    bool mainClipped_ = false;
    bool syncing_ = false;             // the run-time changes a control: no user action
};

// The frame styles of a program window as the system's window styles.
DWORD programWindowStyle(uint32_t style);
DWORD programWindowExtendedStyle(uint32_t extendedStyle);

}  // namespace kesto::platform::win32
