// Choosing the backend of a run and holding the current one.
#include "platform/backend.h"

#include <cstdlib>

#include "host/exit.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/virtual_clock.h"
#include "platform/modules.h"
#ifdef _WIN32
#include "platform/win32/win32_backend.h"
#endif

namespace kesto::platform {
namespace {

Backend* current = nullptr;

void finishBackend() { backend().finish(); }

#ifdef _WIN32
// Windows always has its display, and the Windows backend is linked in.
BackendFactory desktopFactory = &win32::startWin32Backend;

bool displayNamed() { return true; }
#else
BackendFactory desktopFactory = nullptr;

// A display is there when the environment names one.
bool displayNamed() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}
#endif

// The desktop backend is a module, loaded the first time a window is
// wanted; its windows draw text in the shared fonts, which come first.
std::string loadDesktopModule() {
    sharedFonts();
    std::string complaint = loadModule("kesto-desktop.so");
    if (complaint.empty() && !desktopFactory) complaint = "kesto-desktop.so registered no backend";
    return complaint;
}

// Options that only the headless backend serves say that headless is wanted.
bool asksForHeadless(const RunOptions& o) {
    return !o.script.empty() || o.maxTicks != kNoTickLimit || !o.screenshots.empty() || !o.screenshotAtExit.empty() ||
           !o.controlDumps.empty() || !o.controlDumpAtExit.empty() || !o.dialogLog.empty();
}

}  // namespace

Backend& backend() { return current ? *current : headless::headlessBackend(); }

void setBackend(Backend* replacement) { current = replacement; }

void setDesktopBackendFactory(BackendFactory factory) { desktopFactory = factory; }

bool startBackend(const RunOptions& options, std::string& error) {
    std::string choice = options.backend;
    if (choice.empty()) {
        const char* env = std::getenv("KESTO_BACKEND");
        choice = env ? env : "";
    }
    if (choice != "" && choice != "headless" && choice != "desktop") {
        error = "unknown backend '" + choice + "' (headless or desktop)";
        return false;
    }
    Backend* chosen = nullptr;
    // An event script drives the headless backend only: a run given one
    // stays headless unless the desktop is asked for by name.
    const bool wantDesktop = choice == "desktop" || (choice.empty() && displayNamed() && options.script.empty());
    if (wantDesktop && !desktopFactory) {
        const std::string complaint = loadDesktopModule();
        if (!desktopFactory && choice == "desktop") {
            error = complaint;
            return false;
        }
    }
    if (wantDesktop && desktopFactory) {
        chosen = desktopFactory(options, error);
        if (!chosen) return false;
    }
    if (!chosen) {
        if (!headless::headlessBackend().configure(options, error)) return false;
        chosen = &headless::headlessBackend();
        // Nobody asked for headless: console programs work as they are,
        // but a window with no display to show it on ends the run.
        headless::headlessBackend().headlessWindow().setStandInForDisplay(choice.empty() && !asksForHeadless(options));
        // The engine's own pump, used until a display pumps this backend's
        // queue, keeps its own clock: give it the same limit.
        if (options.maxTicks != kNoTickLimit) headless::setQuitAfterTicks(options.maxTicks);
    }
    current = chosen;
    static bool hooked = false;
    if (!hooked) {
        // Before memory goes: screenshots read the client image, nothing managed.
        host::addExitHook(host::ExitPhase::BeforeMemory, &finishBackend);
        hooked = true;
    }
    return true;
}

}  // namespace kesto::platform
