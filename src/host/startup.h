// Start-up: the fixed order in which the run-time comes up, from locale and
// memory to the main run. Steps owned by other subsystems are hooks that
// those subsystems install before start-up runs; an empty hook is skipped.
#pragma once
#include <optional>
#include <string>

#include "host/settings.h"

namespace kesto::host {

// The later steps, in the order they run.
enum class StartupStep {
    ScreenMetrics,    // foreground window, full-screen client and screen size, window centre
    RandomSeed,       // seed from the local time
    EmptyImages,      // empty icon and picture pixels, default sprite and map data
    StaticObjects,    // global texts, lists and the like
    Palette,          // palette and colour tables, colour-match table from "LOADER" 54
    FactorialTable,   // factorial table and the remaining colour tables
    Container,        // locate and check the container
    LoadAndCompile,   // load the container, compile the program
    MainWindow,       // create the main window
    MainRun,          // set-up, timer, run the main item, tear-down
    Count
};

using StartupHook = void (*)();
void setStartupHook(StartupStep step, StartupHook hook);  // null clears it
StartupHook startupHook(StartupStep step);

struct StartupInputs {
    EnvironmentSnapshot environment;
    // The command-line text the program sees; by default the process's own.
    std::optional<std::string> commandLine;
};

StartupInputs processStartupInputs();

// Everything up to and including the keyboard layout activation: version
// and locale, language setting, memory (exit 253 on failure), timer period,
// floating-point mode, program path, command line, and the hooks of the
// steps before the main run.
void startUp(const StartupInputs& inputs);

// startUp, the main run, then exit with the program's return code.
[[noreturn]] void runRuntime(const StartupInputs& inputs);

}  // namespace kesto::host
