/*
 * Keeps the numbered table of the main window, the program windows and their controls, together
 * with the platform widgets that go with them. Creating takes a slot from the free list, links a
 * control into its window's ring, fills the entry and then makes the widget; destroying undoes
 * this and frees the slot last. The functions share gWindows, whose current window decides where a
 * new control or window goes. openWindowTable must run first, because the creating functions count
 * on entry 0 being in use.
 */
#include "dialogs/window_table.h"

#include <algorithm>

#include "dialogs/control_focus.h"
#include "graphics/display.h"
#include "platform/backend.h"

namespace kesto::dialogs {

WindowTable gWindows;

namespace {

using platform::ControlClass;
constexpr int32_t kGrowth = 40;
constexpr uint32_t kChild = 0x40000000, kClipSiblings = 0x04000000, kClipChildren = 0x02000000;
constexpr uint32_t kControlParent = 0x10000;
constexpr int32_t kUnlimitedText = 0, kRichTextLimit = 0x10000000;

// Indexed by Kind, so the rows must keep the enum's order. createControl takes class, size and
// extended style from here, but its style from the caller.
constexpr KindInfo kKinds[kKindCount] = {
    {ControlClass::Window, 0, 0, 0, 0, "window"},
    {ControlClass::Window, 0, 0, 0, 0, "window-no-menu"},
    {ControlClass::Button, 80, 24, 0x34000, 0, "button"},
    {ControlClass::Button, 80, 24, 0x34001, 0, "default-button"},
    {ControlClass::Button, 40, 40, 0x35045, 0, "icon-button"},
    {ControlClass::Button, 128, 16, 0x34003, 0, "check"},
    {ControlClass::Button, 128, 16, 0x34006, 0, "check3"},
    {ControlClass::Button, 128, 16, 0x4009, 0, "radio"},
    {ControlClass::Button, 128, 16, 0x34009, 0, "radio-start"},
    {ControlClass::Edit, 128, 21, 0x30080, 0x200, "edit"},
    {ControlClass::Edit, 160, 73, 0x231044, 0x200, "memo"},
    {ControlClass::Button, 192, 96, 0x7, 0x20, "group"},
    {ControlClass::ListBox, 128, 192, 0x230181, 0x200, "list"},
    {ControlClass::ComboBox, 128, 192, 0x230441, 0, "combo-edit"},
    {ControlClass::ComboBox, 128, 192, 0x230443, 0, "combo-list"},
    {ControlClass::ComboBox, 128, 192, 0x230442, 0, "combo-drop"},
    {ControlClass::Static, 128, 16, 0x180, 0, "text"},
    {ControlClass::Static, 32, 32, 0xB03, 0, "icon"},
    {ControlClass::Static, 32, 32, 0x10D, 0, "picture"},
    {ControlClass::RichEdit, 160, 73, 0x231044, 0x200, "rtf"},
    {ControlClass::RichEdit, 160, 73, 0x3310C4, 0x200, "rich-memo"},
    {ControlClass::ProgressBar, 202, 16, 0, 0, "progress"},
    {ControlClass::Trackbar, 128, 32, 5, 0, "htrack"},
    {ControlClass::Trackbar, 40, 128, 0xB, 0, "vtrack"},
};

WindowEntry freshEntry() {
    WindowEntry e;
    return e;
}

// Hands out the head of the free list and adds kGrowth slots when the list is empty. In an empty
// table the first call makes slots 0 to 39, links them and returns 0. Growing can move the vector,
// so a WindowEntry reference taken before this call may be dead after it; callers bind theirs
// afterwards.
int32_t allocateEntry() {
    WindowTable& t = gWindows;
    int32_t n = t.freeList;
    if (n < 0) {
        const int32_t first = int32_t(t.entries.size());
        t.entries.resize(size_t(first + kGrowth));
        t.used.resize(size_t(first + kGrowth), false);
        t.freeNext.resize(size_t(first + kGrowth), -1);
        // The new slots join the free list lowest first.
        for (int32_t i = first + kGrowth - 1; i >= first; --i) {
            t.freeNext[size_t(i)] = t.freeList;
            t.freeList = i;
        }
        n = t.freeList;
    }
    t.freeList = t.freeNext[size_t(n)];
    t.used[size_t(n)] = true;
    WindowEntry& e = t.entries[size_t(n)];
    e = freshEntry();
    e.next = e.prev = n;
    return n;
}

void freeEntry(int32_t n) {
    WindowTable& t = gWindows;
    WindowEntry& e = t.entries[size_t(n)];
    gfx::gFontCache.release(e.font);
    e = freshEntry();
    t.used[size_t(n)] = false;
    t.freeNext[size_t(n)] = t.freeList;
    t.freeList = n;
}

// Puts the new entry directly after the window on the next side, so next runs from newest to
// oldest and prev from oldest to newest. With controls 1 and then 2 in window 0, next gives 0, 2,
// 1, 0 and prev gives 0, 1, 2, 0. In an empty ring w.next is the window itself, and both its links
// end up at n.
void insertIntoRing(int32_t window, int32_t n) {
    WindowEntry& w = entry(window);
    WindowEntry& e = entry(n);
    e.next = w.next;
    e.prev = window;
    entry(w.next).prev = n;
    w.next = n;
}

void unlinkFromRing(int32_t n) {
    WindowEntry& e = entry(n);
    entry(e.prev).next = e.next;
    entry(e.next).prev = e.prev;
    e.next = e.prev = n;
}

platform::WindowHandle mainHandle() {
    platform::MainWindow* w = gfx::attachedWindow();
    return w ? w->handle() : platform::WindowHandle{};
}

void setSystemColours(WindowEntry& e, bool windowColours) {
    e.textColour = windowColours ? kWindowTextColour : kButtonTextColour;
    e.backColour = windowColours ? kWindowColour : kButtonFaceColour;
    e.hatchedBrush = false;
}

void enableWidget(int32_t n, bool on) {
    platform::Controls* c = controls();
    if (c && n != 0 && entry(n).hwnd) c->setEnabled(entry(n).hwnd, on);
}

void giveFocus(int32_t n) {
    platform::Controls* c = controls();
    if (c && n != 0 && entry(n).hwnd) c->setFocus(entry(n).hwnd);
}

void kindSetUp(int32_t kind, platform::WindowHandle h) {
    platform::Controls* c = controls();
    if (!c || !h) return;
    if (kind == kMultiLineEdit) c->setTextLimit(h, kUnlimitedText);
    if (kind == kRichEditor || kind == kPlainEditor) c->setTextLimit(h, kRichTextLimit);
    if (isTrackbarKind(kind)) {
        c->setRange(h, 0, 100);
        if (kind == kVerticalTrackbar) c->setPosition(h, 100);
    }
}

void destroyWindowEntry(int32_t n) {
    // Everything that has this window as parent goes first, nested windows included, each through
    // destroyEntry with its own children. Index 0 is left out because destroyEntry refuses the
    // main window.
    for (int32_t i = int32_t(gWindows.entries.size()) - 1; i > 0; --i)
        if (isUsed(i) && entry(i).parent == n) destroyEntry(i);
    WindowEntry& e = entry(n);
    const int32_t parent = e.parent;
    // The parent is enabled before the widget goes, since a disabled window cannot take the focus
    // that giveFocus hands it below.
    enableWidget(parent, true);
    if (platform::Controls* c = controls(); c && e.hwnd) c->destroy(e.hwnd);
    gWindows.currentWindow = gWindows.focusedEntry = parent;
    if (isUsed(parent)) entry(parent).disabled = false;
    giveFocus(parent);
    gfx::gDisplay.entry.closeRequested = false;
}

void destroyControlEntry(int32_t n) {
    WindowEntry& e = entry(n);
    platform::Controls* c = controls();
    // Asked before the widget is destroyed, because afterwards the backend can no longer report it
    // as the focus.
    const bool hadFocus = c && e.hwnd && c->focus() == e.hwnd;
    if (c && e.hwnd) c->destroy(e.hwnd);
    e.hwnd = {};
    const int32_t parent = e.parent;
    if (hadFocus || gWindows.focusedEntry == n) focusNext();
    // The walk comes back to the entry itself when it was the only one to
    // take the focus; the focus then stays with its window, not a freed number.
    if (gWindows.focusedEntry == n) gWindows.focusedEntry = parent;
    // Unlinked only after focusNext, which needs the entry's links to find a neighbour.
    unlinkFromRing(n);
    // When the last control of the main window is gone, the ring link of entry 0 points back at 0
    // and dialog mode ends.
    if (parent == 0 && entry(0).next == 0) setDialogMode(false);
}

}  // namespace

const KindInfo& kindInfo(int32_t kind) { return kKinds[std::clamp(kind, 0, kKindCount - 1)]; }

bool isUsed(int32_t n) { return n >= 0 && n < int32_t(gWindows.used.size()) && gWindows.used[size_t(n)]; }
WindowEntry& entry(int32_t n) { return gWindows.entries[size_t(n)]; }
WindowEntry* current() { return isUsed(gWindows.currentControl) ? &entry(gWindows.currentControl) : nullptr; }

platform::Controls* controls() { return platform::backend().controls(); }

// Splits a 0x00BBGGRR colour, lowest byte first: 0xFF8000 gives 0, 128 and 255.
platform::PaletteEntry paletteEntryOf(int32_t colour) {
    return {uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF)};
}

