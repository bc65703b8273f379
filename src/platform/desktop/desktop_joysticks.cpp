// Joysticks through SDL2's joystick subsystem alone (no SDL video): the
// first three axes and four buttons of devices 0-3, opened when first read.
#include <SDL2/SDL.h>

#include "platform/desktop/desktop_input.h"

namespace kesto::platform::desktop {
namespace {

constexpr int kAxes = 3;

}  // namespace

DesktopJoysticks::~DesktopJoysticks() { close(); }

bool DesktopJoysticks::start() {
    if (started_) return true;
    if (failed_) return false;
    // Readings must flow while the focus is in our GTK window, not SDL's.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // The run-time's own handlers end the run on SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        failed_ = true;
        return false;
    }
    started_ = true;
    return true;
}

void DesktopJoysticks::close() {
    if (!started_) return;
    for (SDL_Joystick*& j : open_) {
        if (j) SDL_JoystickClose(j);
        j = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    started_ = false;
}

// SDL reports axes as -32768..32767 and buttons as a list; a device with
// fewer axes reports a range of one value there, which reads as centred.
bool DesktopJoysticks::read(int32_t n, JoystickReading& out) {
    if (n < 0 || n >= int32_t(open_.size()) || !start()) return false;
    SDL_JoystickUpdate();
    SDL_Joystick*& j = open_[size_t(n)];
    if (j && !SDL_JoystickGetAttached(j)) {
        SDL_JoystickClose(j);
        j = nullptr;
    }
    if (!j && n < SDL_NumJoysticks()) j = SDL_JoystickOpen(n);
    if (!j) return false;
    out = JoystickReading{};
    int32_t* mins[kAxes] = {&out.xMin, &out.yMin, &out.zMin};
    int32_t* maxs[kAxes] = {&out.xMax, &out.yMax, &out.zMax};
    int32_t* pos[kAxes] = {&out.x, &out.y, &out.z};
    const int axes = SDL_JoystickNumAxes(j);
    for (int a = 0; a < kAxes && a < axes; ++a) {
        *mins[a] = -32768;
        *maxs[a] = 32767;
        *pos[a] = SDL_JoystickGetAxis(j, a);
    }
    const int buttons = SDL_JoystickNumButtons(j);
    for (int b = 0; b < 4 && b < buttons; ++b)
        if (SDL_JoystickGetButton(j, b)) out.buttons |= 1u << b;
    return true;
}

}  // namespace kesto::platform::desktop

namespace kesto::platform::desktop {

bool DesktopInput::readJoystick(int32_t n, JoystickReading& out) {
    if (replaying_) return scripted_.read(n, out);
    const bool ok = joysticks_.read(n, out);
    if (observer_) observer_(n, ok, out);
    return ok;
}

}  // namespace kesto::platform::desktop
