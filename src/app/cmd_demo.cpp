// `kesto demo [--frames DIR]`: runs the built-in demo program
// (examples/demo/demo.kes, compiled into the player): a small game in which
// the arrow keys walk the hero round a garden to pick five flowers. In a
// window the user plays it; headless, the built-in key script plays it and
// the frames are written as PNG files into DIR (by default kesto-demo in the
// temporary directory), and the player says where before the run starts.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string_view>

#include "app/program_runner.h"
#include "asm/assembler.h"
#include "cli.h"
#include "container/program_file.h"
#include "host/atomic_file.h"
#include "platform/backend.h"

extern const char kesto_demo_source[];
extern const unsigned kesto_demo_source_size;
extern const char kesto_demo_events[];
extern const unsigned kesto_demo_events_size;

namespace kesto::app {
namespace {

int runDemo(const std::vector<std::string>& args);
const Command kDemo{"demo", "demo [--frames DIR]", "run the built-in demo program", runDemo,
                    "A small game: the arrow keys walk the hero round a garden to pick five\n"
                    "flowers. With a display it opens a window and you play; without one (or\n"
                    "with KESTO_BACKEND=headless) it plays itself from built-in keys and\n"
                    "writes its frames as PNG files.\n"
                    "\n"
                    "  --frames DIR where the frames go when it plays itself (default:\n"
                    "               kesto-demo in the temporary directory)\n"};
KESTO_COMMAND(kDemo);

constexpr int64_t kFramePeriod = 12;  // ticks between frames: one key press each
constexpr int64_t kLastFrame = 300;   // the scripted game ends before tick 310

std::filesystem::path defaultFrameDirectory() {
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    return (ec ? std::filesystem::path(".") : temp) / "kesto-demo";
}

void addFrames(platform::RunOptions& options, const std::filesystem::path& dir) {
    for (int64_t tick = kFramePeriod; tick <= kLastFrame; tick += kFramePeriod) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04lld.png", static_cast<long long>(tick));
        options.screenshots.push_back({tick, (dir / name).string()});
    }
    options.screenshotAtExit = (dir / "frame-last.png").string();
}

// A person plays when the desktop backend will run: asked for, or a
// display is there and headless was not asked for.
bool interactive(const platform::RunOptions& options) {
    if (options.backend == "headless") return false;
    if (options.backend == "desktop") return true;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

bool writeKeyScript(const std::filesystem::path& file, std::string& error) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(kesto_demo_events);
    return host::writeFileAtomically(file.string(), std::span(bytes, kesto_demo_events_size), error);
}

int runDemo(const std::vector<std::string>& args) {
    std::filesystem::path frames = defaultFrameDirectory();
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--frames" && i + 1 < args.size()) frames = args[++i];
        else if (args[i] == "--frames") return usageError(kDemo, "--frames needs a DIR");
        else return usageError(kDemo, "unexpected argument '" + args[i] + "'");
    }
    const std::string_view source(kesto_demo_source, kesto_demo_source_size);
    kasm::AssembleResult assembled = kasm::assembleSource(source, "demo.kes");
    if (!assembled.ok()) return fail(kExitSourceErrors, kasm::formatErrors(assembled, "demo.kes", source));
    static container::ProgramFile program;
    std::string error;
    if (container::loadProgramBytes(std::move(assembled.container), "demo.kes", program, error) !=
        container::LoadStatus::Ok)
        return fail(kExitBadContainer, error);

    platform::RunOptions platformOptions;
    if (!platform::runOptionsFromEnvironment(platformOptions, error)) return fail(kExitUsage, error);
    if (!interactive(platformOptions)) {
        std::error_code ec;
        std::filesystem::create_directories(frames, ec);
        if (ec) return fail(kExitUnreadable, frames.string() + ": cannot create: " + ec.message());
        if (!writeKeyScript(frames / "demo.events", error)) return fail(kExitUnreadable, error);
        platformOptions.script = (frames / "demo.events").string();
        addFrames(platformOptions, frames);
        std::printf("kesto demo: no display; playing the keys of %s and writing the frames as PNG files to %s\n",
                    platformOptions.script.c_str(), frames.string().c_str());
        std::fflush(stdout);
    }
    if (!platform::startBackend(platformOptions, error)) return fail(kExitUsage, error);
    RunOptions options;
    options.programPath = "demo.kes";
    options.commandLineGiven = true;
    runProgram(program.view, options);
}

}  // namespace
}  // namespace kesto::app
