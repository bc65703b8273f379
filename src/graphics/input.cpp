// The keyboard and mouse filter of the message pump, the input tick, and
// the cursor choice for the main window.
#include "graphics/input.h"

#include "graphics/display.h"
#include "graphics/icons.h"
#include "graphics/input_joysticks.h"
#include "graphics/input_keys.h"
#include "graphics/input_mouse.h"
#include "graphics/window_images.h"
#include "platform/backend.h"
#include "values/number_convert.h"
#include "values/text_functions.h"

namespace kesto::gfx {

InputWindowHooks inputWindowHooks;

namespace {

platform::InputDevices* gDevicesOverride = nullptr;

// What publishWindowState was given, and the hooks it speaks for.
struct WindowStateView {
    const int32_t* currentWindow = nullptr;
    const bool* dialogMode = nullptr;
    bool (*dialogHook)() = nullptr;
    bool (*mainHook)() = nullptr;
    platform::WindowHandle (*currentHook)() = nullptr;
};
WindowStateView gWindowState;

// What the last update that read the cursor computed the mouse from: the
// hooks of the current window and the window table's state behind them
// (null without a table), the devices and their count, the window and the
// frame.
struct MouseInputs {
    bool (*dialogHook)() = nullptr;
    bool (*mainHook)() = nullptr;
    platform::WindowHandle (*currentHook)() = nullptr;
    const int32_t* currentWindow = nullptr;
    const bool* dialogMode = nullptr;
    platform::InputDevices* devices = nullptr;
    uint64_t pointerChanges = 0;
    platform::WindowHandle window;
    MouseFrame frame;
};
MouseInputs gMouseInputs;

// With these hooks, whether the main window is current with dialog mode
// off can be read without calling them: they are none, or the ones the
// window table published its state for.
bool hooksReadable(const MouseInputs& m) {
    if (!m.dialogHook && !m.mainHook && !m.currentHook) return true;
    const WindowStateView& v = gWindowState;
    return v.currentWindow && m.dialogHook == v.dialogHook && m.mainHook == v.mainHook && m.currentHook == v.currentHook;
}

// The display's part of the main window's frame as it stands, against a
// frame made from it.
bool displayStillGives(const MouseFrame& f) {
    const DisplayState& d = gDisplay;
    const int32_t ints = (d.entry.clientHeight ^ f.clientHeight) | (d.offsetX ^ f.offsetX) | (d.offsetY ^ f.offsetY) |
                         (d.zoomedWidth ^ f.zoomedWidth) | (d.zoomedHeight ^ f.zoomedHeight);
    return ints == 0 && (d.zoom > 0 ? d.zoom : 1.0) == f.zoom && d.fullScreen == f.fullScreen;
}

// The current window when it is not the main window; asked once where a
// caller needs it twice, as the mouse update after every pump does.
platform::WindowHandle currentOtherWindow() {
    return inputWindowHooks.currentWindow ? inputWindowHooks.currentWindow() : platform::WindowHandle{};
}

bool mainWindowCurrent(platform::WindowHandle other) {
    const bool main = !displayHooks.mainWindowCurrent || displayHooks.mainWindowCurrent();
    return main && !other;
}
bool mainWindowCurrent() { return mainWindowCurrent(currentOtherWindow()); }

platform::WindowHandle currentWindowHandle(platform::WindowHandle other) {
    if (other) return other;
    platform::MainWindow* main = attachedWindow();
    return main ? main->handle() : platform::WindowHandle{};
}
platform::WindowHandle currentWindowHandle() { return currentWindowHandle(currentOtherWindow()); }

MouseFrame displayFrame(bool plain, int32_t clientHeight) {
    MouseFrame f;
    f.plain = plain;
    f.clientHeight = clientHeight;
    f.zoom = gDisplay.zoom > 0 ? gDisplay.zoom : 1.0;
    f.offsetX = gDisplay.offsetX;
    f.offsetY = gDisplay.offsetY;
    f.zoomedWidth = gDisplay.zoomedWidth;
    f.zoomedHeight = gDisplay.zoomedHeight;
    f.fullScreen = gDisplay.fullScreen;
    return f;
}

MouseFrame mouseFrame(platform::WindowHandle other) {
    const bool main = mainWindowCurrent(other);
    const bool plain = dialogModeOn() || !main;
    const int32_t height = plain && inputWindowHooks.currentClientHeight && !main ? inputWindowHooks.currentClientHeight()
                                                                                 : gDisplay.entry.clientHeight;
    return displayFrame(plain, height);
}
MouseFrame mouseFrame() { return mouseFrame(currentOtherWindow()); }

// Alt+Enter switches full screen, but only for the main window itself.
bool altEnter() {
    if (!dialogModeOn() && mainWindowCurrent()) setFullScreen(!gDisplay.fullScreen);
    // Consumed even when nothing was switched, so Alt+Enter in a dialog or another window is not
    // dispatched either.
    return true;
}

platform::CursorHandle asCursorHandle(void* cursor) {
    return platform::CursorHandle{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cursor))};
}

}  // namespace

