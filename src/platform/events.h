// The run-time's own event type and the queue it is taken from. The core
// reads what it needs from an event (codes, positions, buttons) and never
// sees a window-system message. The queue also owns the periodic timer,
// since a timer event is just another event in it.
#pragma once
#include <cstdint>

#include "platform/geometry.h"

namespace kesto::platform {

enum class EventKind : uint8_t {
    None,
    Timer,          // the periodic timer fired (at most one waits at a time)
    Quit,           // the quit message: the run must end
    Close,          // the user asked to close `window`
    Paint,          // part of `window` must be repainted
    Size,           // `window` got a new client size: `size`; `windowState` tells maximized/minimized
    Move,           // `window` moved; `position` is its new top-left on the screen
    FocusGained,
    FocusLost,
    Activate,       // the application became active (true in `flag`) or inactive
    DisplayChanged, // screen resolution or work area changed
    KeyDown,        // `key`, `extended`, `scanCode`; `system` for keys with Alt (and F10)
    KeyUp,
    Char,           // `character` in the program's code page; `system` with Alt
    MouseMove,      // `position` in client pixels of `window`, `buttons` held
    ButtonDown,     // `button`, `position`, `buttons`; `nonClient` for frame and title bar
    ButtonUp,
    DoubleClick,
    ControlNotify,  // `control` reported `code` (button clicked, text changed, selection ...)
    MusicNotify,    // the sequencer reported `code` (see sequencer.h)
};

enum class MouseButton : uint8_t { None, Left, Right, Middle };

// Bits of Event::buttons: the buttons held when the event was made.
inline constexpr uint32_t kLeftButtonBit = 1;
inline constexpr uint32_t kRightButtonBit = 2;
inline constexpr uint32_t kMiddleButtonBit = 16;

constexpr uint32_t buttonBit(MouseButton b) {
    switch (b) {
        case MouseButton::Left: return kLeftButtonBit;
        case MouseButton::Right: return kRightButtonBit;
        case MouseButton::Middle: return kMiddleButtonBit;
        case MouseButton::None: break;
    }
    return 0;
}

enum class WindowState : uint8_t { Normal, Maximized, Minimized };

struct Event {
    EventKind kind = EventKind::None;
    WindowHandle window;         // the window the event belongs to
    // Keys: Windows virtual-key code 0-255, the extended-key flag and the
    // keyboard scan code, as the key translation of the input code needs them.
    int32_t key = 0;
    bool extended = false;
    bool system = false;
    uint8_t scanCode = 0;
    uint8_t character = 0;
    // Mouse: client pixels of `window`, or screen pixels when nonClient.
    MouseButton button = MouseButton::None;
    bool nonClient = false;
    uint32_t buttons = 0;
    Point position;
    // Size and state changes.
    Size size;
    WindowState windowState = WindowState::Normal;
    bool flag = false;
    // Control and device notifications.
    WindowHandle control;
    int32_t code = 0;
};

class EventQueue {
public:
    virtual ~EventQueue() = default;

    // Takes the next event. With wait, blocks until one arrives (the timer
    // guarantees one does while it runs); without, returns false at once
    // when none is queued.
    virtual bool next(Event& out, bool wait) = 0;
    // Whether a timer event is queued, without removing anything.
    virtual bool timerPending() = 0;
    // A loop's look when the queue can tell that nothing but the timer event
    // is there to take: the event is taken and true returned, as next would
    // give it. False, with nothing changed, whenever the usual look is
    // needed (the default).
    virtual bool takeQuietTimer() { return false; }
    // True when next without waiting would find nothing; false also when
    // the queue cannot tell so cheaply (the default).
    virtual bool nothingWaiting() { return false; }
    // Posts the quit message; it is taken after the events already queued.
    virtual void postQuit() = 0;

    // The periodic timer: one Timer event per period while it runs.
    virtual void startTimer(int32_t periodMs) = 0;
    virtual void stopTimer() = 0;

    // Time that has passed for the program, in 100 ns units, when the
    // backend keeps its own clock (a virtual one); -1 when real time passes.
    virtual int64_t elapsed100ns() const { return -1; }
};

}  // namespace kesto::platform