void resetWindowTable() {
    for (size_t i = 0; i < gWindows.entries.size(); ++i)
        if (gWindows.used[i]) gfx::gFontCache.release(gWindows.entries[i].font);
    gWindows = WindowTable{};
}

void applyControlFont(int32_t n) {
    WindowEntry& e = entry(n);
    if (e.kind == kStaticIcon || e.kind == kPictureControl) return;
    const platform::FontHandle previous = e.font;
    // The new font is fetched and set on the widget before the old one is released, so a font that
    // stays the same is not let go in between and the widget does not hold a released one.
    e.font = gfx::gFontCache.fontFor(e.fontAttributes);
    if (platform::Controls* c = controls(); c && e.hwnd) c->setFont(e.hwnd, e.font);
    gfx::gFontCache.release(previous);
}

void openWindowTable() {
    // Emptying the table first makes allocateEntry grow it afresh and return 0, the number the
    // other functions use for the main window.
    resetWindowTable();
    const int32_t n = allocateEntry();  // 0
    WindowEntry& e = entry(n);
    e.hwnd = mainHandle();
    e.kind = kWindowWithMenu;
    e.parent = -1;
    e.visible = e.border = e.caption = e.resizable = e.canClose = true;
    setSystemColours(e, false);
    e.text = gfx::gDisplay.titleText;
    updateGeometry(0);
}

