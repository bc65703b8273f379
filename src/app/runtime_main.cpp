// The stand-alone run-time: finds the program in its own .kesprg section
// through the container locator, checks it and runs it. Exit 251 when there
// is none or it is malformed.
#include <cstdio>
#include <string>
#include <vector>

#include "app/program_runner.h"
#include "app/run_recording.h"
#include "container/locator.h"
#include "host/host_state.h"
#include "container/reader.h"
#include "platform/backend.h"

namespace {

constexpr int kExitBadContainer = 251;
constexpr int kExitBadOptions = 2;

int badContainer(const std::string& message) {
    std::fprintf(stderr, "kesto-runtime: %s\n", message.c_str());
    return kExitBadContainer;
}

}  // namespace

int main() {
    static std::vector<uint8_t> bytes;  // the loaded program points into it for the whole run
    std::string error;
    if (!kesto::container::readOwnContainer(bytes, error)) return badContainer(error);
    static kesto::container::ContainerView view;
    if (!view.parse(bytes, error)) return badContainer("embedded program: " + error);
    // The whole command line belongs to the program; the run-time's own
    // options come from KESTO_OPTIONS and KESTO_BACKEND.
    kesto::platform::RunOptions platformOptions;
    if (!kesto::platform::runOptionsFromEnvironment(platformOptions, error) ||
        !kesto::app::prepareRecordAndReplay(bytes, kesto::host::executablePath(), platformOptions, error) ||
        !kesto::platform::startBackend(platformOptions, error)) {
        std::fprintf(stderr, "kesto-runtime: %s\n", error.c_str());
        return kExitBadOptions;
    }
    kesto::app::RunOptions options;
    options.programPath = kesto::host::executablePath();
    kesto::app::runProgram(view, options);
}
