// The desktop backend playing a recording: each line becomes the input the
// window system would have given, as its tick begins.
#include <cstdio>

#include "platform/desktop/desktop_backend.h"

namespace kesto::platform::desktop {
namespace {

// Turns recorded script entries into input events for the main window and hands them to its
// replayInput, which notes held keys and buttons before queuing them. replayEntry picks the event
// kinds for an operation, while replayKey and replayMouse fill in the fields. Order matters:
// whether a later key or character counts as a system one is read from the Alt state that earlier
// events left in the window. A quit goes straight to the event queue.
constexpr int32_t kAltKey = 18, kF10Key = 121;

Event inputEvent(EventKind kind) {
    Event e;
    e.kind = kind;
    e.window = kMainWindowHandle;
    return e;
}

}  // namespace

void DesktopBackend::replayKey(const headless::ScriptEntry& entry, bool down) {
    Event e = inputEvent(down ? EventKind::KeyDown : EventKind::KeyUp);
    e.key = entry.key;
    e.extended = entry.extended;
    e.scanCode = entry.scanCode;
    // A flag of zero or more in the entry decides; a negative one leaves it to be derived: Alt and
    // F10 themselves, or another key while Alt is held. This is read before replayInput notes the
    // event.
    e.system = entry.system >= 0 ? entry.system == 1
                                 : entry.key == kAltKey || entry.key == kF10Key || window_.keyDown(kAltKey);
    window_.replayInput(e);
}

void DesktopBackend::replayMouse(EventKind kind, const headless::ScriptEntry& entry) {
    Event e = inputEvent(kind);
    e.button = kind == EventKind::MouseMove ? MouseButton::None : entry.button;
    e.nonClient = entry.nonClient;
    e.position = {int32_t(entry.x), int32_t(entry.y)};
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
        case ScriptOp::Chars:
            for (const char c : entry.bytes) {
                Event e = inputEvent(EventKind::Char);
                // Through uint8_t, so that byte 0xE9 becomes 233 and not -23 where char is signed.
                e.character = static_cast<uint8_t>(c);
                e.system = entry.system >= 0 ? entry.system == 1 : window_.keyDown(kAltKey);
                window_.replayInput(e);
            }
            break;
        case ScriptOp::MouseMove: replayMouse(EventKind::MouseMove, entry); break;
        case ScriptOp::ButtonDown: replayMouse(EventKind::ButtonDown, entry); break;
        case ScriptOp::ButtonUp: replayMouse(EventKind::ButtonUp, entry); break;
        case ScriptOp::DoubleDown: replayMouse(EventKind::DoubleClick, entry); break;
        case ScriptOp::Click:
            // Down before up: replayInput sets the button's bit with the first and clears it with
            // the second.
            replayMouse(EventKind::ButtonDown, entry);
            replayMouse(EventKind::ButtonUp, entry);
            break;
        case ScriptOp::Close: window_.replayInput(inputEvent(EventKind::Close)); break;
        case ScriptOp::Quit: events_.postQuit(); break;
        default:
            // Window changes, joysticks, controls and dialog answers are not
            // played on the desktop yet: the window system owns them there.
            std::fprintf(stderr, "kesto: recording line %d is not replayed on the desktop\n", int(entry.line));
            break;
    }
}

}  // namespace kesto::platform::desktop
