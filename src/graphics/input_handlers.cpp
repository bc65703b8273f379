// Handlers of the keyboard, mouse and joystick elements of the language.
#include "compiler/catalogue.h"
#include "dialogs/console.h"
#include "engine/flow.h"
#include "engine/operands.h"
#include "graphics/display.h"
#include "graphics/icons.h"
#include "graphics/input.h"
#include "graphics/input_joysticks.h"
#include "graphics/input_keys.h"
#include "graphics/input_mouse.h"
#include "graphics/redraw.h"
#include "host/tick_work.h"
#include "values/text_functions.h"

namespace kesto::gfx {

namespace {

using compiler::Context;
using compiler::slot::kMain;
using platform::LockKey;

// --- keys -----------------------------------------------------------------

bool keyTestHandler() { return keyTest(engine::readInteger()); }
// Does not wait. It pops from the same ring as keyWait, so a key taken by one is gone for the
// other.
engine::Number keyNext() { return gKeyboard.ring.pop(); }

// Waits tick by tick for a key; an unwinding flag or console mode with
// nothing typed ends the wait with 0.
engine::Number keyWait() {
    for (;;) {
        // The ring is popped here even when a flag alone ends the wait, so a key that is already
        // buffered is still taken while the program unwinds.
        if (engine::flags != 0 || !gKeyboard.ring.empty()) return gKeyboard.ring.pop();
        // Tested after the ring, so keys already buffered are handed out in console mode too; only
        // an empty ring gives 0 here.
        if (dialogs::consoleMode()) return 0;
        engine::pump.waitTicks(1);
    }
}
// The command form waits the same way and uses up the key, so a later keyNext does not see it.
void keyWaitDiscard() { keyWait(); }

// One key press can feed both stores: filterInputEvent sends the key-down to the keyboard state
// and the character message to typedChars. Clearing only one would leave old input for readers of
// the other.
void keyFlush() {
    gKeyboard.ring.clear();
    values::typedChars().clear();
}

template <LockKey K>
bool lockRead() { return gKeyboard.locks[size_t(K)].on; }
// The keyboard itself follows later, when applyPendingLockKeys runs at the start of a pump round.
template <LockKey K>
void lockSet() { setLockByProgram(K, engine::runLogic()); }

// --- mouse ----------------------------------------------------------------

bool mouseLeft() { return gMouse.leftDown; }
bool mouseRight() { return gMouse.rightDown; }
bool mouseLeftClick() { return takeFlag(gMouse.leftClick); }
bool mouseRightClick() { return takeFlag(gMouse.rightClick); }
bool mouseLeftDoubleClick() { return takeFlag(gMouse.leftDoubleClick); }
bool mouseRightDoubleClick() { return takeFlag(gMouse.rightDoubleClick); }
// In cells, as the last mouse update left it; reading it does not ask the device.
engine::Number mouseX() { return gMouse.x; }
engine::Number mouseY() { return gMouse.y; }

// The right and top edges are outside: with x = 2 and width = 3, positions from 2 up to but not
// including 5 match. A zero or negative width or height matches nothing.
bool mouseRegion() {
    // All four operands are read before the test, each in its own initializer. Reading them inside
    // the && chain would skip some whenever an early comparison fails.
    const double x = engine::readNumber(), y = engine::readNumber();
    const double width = engine::readNumber(), height = engine::readNumber();
    return x <= gMouse.x && gMouse.x < x + width && y <= gMouse.y && gMouse.y < y + height;
}

// Operands are taken in program order, the icon first. The rectangle is in cells of 32 pixels: x =
// 1.5 with width = 2 covers pixels 48 up to 112.
void mouseCursor() {
    Icon icon;
    engine::runInto(icon);
    const double x = engine::readNumber(), y = engine::readNumber();
    const double width = engine::readNumber(), height = engine::readNumber();
    setCursorForRectangle(icon, x, y, width, height);
}

// --- joysticks --------------------------------------------------------------

// The joystick the operand names, polled; null outside 0-3.
const JoystickState* polledJoystick() {
    const int32_t n = engine::readInteger();
    // The number is checked before the poll, so pollJoystick and gJoysticks never get an index out
    // of range.
    if (n < 0 || n >= kJoysticks) return nullptr;
    pollJoystick(n, inputDevices());
    return &gJoysticks[n];
}

template <int Axis>
engine::Number joystickAxisHandler() {
    // The operand is read and the joystick polled on each call; a number such as -1 gives 0 here
    // and false in joystickButtonHandler.
    const JoystickState* j = polledJoystick();
    return j ? j->axis[Axis] : 0.0;
}

template <int Button>
bool joystickButtonHandler() {
    const JoystickState* j = polledJoystick();
    return j && j->button[Button];
}

void installInputHooks() {
    inputHooks.applyLockKeys = &applyPendingLockKeys;
    inputHooks.filter = &filterInputEvent;
    inputHooks.refreshMouse = &updateMousePosition;
    // The two steps of inputTick, installed as separate hooks.
    tickHooks.markMouseStale = &markMouseStale;
    tickHooks.joysticks = &joysticksTick;
    // Or-ed in, so bits already set for other tick work stay.
    tickHooks.gated |= host::kJoysticksWork;
    displayHooks.focusGained = &inputFocusGained;
}

}  // namespace

void registerInputHandlers() {
    using compiler::attachHandler;
    // An element may be attached once per context, with a handler whose result suits it: 354 reads
    // NumLock as Logic and sets it as Command.
    constexpr Context N = Context::Number, L = Context::Logic, C = Context::Command;
    attachHandler(124, L, kMain, &keyTestHandler);
    attachHandler(125, N, kMain, &keyNext);
    attachHandler(347, N, kMain, &keyWait);
    attachHandler(347, C, kMain, &keyWaitDiscard);
    attachHandler(639, C, kMain, &keyFlush);
    attachHandler(354, L, kMain, &lockRead<LockKey::NumLock>);
    attachHandler(355, L, kMain, &lockRead<LockKey::CapsLock>);
    attachHandler(356, L, kMain, &lockRead<LockKey::ScrollLock>);
    attachHandler(357, L, kMain, &lockRead<LockKey::Insert>);
    attachHandler(354, C, kMain, &lockSet<LockKey::NumLock>);
    attachHandler(355, C, kMain, &lockSet<LockKey::CapsLock>);
    attachHandler(356, C, kMain, &lockSet<LockKey::ScrollLock>);
    attachHandler(357, C, kMain, &lockSet<LockKey::Insert>);
    attachHandler(235, L, kMain, &mouseLeft);
    attachHandler(236, L, kMain, &mouseRight);
    attachHandler(358, L, kMain, &mouseLeftClick);
    attachHandler(359, L, kMain, &mouseRightClick);
    attachHandler(360, L, kMain, &mouseLeftDoubleClick);
    attachHandler(361, L, kMain, &mouseRightDoubleClick);
    attachHandler(237, N, kMain, &mouseX);
    attachHandler(238, N, kMain, &mouseY);
    attachHandler(362, L, kMain, &mouseRegion);
    attachHandler(404, C, kMain, &mouseCursor);
    attachHandler(585, N, kMain, &joystickAxisHandler<0>);
    attachHandler(586, N, kMain, &joystickAxisHandler<1>);
    attachHandler(587, N, kMain, &joystickAxisHandler<2>);
    attachHandler(588, L, kMain, &joystickButtonHandler<0>);
    attachHandler(589, L, kMain, &joystickButtonHandler<1>);
    attachHandler(590, L, kMain, &joystickButtonHandler<2>);
    attachHandler(591, L, kMain, &joystickButtonHandler<3>);
    installInputHooks();
}

}  // namespace kesto::gfx
