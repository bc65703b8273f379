// Start-up time to the first frame shown, on the headless and the desktop
// backend side by side: each iteration runs the player on a program that
// ends as soon as its first frame is on the screen (the desktop backend
// waits at the end until the window system has drawn it). The desktop case
// needs a display (run under xvfb-run) and is skipped without one.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the player once; false when it could not start or failed.
bool runPlayer(const std::vector<std::string>& args, const char* backend) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("KESTO_BACKEND=", 0) != 0) envText.emplace_back(*e);
    envText.push_back(std::string("KESTO_BACKEND=") + backend);
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_StartToFirstFrame(benchmark::State& state, const char* backend) {
    if (std::string(backend) == "desktop" && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    const std::vector<std::string> args{KESTO_PLAYER, "run", KESTO_FIRST_FRAME_PROGRAM};
    for (auto _ : state) {
        if (!runPlayer(args, backend)) {
            state.SkipWithError("the player failed");
            return;
        }
    }
}

BENCHMARK_CAPTURE(BM_StartToFirstFrame, headless, "headless")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StartToFirstFrame, desktop, "desktop")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
