// `kesto demo [--frames DIR]`: runs the built-in demo program
// (examples/demo/demo.kes, compiled into the player): a gem walks round a
// garden of icons. Headless, its frames are written as PNG files into DIR
// (by default kesto-demo in the temporary directory), and the player says
// where before the run starts.
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "app/program_runner.h"
#include "asm/assembler.h"
#include "cli.h"
#include "container/program_file.h"
#include "platform/backend.h"

extern const char kesto_demo_source[];
extern const unsigned kesto_demo_source_size;

namespace kesto::app {
namespace {

int runDemo(const std::vector<std::string>& args);
const Command kDemo{"demo", "demo [--frames DIR]", "run the built-in demo program", runDemo};
KESTO_COMMAND(kDemo);

constexpr int64_t kFramePeriod = 8;   // ticks between frames
constexpr int64_t kLastFrame = 144;   // the walk takes about 148 ticks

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

int runDemo(const std::vector<std::string>& args) {
    std::filesystem::path frames = defaultFrameDirectory();
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--frames" && i + 1 < args.size()) frames = args[++i];
        else return usageError(kDemo, "unexpected argument '" + args[i] + "'");
    }
    const std::string_view source(kesto_demo_source, kesto_demo_source_size);
    kasm::AssembleResult assembled = kasm::assembleSource(source, "demo.kes");
    if (!assembled.ok()) return fail(kExitUsage, kasm::formatErrors(assembled, "demo.kes", source));
    static container::ProgramFile program;
    std::string error;
    if (container::loadProgramBytes(std::move(assembled.container), "demo.kes", program, error) !=
        container::LoadStatus::Ok)
        return fail(kExitBadContainer, error);

    platform::RunOptions platformOptions;
    if (!platform::runOptionsFromEnvironment(platformOptions, error)) return fail(kExitUsage, error);
    addFrames(platformOptions, frames);
    if (!platform::startBackend(platformOptions, error)) return fail(kExitUsage, error);
    if (std::string_view(platform::backend().name()) == "headless") {
        std::error_code ec;
        std::filesystem::create_directories(frames, ec);
        if (ec) return fail(kExitUsage, "cannot create " + frames.string() + ": " + ec.message());
        std::printf("kesto demo: no display; writing the frames as PNG files to %s\n", frames.string().c_str());
        std::fflush(stdout);
    }
    RunOptions options;
    options.programPath = "demo.kes";
    options.commandLineGiven = true;
    runProgram(program.view, options);
}

}  // namespace
}  // namespace kesto::app
