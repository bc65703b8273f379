// Keyboard, mouse and joystick input as the message pump and the timer tick
// see it. The pump offers every event to filterInputEvent before it
// dispatches it, calls applyPendingLockKeys at the start and
// updateMousePosition at the end of every round; the tick calls inputTick.
// registerInputHandlers installs these into the pump's hooks (redraw.h).
// The state itself lives in input_keys.h, input_mouse.h and
// input_joysticks.h; the pause state is the pump's (redraw.h).
#pragma once
#include "platform/events.h"
#include "platform/geometry.h"
#include "platform/input.h"

namespace kesto::gfx {

class Icon;

// True when the event is consumed and must not be dispatched.
bool filterInputEvent(const platform::Event& event);
// Start of a pump round: lock states the program set reach the keyboard.
void applyPendingLockKeys();
// End of a pump round: a stale mouse position is read from the cursor, and
// the position in cells is computed.
void updateMousePosition();
// Every timer tick: the mouse position and joystick readings go stale and
// the joysticks' retry countdowns run down (markMouseStale, then
// joysticksTick of input_joysticks.h).
void inputTick();
void markMouseStale();
// The main window gained the focus: no key is down any more.
void inputFocusGained();
// The cursor for a client position of the main window (the window's
// cursor request); a null handle lets the window show its class cursor.
platform::CursorHandle inputCursorAt(platform::Point client);

// The mouse cursor made from the icon for a rectangle of the display in
// cells; shown at once when the mouse is inside it.
void setCursorForRectangle(const Icon& icon, double x, double y, double width, double height);

// The devices asked for lock states, the cursor position and joysticks:
// the backend's unless replaced (tests); null restores the backend's.
void setInputDevices(platform::InputDevices* devices);
platform::InputDevices* inputDevices();

// The window the mouse position is measured in. Until the window table
// installs these, it is always the main window.
struct InputWindowHooks {
    platform::WindowHandle (*currentWindow)() = nullptr;  // null result: the main window
    int32_t (*currentClientHeight)() = nullptr;
};
extern InputWindowHooks inputWindowHooks;

// The window table's own state behind the current-window and dialog-mode
// hooks, which the mouse update after every pump reads instead of calling
// them. It speaks for the hooks installed when it was published: once
// any of them is replaced, the hooks are called again.
void publishWindowState(const int32_t* currentWindow, const bool* dialogMode);

// Handlers of the keyboard, mouse and joystick elements; also installs the
// pump's input and tick hooks, the display's focus hook and the main
// window's cursor request.
void registerInputHandlers();

// Back to the state at the start of a run (tests).
void resetInput();

}  // namespace kesto::gfx