int32_t parentHeight(int32_t n) {
    const WindowEntry& e = entry(n);
    if (isWindowKind(e.kind) || !isUsed(e.parent)) return gfx::gDisplay.screen.height;
    return entry(e.parent).clientHeight;
}

void updateGeometry(int32_t n) {
    WindowEntry& e = entry(n);
    if (n == 0) {
        gfx::updateClientSize();
        const gfx::MainWindowEntry& m = gfx::gDisplay.entry;
        e.x = m.x, e.y = m.y, e.width = m.width, e.height = m.height;
        e.clientWidth = m.clientWidth, e.clientHeight = m.clientHeight;
        return;
    }
    platform::Controls* c = controls();
    if (!c || !e.hwnd) {
        e.clientWidth = e.width;
        e.clientHeight = e.height;
        return;
    }
    const platform::Rect r = c->bounds(e.hwnd);
    const platform::Size client = c->clientSize(e.hwnd);
    e.x = r.left, e.y = r.top, e.width = r.width(), e.height = r.height();
    e.clientWidth = client.width, e.clientHeight = client.height;
}

void moveEntry(int32_t n) {
    WindowEntry& e = entry(n);
    const platform::Rect r{e.x, e.y, e.x + e.width, e.y + e.height};
    if (n == 0) {
        if (platform::MainWindow* w = gfx::attachedWindow()) w->place(r);
        updateGeometry(0);
        return;
    }
    platform::Controls* c = controls();
    if (c && e.hwnd) c->setBounds(e.hwnd, r);
    // A window's client size follows from its new frame, so it is read back; a control's entry
    // keeps the requested values.
    if (isWindowKind(e.kind)) updateGeometry(n);
}

void setDialogMode(bool on) {
    if (gWindows.dialogMode == on) return;
    gWindows.dialogMode = on;
    // A hidden main window has nothing to repaint; its first redraw shows it.
    if (gfx::attachedWindow() && gfx::gDisplay.windowShown) gfx::paint();
}

// Opens a window over the current one, which becomes its parent and is marked disabled until
// destroyWindowEntry restores it. The new window takes the parent's place and size, inset where
// there is room, and becomes current and focused.
int32_t createProgramWindow(int32_t kind) {
    gfx::setFullScreen(false);
    const int32_t n = allocateEntry();
    WindowTable& t = gWindows;
    t.currentControl = n;
    const int32_t parent = isUsed(t.currentWindow) ? t.currentWindow : 0;
    if (parent == 0) updateGeometry(0);
    WindowEntry& p = entry(parent);
    WindowEntry& e = entry(n);
    e.parent = parent;
    e.kind = kind;
    setSystemColours(e, false);
    e.border = e.caption = e.canClose = true;
    e.x = p.x, e.y = p.y, e.width = p.width, e.height = p.height;
    p.disabled = true;
    // Insets by 16 on each side when the parent is at least 64 in that direction: x 100 and width
    // 640 become 116 and 608, while a width of 60 is kept.
    if (e.width >= 64) e.x += 16, e.width -= 32;
    if (e.height >= 64) e.y += 16, e.height -= 32;
    e.style = (kind == kWindowWithMenu ? platform::style::kSystemMenu : 0) | kClipSiblings | kClipChildren |
              platform::style::kCaption;
    e.extendedStyle = kControlParent | platform::style::kModalFrame;
    if (platform::Controls* c = controls()) {
        platform::ControlSpec spec{ControlClass::Window, p.hwnd, {e.x, e.y, e.x + e.width, e.y + e.height},
                                   e.style, e.extendedStyle, n};
        e.hwnd = c->create(spec);
    }
    t.currentWindow = t.focusedEntry = n;
    gfx::gDisplay.entry.closeRequested = false;
    updateGeometry(n);
    giveFocus(n);
    // Comes after giveFocus, so the parent is not disabled while it still holds the focus.
    enableWidget(parent, false);
    return n;
}

