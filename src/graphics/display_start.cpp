// The display's part of start-up and tear-down: the main window on the
// backend's window system, made for the main map's size, and closed with
// the timer stopped at the end of the run.
#include <string>

#include "graphics/display.h"
#include "graphics/icons.h"
#include "graphics/maps.h"
#include "graphics/redraw.h"
#include "host/exit.h"
#include "host/host_state.h"
#include "platform/backend.h"

namespace kesto::gfx {

namespace {

// The program's name: its file name without directory and extension.
values::Text programName() {
    const std::string& path = host::hostState().programPath;
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return values::Text::fromChars(name.data(), int32_t(name.size()));
}

void tearDown() {
    stopDisplayRun();
    destroyMainWindow();
}

}  // namespace

bool openMainWindow() {
    platform::Backend& b = platform::backend();
    attachWindow(&b.window(), &b.events());
    const Map& main = values::mapStore.get(0);
    setDisplayCells(main.width(), main.height());
    if (!createMainWindow(programName())) return false;
    host::addExitHook(host::ExitPhase::BeforeMemory, &tearDown);
    return true;
}

}  // namespace kesto::gfx
