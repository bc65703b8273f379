// Runs one program: start-up with the program's container, load, compile,
// the main run, and the exit with the program's return code. Shared by the
// player (`kesto run`) and the stand-alone run-time.
#pragma once
#include <string>
#include <vector>

#include "container/reader.h"

namespace kesto::app {

struct RunOptions {
    std::string programPath;               // what the program sees as its own file
    std::vector<std::string> arguments;    // the program's command-line parameters
    bool commandLineGiven = false;         // arguments replace the process's own
    void (*afterCompile)() = nullptr;      // called once the program is compiled, before it runs
};

// Never returns: the process ends through the exit routine.
// The view (and the bytes it points into) must live until the process ends.
[[noreturn]] void runProgram(const container::ContainerView& view, const RunOptions& options);

}  // namespace kesto::app
