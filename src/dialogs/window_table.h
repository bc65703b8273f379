// The window table: the main window (entry 0), the program's windows and
// their controls, numbered for the program, with the rings that keep each
// window's controls in creation order, the current control and window, the
// focus, the close request and dialog mode. Widgets are reached through
// platform::Controls; an entry whose widget could not be made keeps no
// handle, and operations on it change the entry only.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/font_cache.h"
#include "graphics/icons.h"
#include "graphics/pictures.h"
#include "platform/controls.h"
#include "values/text.h"

namespace kesto::dialogs {

enum Kind : int32_t {
    kWindowWithMenu = 0,
    kWindowWithoutMenu = 1,
    kPushButton = 2,
    kDefaultButton = 3,
    kIconButton = 4,
    kCheckBox = 5,
    kThreeStateBox = 6,
    kRadioMember = 7,
    kRadioGroupStart = 8,
    kEdit = 9,
    kMultiLineEdit = 10,
    kGroupBox = 11,
    kListBox = 12,
    kSimpleCombo = 13,
    kDropDownList = 14,
    kDropDownCombo = 15,
    kStaticText = 16,
    kStaticIcon = 17,
    kPictureControl = 18,
    kRichEditor = 19,
    kPlainEditor = 20,
    kProgressBar = 21,
    kHorizontalTrackbar = 22,
    kVerticalTrackbar = 23,
};
inline constexpr int32_t kKindCount = 24;

// System class, default size and styles of a control kind.
struct KindInfo {
    platform::ControlClass controlClass;
    int32_t width, height;
    uint32_t style, extendedStyle;
    const char* name;  // for the window-table dump
};
const KindInfo& kindInfo(int32_t kind);

inline bool isWindowKind(int32_t kind) { return kind == kWindowWithMenu || kind == kWindowWithoutMenu; }
inline bool isEditKind(int32_t kind) {
    return kind == kEdit || kind == kMultiLineEdit || kind == kRichEditor || kind == kPlainEditor;
}
inline bool isButtonKind(int32_t kind) { return kind >= kPushButton && kind <= kIconButton; }
inline bool isRadioKind(int32_t kind) { return kind == kRadioMember || kind == kRadioGroupStart; }
inline bool isComboKind(int32_t kind) { return kind >= kSimpleCombo && kind <= kDropDownCombo; }
inline bool isTrackbarKind(int32_t kind) { return kind == kHorizontalTrackbar || kind == kVerticalTrackbar; }

struct WindowEntry {
    platform::WindowHandle hwnd;
    int32_t parent = -1;
    int32_t kind = 0;
    int32_t next = 0, prev = 0;  // ring links; a lone entry points at itself
    values::Text text;
    gfx::Icon icon;
    gfx::Picture picture;
    bool pictureRowsMade = false;  // the padded copy the widget was given
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t clientWidth = 0, clientHeight = 0;
    bool caption = false, border = false, resizable = false, onTop = false, canClose = true;
    bool tabStop = false, visible = false, disabled = false, activated = false, textValid = false;
    bool checked = false, indeterminate = false;
    gfx::FontAttributes fontAttributes;
    int32_t textColour = 0, backColour = 0;
    bool hatchedBrush = false;  // the background brush is an own cross-hatch
    platform::FontHandle font;  // from the shared font cache
    uint32_t style = 0, extendedStyle = 0;
};

struct WindowTable {
    std::vector<WindowEntry> entries;
    std::vector<bool> used;
    int32_t freeList = -1;  // most recently freed first
    std::vector<int32_t> freeNext;

    int32_t currentControl = -1;
    int32_t currentWindow = 0;
    int32_t focusedEntry = 0;
    int32_t escapeControl = -1;
    bool dialogMode = false;
    bool suppressNotifications = false;
};
extern WindowTable gWindows;

// System colours (0x00BBGGRR) read at start.
inline constexpr int32_t kButtonTextColour = 0x000000;
inline constexpr int32_t kButtonFaceColour = 0xF0F0F0;
inline constexpr int32_t kWindowTextColour = 0x000000;
inline constexpr int32_t kWindowColour = 0xFFFFFF;

bool isUsed(int32_t n);
WindowEntry& entry(int32_t n);  // n must be used
// The entry the control commands act on, or null.
WindowEntry* current();

// The backend's widgets, or null.
platform::Controls* controls();

// Start of a run: entry 0 for the main window, every other slot free.
void openWindowTable();
// Back to nothing (tests, end of run).
void resetWindowTable();

int32_t createProgramWindow(int32_t kind);
int32_t createControl(int32_t kind, uint32_t style);
void destroyEntry(int32_t n);
void applyFrameStyle(int32_t n);

// Geometry fields read back from the widget (the main window from the display).
void updateGeometry(int32_t n);
// Places the widget at the entry's x, y, width and height.
void moveEntry(int32_t n);
// Parent height for vertical positions: the screen for windows, else the
// parent's client height.
int32_t parentHeight(int32_t n);

// Sets the font for the entry's attributes on its widget and lets the
// previous one go (not for static icons and pictures).
void applyControlFont(int32_t n);

// Dialog mode went on or off: the main window is repainted.
void setDialogMode(bool on);

// Ring walking: the next entry in creation order (prev link) and back.
inline int32_t laterInRing(int32_t n) { return gWindows.entries[size_t(n)].prev; }
inline int32_t earlierInRing(int32_t n) { return gWindows.entries[size_t(n)].next; }

platform::PaletteEntry paletteEntryOf(int32_t colour);

// Installs the hooks through which the display, the input and the pump
// reach the window table.
void installWindowTableHooks();

}  // namespace kesto::dialogs
