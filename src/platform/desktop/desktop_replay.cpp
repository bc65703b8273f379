// The desktop backend playing a recording: each line becomes the input the
// window system would have given, as its tick begins.
#include <cstdio>

#include "platform/desktop/desktop_backend.h"
#include "platform/replay/run_tap.h"
#include "platform/headless/event_script.h"

namespace kesto::platform::desktop {
namespace {

// Virtual-key codes. Key and character lines that carry no system flag of their own fall back on
// these to decide whether Alt is involved.
constexpr int32_t kAltKey = 18, kF10Key = 121;

Event inputEvent(EventKind kind) {
    Event e;
    e.kind = kind;
    e.window = kMainWindowHandle;
    return e;
}

}  // namespace

// What the recording needs from the widgets and the event queue: the
// user's control actions as lines at the tick the program sees them, none
// of them during a replay but the replay's own; the close of a program
// window is its control line, not the main window's close.
void DesktopBackend::connectReplay() {
    events_.setInputObserver([](int64_t tick, const Event& e) {
        if (e.kind != EventKind::Close || e.window == kMainWindowHandle) runTap().input(tick, e);
    });
    // A reading is written only while recording and only when joystickLines_ returns text for it;
    // an empty line leaves nothing in the recording. DesktopInput calls this observer for real
    // devices alone, since readJoystick returns the scripted reading first during a replay.
    input_.setReadObserver([this](int32_t n, bool ok, const JoystickReading& r) {
        if (!runTap().recording()) return;
        const std::string line = joystickLines_.line(n, ok, r);
        if (!line.empty()) runTap().line(events_.tick(), line);
    });
    window_.setKeyFocusHook([this](GtkWidget* focus) { controls_.keyReaches(focus); });
    // The first hook answers whether a control action may count: outside a replay it may, and
    // during one only while the event queue is playing a line. The second writes the action down
    // with the queue's input tick, not its current tick.
    controls_.setReplayHooks([this] { return !replaying() || events_.replayingLine(); },
                             [this](const headless::ScriptEntry& e) {
                                 runTap().line(events_.inputTick(), headless::formatUserAction(e));
                             });
}

// An action that cannot be carried out is reported with its line, tick and control, and the replay
// goes on with the next entry.
void DesktopBackend::replayControl(const headless::ScriptEntry& entry) {
    std::string why;
    if (!controls_.replayAction(entry, &why))
        std::fprintf(stderr, "kesto: recording line %d at tick %lld: control %d: %s; nothing happens\n", int(entry.line),
                     static_cast<long long>(entry.tick), int(entry.control), why.c_str());
}

void DesktopBackend::replayKey(const headless::ScriptEntry& entry, bool down) {
    Event e = inputEvent(down ? EventKind::KeyDown : EventKind::KeyUp);
    e.key = entry.key;
    e.extended = entry.extended;
    e.scanCode = entry.scanCode;
    // A negative entry.system means the line does not say, so the flag is worked out: Alt and F10
    // are system keys themselves, and others are while Alt is held. After a replayed Alt down, F4
    // (115) becomes a system key, because replayInput has noted key 18 by then.
    e.system = entry.system >= 0 ? entry.system == 1
                                 : entry.key == kAltKey || entry.key == kF10Key || window_.keyDown(kAltKey);
    window_.replayInput(e);
}

// Characters reach the program, and without Alt the printable ones are
// typed into the edit that has the focus, as headless.
void DesktopBackend::replayChars(const headless::ScriptEntry& entry) {
    // Decided once for the whole line, so its characters all carry the same flag, and the same
    // value decides below whether the text reaches an edit.
    const bool system = entry.system >= 0 ? entry.system == 1 : window_.keyDown(kAltKey);
    std::string typed;
    for (const char c : entry.bytes) {
        Event e = inputEvent(EventKind::Char);
        e.character = static_cast<uint8_t>(c);
        e.system = system;
        window_.replayInput(e);
        // The cast matters where char is signed: byte 0xE9 would compare as a negative number and
        // be dropped, though it is a printable letter in many code pages.
        if (static_cast<uint8_t>(c) >= 32) typed += c;
    }
    if (!system) controls_.replayTyped(typed);
}

void DesktopBackend::replayMouse(EventKind kind, const headless::ScriptEntry& entry) {
    Event e = inputEvent(kind);
    e.button = kind == EventKind::MouseMove ? MouseButton::None : entry.button;
    e.nonClient = entry.nonClient;
    // Non-client positions are used as the numbers stand; client positions are converted with the
    // window's current display placement.
    e.position = entry.nonClient ? Point{int32_t(entry.x), int32_t(entry.y)}
                                 : headless::scriptClientPosition(entry, window_.displayPlacement());
    window_.replayInput(e);
}

void DesktopBackend::replayEntry(const headless::ScriptEntry& entry) {
    using headless::ScriptOp;
    switch (entry.op) {
        case ScriptOp::KeyDown: replayKey(entry, true); break;
        case ScriptOp::KeyUp: replayKey(entry, false); break;
        case ScriptOp::KeyPress:
            replayKey(entry, true);
            replayKey(entry, false);
            break;
        case ScriptOp::Chars: replayChars(entry); break;
        case ScriptOp::MouseMove: replayMouse(EventKind::MouseMove, entry); break;
        case ScriptOp::ButtonDown: replayMouse(EventKind::ButtonDown, entry); break;
        case ScriptOp::ButtonUp: replayMouse(EventKind::ButtonUp, entry); break;
        case ScriptOp::DoubleDown: replayMouse(EventKind::DoubleClick, entry); break;
        case ScriptOp::Click:
            replayMouse(EventKind::ButtonDown, entry);
            replayMouse(EventKind::ButtonUp, entry);
            break;
        case ScriptOp::Close: window_.replayInput(inputEvent(EventKind::Close)); break;
        case ScriptOp::Quit: events_.postQuit(); break;
        case ScriptOp::Resize: window_.replayResize({entry.width, entry.height}); break;
        case ScriptOp::Move: window_.replayMove({entry.width, entry.height}); break;
        case ScriptOp::FocusIn: window_.replayFocus(true); break;
        case ScriptOp::FocusOut: window_.replayFocus(false); break;
        case ScriptOp::Maximize: window_.replayState(WindowState::Maximized, true); break;
        case ScriptOp::Minimize: window_.replayState(WindowState::Minimized, false); break;
        case ScriptOp::Restore: window_.replayState(WindowState::Normal, true); break;
        case ScriptOp::Control: replayControl(entry); break;
        case ScriptOp::Answer: replayedDialogs_.queue(entry); break;
        case ScriptOp::Joystick:
            // While replaying, joystick readings bypass the read observer, so the line is handed
            // to the tap here after it has been applied.
            input_.replayJoystick(entry.joystick);
            runTap().line(events_.tick(), headless::formatUserAction(entry));
            break;
        case ScriptOp::DoubleClick:
            // The order of a Windows double click: the second press arrives as DoubleClick in
            // place of ButtonDown. replayInput sets the button's bit on both presses and clears it
            // on both releases, so no button stays held afterwards.
            for (const EventKind k : {EventKind::ButtonDown, EventKind::ButtonUp, EventKind::DoubleClick, EventKind::ButtonUp})
                replayMouse(k, entry);
            break;
        case ScriptOp::Drag: window_.replayDrag(entry.edge, entry.width, entry.height); break;
    }
}

}  // namespace kesto::platform::desktop
