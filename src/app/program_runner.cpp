/*
 * Ties one program container to the run-time's start-up sequence and then hands control over for
 * good. runProgram stores the view, path and callback in file-level variables, registers hooks for
 * the start-up steps and enters host::runRuntime. The hooks take no arguments, so they read that
 * shared state, which has to be set before runRuntime starts. A palette or main window that cannot
 * be set up ends the process from inside its hook.
 */
#include "app/program_runner.h"

#include "compiler/compiler.h"
#include "container/loader.h"
#include "dialogs/control_dump.h"
#include "dialogs/window_table.h"
#include "engine/registry.h"
#include "engine/run.h"
#include "graphics/colour_tables.h"
#include "graphics/display.h"
#include "graphics/redraw.h"
#include "host/exit.h"
#include "host/host_state.h"
#include "host/locale.h"
#include "host/startup.h"
#include "platform/backend.h"
#include "values/clock.h"
#include "values/number_functions.h"

namespace kesto::app {
namespace {

const container::ContainerView* running = nullptr;
std::string runningPath;
void (*afterCompile)() = nullptr;

void locateContainer() {
    if (!runningPath.empty()) host::hostState().programPath = runningPath;
}

void loadAndCompile() {
    engine::registerAllHandlers();
    loader::loadProgram(*running);
    host::setTextReloader(&loader::reloadTexts);
    compiler::compileProgram();
    if (afterCompile) afterCompile();
}

void buildPalette() {
    if (!gfx::initColourTables()) host::exitRuntime(host::kExitResourceOrContainer);
}

void createMainWindow() {
    if (!gfx::openMainWindow()) host::exitRuntime(host::kExitMainWindow);
    dialogs::openWindowTable();
    platform::setControlsDumper(&dialogs::dumpWindowTable);
}

void mainRun() {
    gfx::startDisplayRun();
    engine::runMain();
}

// A backend with its own clock (headless, virtual) also drives the
// program's local time, so a fixed --clock advances tick by tick.
int64_t backendElapsed() { return platform::backend().events().elapsed100ns(); }

void useBackendClock() {
    // A negative elapsed time means that the backend keeps no clock of its own; the time source is
    // then left unchanged.
    if (platform::backend().events().elapsed100ns() >= 0) values::setElapsedSource(&backendElapsed);
}

}  // namespace

void runProgram(const container::ContainerView& view, const RunOptions& options) {
    useBackendClock();
    running = &view;
    runningPath = options.programPath;
    afterCompile = options.afterCompile;
    values::installNumberStartupHooks();
    host::setStartupHook(host::StartupStep::Palette, &buildPalette);
    host::setStartupHook(host::StartupStep::Container, &locateContainer);
    host::setStartupHook(host::StartupStep::LoadAndCompile, &loadAndCompile);
    host::setStartupHook(host::StartupStep::MainWindow, &createMainWindow);
    host::setStartupHook(host::StartupStep::MainRun, &mainRun);
    host::StartupInputs inputs = host::processStartupInputs();
    if (options.commandLineGiven) {
        // The program path goes first, as argv[0] does in an ordinary command line, so the
        // arguments start at the second word.
        std::vector<std::string> line{options.programPath};
        line.insert(line.end(), options.arguments.begin(), options.arguments.end());
        inputs.commandLine = host::joinCommandLine(line);
    }
    host::runRuntime(inputs);
}

}  // namespace kesto::app
