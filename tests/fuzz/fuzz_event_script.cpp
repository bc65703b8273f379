// Fuzz target: event scripts and KESTO_OPTIONS text. Whatever parses is
// played on a headless window with a zoomed display, so that positions in
// cells and window changes meet hostile numbers too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/run_options.h"

using namespace kesto::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;

    std::vector<std::string> words;
    RunOptions options;
    if (splitOptionsText(text, words, error)) parseRunOptions(words, options, error);

    std::vector<headless::ScriptEntry> entries;
    if (!headless::parseScript(text, "fuzz", entries, error)) return 0;
    static headless::HeadlessBackend backend;
    backend.reset();
    backend.window().create({64, 48}, "f", 1);
    backend.window().setDisplayPlacement({{64, 48}, 0.75, {48, 36}, {8, 6}});
    Event e;
    for (const headless::ScriptEntry& entry : entries) {
        backend.play(entry);
        while (backend.events().next(e, false)) {
        }
    }
    return 0;
}
