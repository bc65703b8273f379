// The event script of a headless run: what the user does, stamped with the
// tick at which it happens. The format is described in docs/headless.md;
// parsing turns each line into one entry, which the backend expands into
// events when its tick comes (so that cell positions use the zoom of then).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"
#include "platform/headless/headless_joysticks.h"
#include "platform/window.h"

namespace kesto::platform::headless {

enum class ScriptOp : uint8_t {
    KeyDown, KeyUp, KeyPress,
    Chars,
    MouseMove, ButtonDown, ButtonUp, Click, DoubleClick,
    DoubleDown,  // the second press of a double click alone, as recordings have it
    Close, Quit, Resize, Move, Drag, FocusIn, FocusOut, Maximize, Minimize, Restore,
    Joystick,
    Control,  // a user action on a control or program window
    Answer,   // the answer to the next dialog of a kind
};

enum class ControlAction : uint8_t { Click, DoubleClick, Type, Select, Track, Focus, Close, Caret };
enum class DialogKind : uint8_t { Message, Input, File };

struct ScriptEntry {
    int64_t tick = 0;
    int32_t line = 0;
    ScriptOp op = ScriptOp::Close;
    // Keys.
    int32_t key = 0;
    bool extended = false;
    uint8_t scanCode = 0;
    // Keys and characters: a system key or not as written (1, 0), or as
    // the Alt key makes it (-1).
    int8_t system = -1;
    // Characters, bytes as written (escapes resolved).
    std::string bytes;
    // Mouse: client pixels, display cells (cells), or screen pixels (nonClient).
    MouseButton button = MouseButton::None;
    bool nonClient = false;
    bool cells = false;
    double x = 0, y = 0;
    // Resize (client size), move (window's top-left on the screen), drag
    // (how far `edge` of the frame is dragged).
    int32_t width = 0, height = 0;
    // Joysticks (headless_joysticks.h).
    JoystickScript joystick;
    SizingEdge edge = SizingEdge::BottomRight;
    // Controls: the entry number, what is done, the item or position
    // (`bytes` holds typed text; a caret is `value` to `valueEnd`).
    int32_t control = 0;
    ControlAction action = ControlAction::Click;
    int32_t value = 0, valueEnd = 0;
    // Answers: the dialog kind; a message box's button (1-7, 0 = the default
    // button); cancel; `bytes` the text entered or file chosen, unless
    // keepText (input: OK with the text as shown).
    DialogKind dialog = DialogKind::Message;
    int32_t answerButton = 0;
    bool cancel = false;
    bool keepText = false;
};

inline constexpr int64_t kLastScriptTick = int64_t(1) << 40;

// Parses a whole script. Entries come out ordered by tick, keeping the order
// of the file within one tick. Errors read "NAME:LINE: message".
bool parseScript(std::string_view text, const std::string& name, std::vector<ScriptEntry>& out,
                 std::string& error);
bool loadScript(const std::string& path, std::vector<ScriptEntry>& out, std::string& error);

// The script line (after its tick) of a joystick reading, control action or
// dialog answer, as a recording writes it; empty for other entries.
std::string formatUserAction(const ScriptEntry& entry);

// The client pixel of a script position: whole pixels as they are, a cell
// position through the display's placement (the pixel whose cell position,
// as the mouse input reads it, is the first at or beyond the one asked for).
Point scriptClientPosition(const ScriptEntry& entry, const DisplayPlacement& placement);

// A key name of the script (case-insensitive): its virtual-key code, scan
// code and extended flag. False for unknown names.
bool lookUpKeyName(std::string_view name, int32_t& key, uint8_t& scanCode, bool& extended);

}  // namespace kesto::platform::headless
