// Widgets kept as state only: what a window system would hold for each
// control and program window (text, selection, items, check state,
// position, enabled, visible, geometry), without showing anything. The
// headless backend serves its controls from it and lets the event script act
// on them as a user would; a backend without widgets of its own may keep its
// controls here too. Changes the program makes send no notifications (the
// window table ignores those anyway); user actions post them.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/headless/event_script.h"
#include "platform/rich_text.h"

namespace kesto::platform {

struct StoredWidget {
    WindowHandle handle;
    ControlSpec spec;
    Rect bounds;
    bool visible = false, enabled = true, readOnly = false, topmost = false;
    WindowState state = WindowState::Normal;
    Rect normalBounds;  // while maximised or minimised
    std::string text;
    bool richIsRtf = false;  // a rich editor's content was streamed in as RTF
    RichText rich;           // a rich editor's content; `text` is its plain text
    FontHandle font;
    PaletteEntry textColour, background;
    bool coloured = false;  // the program gave colours of its own
    bool hatched = false;
    IconHandle icon;
    Size picture;
    std::vector<uint8_t> picturePixels;  // palette indices, top row first
    int32_t check = 0;
    std::vector<std::string> items;
    int32_t selection = -1;
    int32_t low = 0, high = 100, position = 0;
    int32_t selectionStart = 0, selectionEnd = 0;
    int32_t textLimit = 30000;
    int32_t repaints = 0;
};

class ControlStore : public Controls {
public:
    // Where user actions post their events (the backend's queue).
    void setPoster(std::function<void(const Event&)> post) { post_ = std::move(post); }
    // Sees each user action the widget can take, before it takes effect, as
    // the event-script line that does it again (a recording writes it down);
    // returning false refuses it (a replay refuses the user's own actions).
    using ActionHook = std::function<bool(const headless::ScriptEntry&)>;
    void setActionHook(ActionHook hook) { hook_ = std::move(hook); }
    void clear();
    // Maximised windows cover the screen.
    void setScreenSize(Size screen) { screen_ = screen; }

    WindowHandle create(const ControlSpec& spec) override;
    void destroy(WindowHandle control) override;
    void setBounds(WindowHandle control, const Rect& bounds) override;
    Rect bounds(WindowHandle control) override;
    Size clientSize(WindowHandle control) override;
    void setStyle(WindowHandle control, uint32_t style, uint32_t extendedStyle) override;
    void setVisible(WindowHandle control, bool visible) override;
    void setEnabled(WindowHandle control, bool enabled) override;
    void setReadOnly(WindowHandle control, bool readOnly) override;
    void setFocus(WindowHandle control) override;
    WindowHandle focus() override { return focus_; }
    void setTopmost(WindowHandle window, bool on) override;
    void setState(WindowHandle window, WindowState state, bool activate) override;
    WindowState state(WindowHandle window) override;
    void setText(WindowHandle control, const std::string& bytes) override;
    std::string text(WindowHandle control) override;
    void setRichText(WindowHandle control, const std::string& bytes, bool rtf) override;
    std::string richText(WindowHandle control, bool rtf) override;
    void setFont(WindowHandle control, FontHandle font) override;
    void setColours(WindowHandle control, PaletteEntry text, PaletteEntry background, bool hatched) override;
    void setIcon(WindowHandle control, IconHandle icon) override;
    void setPicture(WindowHandle control, const FrameRegion& picture) override;
    void repaint(WindowHandle control, bool erase) override;
    void setCheck(WindowHandle control, int32_t state) override;
    int32_t check(WindowHandle control) override;
    void press(WindowHandle control) override;
    int32_t addItem(WindowHandle control, const std::string& bytes) override;
    void clearItems(WindowHandle control) override;
    int32_t itemCount(WindowHandle control) override;
    std::string itemText(WindowHandle control, int32_t index) override;
    void select(WindowHandle control, int32_t index) override;
    int32_t selection(WindowHandle control) override;
    void setRange(WindowHandle control, int32_t low, int32_t high) override;
    void setPosition(WindowHandle control, int32_t position) override;
    int32_t position(WindowHandle control) override;
    void setTextSelection(WindowHandle control, int32_t start, int32_t end) override;
    void textSelection(WindowHandle control, int32_t& start, int32_t& end) override;
    void setTextLimit(WindowHandle control, int32_t limit) override;
    // The faces the run-time chooses between for its fonts.
    std::vector<std::string> fontFamilies() override;

    // What a user does. Each returns false (and does nothing) when the
    // widget cannot take the action: missing, hidden, disabled, or of
    // another class. `why` then says so.
    bool userClick(WindowHandle control, std::string* why = nullptr);
    bool userDoubleClick(WindowHandle control, std::string* why = nullptr);
    bool userType(WindowHandle control, const std::string& bytes, std::string* why = nullptr);
    bool userSelect(WindowHandle control, int32_t index, std::string* why = nullptr);
    bool userTrack(WindowHandle control, int32_t position, std::string* why = nullptr);
    bool userFocus(WindowHandle control, std::string* why = nullptr);
    // The caret (or the selection from start to end) put into an edit's
    // text or a combo box's field; no notification, as a window system sends none.
    bool userCaret(WindowHandle control, int32_t start, int32_t end, std::string* why = nullptr);
    bool userClose(WindowHandle window, std::string* why = nullptr);

    // The action of an event script's `control` line on the widget it names.
    bool userAction(const headless::ScriptEntry& entry, std::string* why = nullptr);

    // The newest widget with this control id (ids are entry numbers, which
    // are reused), or a null handle.
    WindowHandle findById(int32_t id) const;
    const StoredWidget* find(WindowHandle handle) const;
    // Every widget, in creation order (a backend that shows them).
    const std::map<uint32_t, StoredWidget>& widgets() const { return widgets_; }
    static Size clientSizeOf(const StoredWidget& widget);

protected:
    // Asks the action hook about an action on `w`; true when it may go on.
    bool admitted(const StoredWidget& w, headless::ControlAction action, int32_t value = 0,
                  const std::string& bytes = {}, int32_t valueEnd = 0);
    StoredWidget* widget(WindowHandle handle);

private:
    bool reachable(const StoredWidget* w, std::string* why) const;
    void notify(const StoredWidget& w, int32_t code);
    void clickButton(StoredWidget& w);
    void click(StoredWidget& w);
    void checkRadioInGroup(StoredWidget& w);

    std::map<uint32_t, StoredWidget> widgets_;  // by handle, so creation order
    uint32_t nextHandle_ = 1000;
    WindowHandle focus_;
    std::function<void(const Event&)> post_;
    ActionHook hook_;
    Size screen_{1024, 768};
};

}  // namespace kesto::platform