void setInputDevices(platform::InputDevices* devices) { gDevicesOverride = devices; }

platform::InputDevices* inputDevices() { return gDevicesOverride ? gDevicesOverride : &platform::backend().input(); }

bool filterInputEvent(const platform::Event& e) {
    using platform::EventKind;
    switch (e.kind) {
        case EventKind::KeyDown: {
            const int32_t code = translateKeyCode(e.key, e.extended, e.scanCode);
            // Tested before keyboardKeyDown, so this Enter never gets there as a key press. Its
            // release has no such test and goes to keyboardKeyUp as usual.
            if (e.system && code == 13) return altEnter();
            return keyboardKeyDown(code, inputDevices());
        }
        case EventKind::KeyUp:
            return keyboardKeyUp(translateKeyCode(e.key, e.extended, e.scanCode), inputDevices());
        case EventKind::Char:
            // The character is recorded and the event still goes on to be dispatched, as with the
            // mouse events below.
            values::typedChars().push(e.character);
            return false;
        case EventKind::MouseMove:
        case EventKind::ButtonDown:
        case EventKind::ButtonUp:
        case EventKind::DoubleClick:
            mouseEvent(e, currentWindowHandle(), inputDevices());
            return false;
        default: return false;
    }
}

// Every pump comes here: finding the devices costs more than the usual
// answer, that nothing is pending.
void applyPendingLockKeys() {
    if (anyLockPending()) applyPendingLocks(inputDevices());
}

void publishWindowState(const int32_t* currentWindow, const bool* dialogMode) {
    gWindowState = {currentWindow, dialogMode, displayHooks.dialogMode, displayHooks.mainWindowCurrent,
                    inputWindowHooks.currentWindow};
}

