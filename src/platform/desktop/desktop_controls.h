// Controls of the desktop backend as real GTK 3 widgets. The control store
// keeps the state the window table reads (text, check, focus, items) and
// decides what a user action does, exactly as on headless; the widgets show
// that state at the program's pixel positions in the main window's control
// layer and turn what the user does with them into the store's user
// actions, which post the notifications (all of them in
// desktop_control_actions.cpp). Program windows are GTK windows transient
// for their parent window and modal (desktop_program_windows.cpp).
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/control_store.h"
#include "platform/desktop/desktop_window.h"

namespace kesto::platform::desktop {

class DesktopControls final : public ControlStore {
public:
    explicit DesktopControls(DesktopWindow& window) : window_(window) {}
    ~DesktopControls() override;

    // Where notifications go: the store's user actions post them all.
    void setPoster(std::function<void(const Event&)> post) { ControlStore::setPoster(std::move(post)); }

    WindowHandle create(const ControlSpec& spec) override;
    void destroy(WindowHandle control) override;
    void setBounds(WindowHandle control, const Rect& bounds) override;
    void setVisible(WindowHandle control, bool visible) override;
    void setEnabled(WindowHandle control, bool enabled) override;
    void setReadOnly(WindowHandle control, bool readOnly) override;
    void setFocus(WindowHandle control) override;
    void setText(WindowHandle control, const std::string& bytes) override;
    void setCheck(WindowHandle control, int32_t state) override;
    void press(WindowHandle control) override;
    void setTextSelection(WindowHandle control, int32_t start, int32_t end) override;
    void setRichText(WindowHandle control, const std::string& bytes, bool rtf) override;
    void setIcon(WindowHandle control, IconHandle icon) override;
    void setPicture(WindowHandle control, const FrameRegion& picture) override;
    void setTextLimit(WindowHandle control, int32_t limit) override;
    void setFont(WindowHandle control, FontHandle font) override;
    void setColours(WindowHandle control, PaletteEntry text, PaletteEntry background, bool hatched) override;
    int32_t addItem(WindowHandle control, const std::string& bytes) override;
    void clearItems(WindowHandle control) override;
    void select(WindowHandle control, int32_t index) override;
    void setRange(WindowHandle control, int32_t low, int32_t high) override;
    void setPosition(WindowHandle control, int32_t position) override;
    // Program windows: frame styles as GTK's hints, and staying on top.
    void setStyle(WindowHandle control, uint32_t style, uint32_t extendedStyle) override;
    void setTopmost(WindowHandle window, bool on) override;

    // Recording and replay: `admit` says whether the user's actions are
    // taken (not during a replay, except the replay's own), `record` sees
    // each one taken as the event-script line that does it again. Typing
    // that the script's char line types again is not recorded twice.
    void setReplayHooks(std::function<bool()> admit, std::function<void(const headless::ScriptEntry&)> record);

    // A replayed char line's printable characters: typed into the edit or
    // combo box that has the focus, as headless (the char line is the record).
    void replayTyped(const std::string& bytes);
    // A key is about to reach this widget: the store's focus is there first.
    void keyReaches(GtkWidget* widget);
    // A replayed `control` line: the store's user action, and the widget
    // shows what it did.
    bool replayAction(const headless::ScriptEntry& entry, std::string* why);

    // The GTK widget showing a control, or null (tests look at it).
    GtkWidget* widgetOf(WindowHandle control) const;

private:
    friend struct ControlSignals;
    friend struct ProgramWindowSignals;
    struct Shown {
        GtkWidget* widget = nullptr;  // what is placed
        GtkWidget* inner = nullptr;   // the list of a list box or simple combo box
        GtkWidget* text = nullptr;    // a multi-line or rich editor's text view
        GtkWidget* field = nullptr;   // a simple combo box's edit field
        GtkWidget* image = nullptr;   // an icon button's or static icon's image
        GtkWidget* content = nullptr; // a static control's label, image or picture
        cairo_surface_t* picture = nullptr;  // a picture control's pixels
        // What the user is typing into a rich editor, and the format it takes.
        int32_t typedStart = 0, typedLength = 0;
        std::vector<GtkTextTag*> typedTags;
        GtkWidget* layer = nullptr;   // a program window's fixed container
        GtkWidget* off = nullptr;  // a radio button's unseen partner: active when it is unchecked
        GtkCssProvider* style = nullptr;  // the control's font and colours
        bool coloured = false;            // the run-time gave it colours
    };

    GtkWidget* makeWidget(const StoredWidget& w);
    GtkWidget* makeEditor(const StoredWidget& w, Shown& s);
    GtkWidget* makeSimpleCombo(Shown& s);
    GtkWidget* makeImage(const StoredWidget& w, Shown& s);
    bool showEditorText(WindowHandle h);
    void showEditorSelection(WindowHandle h);
    void noteInsertion(WindowHandle h, const GtkTextIter* at, const char* text, int length);
    void formatTyped(Shown& s, GtkTextBuffer* buffer);
    void drawPicture(WindowHandle h, cairo_t* cr);
    void shapeLayer();
    GtkWidget* makeWindow(Shown& s, const ControlSpec& spec);
    GtkWidget* layerOf(WindowHandle window) const;
    void raiseWindows();
    void connectSignals(WindowHandle h, GtkWidget* widget);
    void place(WindowHandle h);
    void showText(WindowHandle h);
    void showChecks(WindowHandle parent);
    void showCheck(const StoredWidget& w, const Shown& s);
    void applyStyle(WindowHandle h);
    void styleParts(const Shown& s);
    void forget(WindowHandle h);
    static void release(Shown& s);
    void userClicked(WindowHandle h);
    void userEdited(WindowHandle h, GtkWidget* entry);
    void userMovedCaret(WindowHandle h, GtkWidget* entry);
    void userEditedText(WindowHandle h);
    void userMovedCaretText(WindowHandle h);
    void userFocused(WindowHandle h);
    void userSelected(WindowHandle h, int32_t index);
    void userActivated(WindowHandle h);
    void userMoved(WindowHandle h, int32_t position);
    void showPosition(WindowHandle h);
    GtkWidget* makeList(Shown& s);
    void showItems(WindowHandle h);
    void appendItem(const Shown& s, const std::string& bytes);

    DesktopWindow& window_;
    std::map<uint32_t, Shown> shown_;
    bool syncing_ = false;  // the run-time changes a widget: no user action
    std::function<bool()> admit_;
    std::function<void(const headless::ScriptEntry&)> record_;
    bool typedByKey_ = false;  // the typing now taken comes from a char line's key
};

// Code-page bytes as UTF-8 for GTK, and back. With `lines`, the line ends
// of multi-line edits: CR LF in the program's text, LF in the widget's.
std::string widgetText(const std::string& bytes, bool lines = false);
std::string programText(const char* utf8, bool lines = false);
// Offsets in the program's bytes and the widget's characters: a character
// of a double-byte code page is two bytes, a line end of an edit two.
int32_t widgetOffset(const std::string& bytes, int32_t byteOffset, bool lines);
int32_t programOffset(const char* utf8, int32_t charOffset, bool lines);
// A text view's content: text and formatting, or the text alone (UTF-8).
RichText readRich(GtkTextBuffer* buffer);
std::string bufferText(GtkTextBuffer* buffer);

}  // namespace kesto::platform::desktop
