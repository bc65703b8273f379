// Standard window controls and program windows: created with the class,
// styles and geometry the core computes, then changed and queried through
// these operations. The core keeps the window table, focus rules and flags;
// a backend only makes, places, reads and changes widgets. What the user
// does with them arrives as ControlNotify events (`control` the widget,
// `code` one of ControlCode) and Close events of program windows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/geometry.h"
#include "platform/window.h"

namespace kesto::platform {

enum class ControlClass : uint8_t {
    Window,       // a program window of the main window's class
    Button,       // push buttons, check boxes, radio buttons, group boxes
    Edit,
    RichEdit,
    ListBox,
    ComboBox,
    Static,       // texts, icons, pictures
    ProgressBar,
    Trackbar,
};

// Style bits the core passes and a backend may look at.
namespace style {
inline constexpr uint32_t kGroup = 0x20000;
inline constexpr uint32_t kTabStop = 0x10000;
inline constexpr uint32_t kBorder = 0x800000;
inline constexpr uint32_t kCaption = 0xC00000;
inline constexpr uint32_t kSystemMenu = 0x80000;
inline constexpr uint32_t kThickFrame = 0x40000;
inline constexpr uint32_t kDialogFrame = 0x400000;
inline constexpr uint32_t kMinimizeBox = 0x20000;  // on windows; the group bit on controls
inline constexpr uint32_t kMaximizeBox = 0x10000;  // on windows; the tab-stop bit on controls
inline constexpr uint32_t kButtonTypeMask = 0xF;
inline constexpr uint32_t kClientEdge = 0x200;     // extended
inline constexpr uint32_t kModalFrame = 0x1;       // extended
inline constexpr uint32_t kWindowEdge = 0x100;     // extended
inline constexpr uint32_t kStaticEdge = 0x20000;   // extended
inline constexpr uint32_t kToolWindow = 0x80;      // extended
}  // namespace style

struct ControlSpec {
    ControlClass controlClass = ControlClass::Button;
    WindowHandle parent;     // owner for windows, parent for controls
    Rect bounds;             // relative to the parent's client area (screen for windows)
    uint32_t style = 0;      // Windows style bits as the tables give them
    uint32_t extendedStyle = 0;
    int32_t id = 0;          // the control id (the entry number)
};

// Notification codes of ControlNotify events, as the window table reads them.
enum ControlCode : int32_t {
    kClicked = 0,
    kSelectionChanged = 1,  // list box and combo box selection
    kDoubleClicked = 2,
    kComboFocus = 3,
    kListFocus = 4,
    kComboEditChanged = 5,
    kButtonFocus = 6,
    kEditFocus = 0x100,
    kEditChanged = 0x300,
    kScrolled = 0x10000,    // a trackbar moved
};

class Controls {
public:
    virtual ~Controls() = default;

    // A null handle when the widget cannot be made.
    virtual WindowHandle create(const ControlSpec& spec) = 0;
    virtual void destroy(WindowHandle control) = 0;

    // Bounds relative to the parent's client area (screen for windows).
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
    virtual WindowState state(WindowHandle window) = 0;

    virtual void setText(WindowHandle control, const std::string& bytes) = 0;
    virtual std::string text(WindowHandle control) = 0;
    // Rich editors: the whole content in or out, as RTF or as plain text.
    virtual void setRichText(WindowHandle control, const std::string& bytes, bool rtf) = 0;
    virtual std::string richText(WindowHandle control, bool rtf) = 0;
    virtual void setFont(WindowHandle control, FontHandle font) = 0;
    // hatched: the background is a cross-hatch in `background` over itself.
    virtual void setColours(WindowHandle control, PaletteEntry text, PaletteEntry background, bool hatched) = 0;
    virtual void setIcon(WindowHandle control, IconHandle icon) = 0;
    // Pictures shown by static controls: 8-bit pixels through the palette.
    virtual void setPicture(WindowHandle control, const FrameRegion& picture) = 0;
    virtual void repaint(WindowHandle control, bool erase) = 0;

    // Check boxes and radio buttons: 0 unchecked, 1 checked, 2 indeterminate.
    virtual void setCheck(WindowHandle control, int32_t state) = 0;
    virtual int32_t check(WindowHandle control) = 0;
    // What a press and release of the space bar does on a focused button.
    virtual void press(WindowHandle control) = 0;

    // Lists and combo boxes; indices from 0, -1 = none.
    virtual int32_t addItem(WindowHandle control, const std::string& bytes) = 0;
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
    virtual void textSelection(WindowHandle control, int32_t& start, int32_t& end) = 0;
    virtual void setTextLimit(WindowHandle control, int32_t limit) = 0;

    // The font families the window system offers, in its order.
    virtual std::vector<std::string> fontFamilies() = 0;
};

// The window table as text, written by the core for --dump-controls; null
// until the window table installs it.
using ControlsDumper = std::string (*)();
void setControlsDumper(ControlsDumper dumper);
std::string dumpControls();

}  // namespace kesto::platform