namespace {

// A settled position stays while the hooks, the current window, the
// cursor, the main window and the display frame stay: the update would
// compute it again.
bool mouseInputsUnchanged() {
    const MouseInputs& m = gMouseInputs;
    if (!gMouse.settled || gMouse.fresh) return false;
    if (displayHooks.dialogMode != m.dialogHook || displayHooks.mainWindowCurrent != m.mainHook ||
        inputWindowHooks.currentWindow != m.currentHook)
        return false;
    if (m.currentWindow && (*m.currentWindow != 0 || *m.dialogMode)) return false;
    platform::InputDevices* devices = inputDevices();
    if (devices != m.devices || devices->pointerChanges() != m.pointerChanges) return false;
    const platform::MainWindow* main = attachedWindow();
    const platform::WindowHandle window = main ? main->handle() : platform::WindowHandle{};
    return window == m.window && displayStillGives(m.frame);
}

// Reads the cursor (or takes a mouse message's position) and computes the
// cells; out of line, as most updates keep what the last one computed.
[[gnu::noinline]] void readMouse() {
    MouseInputs m;
    m.dialogHook = displayHooks.dialogMode;
    m.mainHook = displayHooks.mainWindowCurrent;
    m.currentHook = inputWindowHooks.currentWindow;
    const bool fromCursor = !gMouse.fresh;
    const bool readable = hooksReadable(m);
    if (readable && (m.dialogHook || m.mainHook || m.currentHook))
        m.currentWindow = gWindowState.currentWindow, m.dialogMode = gWindowState.dialogMode;
    m.devices = inputDevices();
    m.pointerChanges = m.devices->pointerChanges();
    const platform::WindowHandle other = currentOtherWindow();
    m.frame = mouseFrame(other);
    m.window = currentWindowHandle(other);
    updateMouseCells(m.frame, m.window, m.devices);
    // Only the main window's frame without dialog mode is checked again.
    gMouse.settled = fromCursor && readable && !other && !m.frame.plain && m.pointerChanges != 0;
    if (gMouse.settled) gMouseInputs = m;
}

}  // namespace

void updateMousePosition() {
    if (!mouseInputsUnchanged()) readMouse();
}

void markMouseStale() { gMouse.fresh = false; }

void inputTick() {
    markMouseStale();
    joysticksTick();
}

void inputFocusGained() { keyboardFocusGained(inputDevices()); }

platform::CursorHandle inputCursorAt(platform::Point client) {
    platform::MainWindow* window = attachedWindow();
    if (!window) return {};
    const MouseFrame frame = mouseFrame();
    const platform::CursorHandle arrow = window->standardCursor(platform::StandardCursor::Arrow);
    const platform::CursorHandle found = asCursorHandle(regionCursorAt(client, frame));
    // A region whose cursor is the standard arrow is treated like no region at all, so the choice
    // falls through to the class cursor in a window, or to the run-time's own arrow in full
    // screen.
    if (found && found != arrow) return found;
    if (!frame.fullScreen) return {};  // the window's class cursor
    const platform::CursorHandle own = ownArrowCursor();  // the run-time's own arrow
    return own ? own : arrow;
}

void setCursorForRectangle(const Icon& icon, double x, double y, double width, double height) {
    CursorRegion r;
    // Cells become pixels at 32 to a cell, with y counted from the bottom. The size is rounded
    // apart from the position and then added: x = 1.5 and width = 2 give left 48 and right 112.
    r.left = values::roundToInt(x * 32.0);
    r.bottom = values::roundToInt(y * 32.0);
    r.right = r.left + values::roundToInt(width * 32.0);
    r.top = r.bottom + values::roundToInt(height * 32.0);
    // A size that rounds to zero or below leaves no area, so no cursor is made and no region is
    // added.
    if (r.left >= r.right || r.bottom >= r.top) return;
    r.cursor = systemCursor(icon);
    // The region's own handle keeps the block alive, and with it the cached cursor. It also raises
    // the count, so a later pixelsForOverwrite through another handle takes a new block instead of
    // destroying the cursor this region shows.
    r.icon = icon;
    // Added before the checks below, so the region is kept even when no window is attached or the
    // platform made no cursor.
    gCursorRegions.add(r);
    platform::MainWindow* window = attachedWindow();
    int64_t px = 0, py = 0;
    if (!window || !r.cursor || !displayPixelAt(gMouse.client, mouseFrame(), px, py)) return;
    // Right and top are exclusive: with left 48 and right 112, pixel 111 is inside and 112 is not,
    // so adjoining rectangles do not overlap.
    if (r.left <= px && px < r.right && r.bottom <= py && py < r.top) window->setCursor(asCursorHandle(r.cursor));
}

void resetInput() {
    resetKeyboard();
    resetMouse();
    resetJoysticks();
    values::typedChars().clear();
}

}  // namespace kesto::gfx
