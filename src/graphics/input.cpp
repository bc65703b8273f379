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

MouseFrame mouseFrame(platform::WindowHandle other) {
    MouseFrame f;
    const bool main = mainWindowCurrent(other);
    f.plain = dialogModeOn() || !main;
    f.clientHeight = f.plain && inputWindowHooks.currentClientHeight && !main ? inputWindowHooks.currentClientHeight()
                                                                              : gDisplay.entry.clientHeight;
    f.zoom = gDisplay.zoom > 0 ? gDisplay.zoom : 1.0;
    f.offsetX = gDisplay.offsetX;
    f.offsetY = gDisplay.offsetY;
    f.zoomedWidth = gDisplay.zoomedWidth;
    f.zoomedHeight = gDisplay.zoomedHeight;
    f.fullScreen = gDisplay.fullScreen;
    return f;
}
MouseFrame mouseFrame() { return mouseFrame(currentOtherWindow()); }

// Alt+Enter switches full screen, but only for the main window itself.
bool altEnter() {
    if (!dialogModeOn() && mainWindowCurrent()) setFullScreen(!gDisplay.fullScreen);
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
            if (e.system && code == 13) return altEnter();
            return keyboardKeyDown(code, inputDevices());
        }
        case EventKind::KeyUp:
            return keyboardKeyUp(translateKeyCode(e.key, e.extended, e.scanCode), inputDevices());
        case EventKind::Char:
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

void updateMousePosition() {
    const platform::WindowHandle other = currentOtherWindow();
    updateMouseCells(mouseFrame(other), currentWindowHandle(other), inputDevices());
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
    if (found && found != arrow) return found;
    if (!frame.fullScreen) return {};  // the window's class cursor
    const platform::CursorHandle own = ownArrowCursor();  // the run-time's own arrow
    return own ? own : arrow;
}

void setCursorForRectangle(const Icon& icon, double x, double y, double width, double height) {
    CursorRegion r;
    r.left = values::roundToInt(x * 32.0);
    r.bottom = values::roundToInt(y * 32.0);
    r.right = r.left + values::roundToInt(width * 32.0);
    r.top = r.bottom + values::roundToInt(height * 32.0);
    if (r.left >= r.right || r.bottom >= r.top) return;
    r.cursor = systemCursor(icon);
    r.icon = icon;
    gCursorRegions.add(r);
    platform::MainWindow* window = attachedWindow();
    int64_t px = 0, py = 0;
    if (!window || !r.cursor || !displayPixelAt(gMouse.client, mouseFrame(), px, py)) return;
    if (r.left <= px && px < r.right && r.bottom <= py && py < r.top) window->setCursor(asCursorHandle(r.cursor));
}

void resetInput() {
    resetKeyboard();
    resetMouse();
    resetJoysticks();
    values::typedChars().clear();
}

}  // namespace kesto::gfx