// Adds a control to the current window, or to the main window when the current one is no longer in
// use. The entry's place, styles and colours are set before the widget is made from them; limits,
// font and geometry follow because they need the handle.
int32_t createControl(int32_t kind, uint32_t style) {
    gfx::setFullScreen(false);
    const int32_t n = allocateEntry();
    WindowTable& t = gWindows;
    t.currentControl = n;
    if (!isUsed(t.currentWindow)) t.currentWindow = 0;
    if (t.currentWindow == 0 && !t.dialogMode) setDialogMode(true);
    if (t.currentWindow == 0) updateGeometry(0);
    insertIntoRing(t.currentWindow, n);
    const KindInfo& info = kindInfo(kind);
    WindowEntry& p = entry(t.currentWindow);
    WindowEntry& e = entry(n);
    e.parent = t.currentWindow;
    e.kind = kind;
    e.width = info.width;
    e.height = info.height;
    // Centred in the parent's client area: a push button of 80 by 24 in 640 by 480 lands at 280,
    // 228.
    e.x = (p.clientWidth - e.width) / 2;
    e.y = (p.clientHeight - e.height) / 2;
    e.canClose = true;
    e.tabStop = style & platform::style::kTabStop;
    e.border = info.extendedStyle & platform::style::kClientEdge;
    const bool windowColours = kind == kEdit || kind == kMultiLineEdit || (kind >= kListBox && kind <= kDropDownCombo) ||
                               kind == kRichEditor || kind == kPlainEditor;
    setSystemColours(e, windowColours);
    e.style = style | kChild;
    e.extendedStyle = info.extendedStyle;
    if (platform::Controls* c = controls()) {
        platform::ControlSpec spec{info.controlClass, p.hwnd, {e.x, e.y, e.x + e.width, e.y + e.height},
                                   e.style, e.extendedStyle, n};
        e.hwnd = c->create(spec);
        if (e.hwnd) c->setColours(e.hwnd, paletteEntryOf(e.textColour), paletteEntryOf(e.backColour), false);
    }
    kindSetUp(kind, e.hwnd);
    applyControlFont(n);
    updateGeometry(n);
    // The focus moves on only while it is still on the window itself, so a later control does not
    // take it from an earlier one.
    if (t.focusedEntry == t.currentWindow) focusNext();
    return n;
}

// Entry 0 and unused numbers are ignored. The slot is freed last because both helpers still read
// the entry's parent and handle.
void destroyEntry(int32_t n) {
    if (n == 0 || !isUsed(n)) return;
    if (n == gWindows.currentControl) gWindows.currentControl = -1;
    if (isWindowKind(entry(n).kind)) destroyWindowEntry(n);
    else destroyControlEntry(n);
    freeEntry(n);
}

// Border, caption and resizing become frame styles; minimize and maximize
// boxes only concern windows (on controls those bits are group and tab stop).
void applyFrameStyle(int32_t n) {
    namespace s = platform::style;
    WindowEntry& e = entry(n);
    const bool window = isWindowKind(e.kind);
    // Frame bits are cleared and rebuilt from the flags, so bits from an earlier call do not
    // linger.
    uint32_t style = e.style & ~(s::kBorder | s::kDialogFrame | s::kThickFrame);
    if (window) style &= ~(s::kMinimizeBox | s::kMaximizeBox);
    uint32_t ext = e.extendedStyle & ~(s::kStaticEdge | s::kWindowEdge | s::kClientEdge | s::kToolWindow | s::kModalFrame);
    if (e.resizable && window) style |= s::kMinimizeBox | s::kMaximizeBox;
    if (e.border) {
        style |= s::kBorder;
        if (n == 0) style |= s::kMinimizeBox;
        if (e.resizable) {
            ext |= s::kWindowEdge;
            style |= s::kThickFrame;
        } else if (window) {
            ext |= s::kModalFrame;
        } else {
            ext |= s::kClientEdge;
            // A fixed control with border and caption gets both edges; without a border, the
            // caption alone gives only the static edge below.
            if (e.caption) ext |= s::kModalFrame;
        }
    } else if (e.caption) {
        ext |= s::kStaticEdge;
    }
    if (e.caption && window) style |= s::kCaption;
    e.style = style;
    e.extendedStyle = ext;
    if (n == 0) return updateGeometry(0);
    if (platform::Controls* c = controls(); c && e.hwnd) c->setStyle(e.hwnd, style, ext);
    updateGeometry(n);
}

}  // namespace kesto::dialogs
