// Standard window controls and program windows: created with the class,
// styles and geometry the core computes, then changed and queried through
// these operations. What the user does with them arrives as ControlNotify
// events (and key and mouse events of their windows).
#pragma once
#include <cstdint>
#include <string>

#include "platform/geometry.h"
#include "platform/window.h"

namespace kesto::platform {

enum class ControlClass : uint8_t {
    Window,      // a program window of the main window's class
    Button,      // push buttons, check boxes, radio buttons, group boxes
    Edit,
    RichEdit,
    ListBox,
    ComboBox,
    Static,      // texts, icons, pictures
    ProgressBar,
    Trackbar,
    StatusBar,
};

struct ControlSpec {
    ControlClass controlClass = ControlClass::Button;
    WindowHandle parent;     // owner for windows, parent for controls
    Rect bounds;             // relative to the parent's client area (screen for windows)
    uint32_t style = 0;      // Windows style bits as the tables give them
    uint32_t extendedStyle = 0;
    int32_t id = 0;          // the control id reported in notifications
};

// Notification codes of ControlNotify events.
enum ControlCode : int32_t {
    kClicked = 0,
    kDoubleClicked = 1,
    kChanged = 2,         // text of an edit changed
    kSelectionChanged = 3,
    kScrolled = 4,        // trackbar position changed
    kFocusGained = 5,
    kFocusLost = 6,
};

class Controls {
public:
    virtual ~Controls() = default;

    virtual WindowHandle create(const ControlSpec& spec) = 0;
    virtual void destroy(WindowHandle control) = 0;

    virtual void setBounds(WindowHandle control, const Rect& bounds) = 0;
    virtual Rect bounds(WindowHandle control) = 0;
    virtual Size clientSize(WindowHandle control) = 0;
    virtual void setStyle(WindowHandle control, uint32_t style, uint32_t extendedStyle) = 0;
    virtual void setVisible(WindowHandle control, bool visible) = 0;
    virtual void setEnabled(WindowHandle control, bool enabled) = 0;
    virtual void setReadOnly(WindowHandle control, bool readOnly) = 0;
    virtual void setFocus(WindowHandle control) = 0;
    virtual WindowHandle focus() = 0;
    virtual void setTopmost(WindowHandle window, bool on) = 0;
    virtual void setState(WindowHandle window, WindowState state, bool activate) = 0;

    virtual void setText(WindowHandle control, const char* bytes, int32_t n) = 0;
    virtual std::string text(WindowHandle control) = 0;
    virtual void setFont(WindowHandle control, FontHandle font) = 0;
    virtual void setColours(WindowHandle control, PaletteEntry text, PaletteEntry background) = 0;
    virtual void setIcon(WindowHandle control, IconHandle icon) = 0;
    // Pictures shown by static controls: 8-bit pixels through the palette.
    virtual void setPicture(WindowHandle control, const FrameRegion& picture) = 0;
    virtual void repaint(WindowHandle control, bool erase) = 0;

    // Check boxes and radio buttons: 0 unchecked, 1 checked, 2 indeterminate.
    virtual void setCheck(WindowHandle control, int32_t state) = 0;
    virtual int32_t check(WindowHandle control) = 0;

    // Lists and combo boxes; indices from 0, -1 = none.
    virtual int32_t addItem(WindowHandle control, const char* bytes, int32_t n) = 0;
    virtual void insertItem(WindowHandle control, int32_t index, const char* bytes, int32_t n) = 0;
    virtual void removeItem(WindowHandle control, int32_t index) = 0;
    virtual void clearItems(WindowHandle control) = 0;
    virtual int32_t itemCount(WindowHandle control) = 0;
    virtual std::string itemText(WindowHandle control, int32_t index) = 0;
    virtual void select(WindowHandle control, int32_t index) = 0;
    virtual int32_t selection(WindowHandle control) = 0;

    // Progress bars and trackbars.
    virtual void setRange(WindowHandle control, int32_t low, int32_t high) = 0;
    virtual void setPosition(WindowHandle control, int32_t position) = 0;
    virtual int32_t position(WindowHandle control) = 0;

    // Edit selection, in bytes.
    virtual void setTextSelection(WindowHandle control, int32_t start, int32_t end) = 0;
};

}  // namespace kesto::platform
