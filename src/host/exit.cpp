// Exit routine and its ordered tear-down hooks.
#include "host/exit.h"
#include "host/posix_io.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "host/termination_signals.h"

namespace kesto::host {
namespace {

constexpr int kMaxHooks = 32;

struct Hook {
    ExitPhase phase;
    ExitHook run;
};

// A fixed array: the exit path must work when memory has run out.
Hook g_hooks[kMaxHooks];
int g_hookCount = 0;
bool g_exiting = false;

}  // namespace

void addExitHook(ExitPhase phase, ExitHook hook) {
    if (!hook) return;
    if (g_hookCount == kMaxHooks) {
        std::fputs("kesto: too many exit hooks\n", stderr);
        std::abort();
    }
    g_hooks[g_hookCount++] = Hook{phase, hook};
}

void removeExitHook(ExitHook hook) {
    int kept = 0;
    for (int i = 0; i < g_hookCount; ++i) {
        if (g_hooks[i].run != hook) g_hooks[kept++] = g_hooks[i];
    }
    g_hookCount = kept;
}

void exitRuntime(int code) {
    if (g_exiting) {
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }
    g_exiting = true;
    for (ExitPhase phase : {ExitPhase::BeforeMemory, ExitPhase::Memory, ExitPhase::AfterMemory}) {
        for (int i = 0; i < g_hookCount; ++i) {
            if (g_hooks[i].phase == phase) g_hooks[i].run();
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    endBySignalIfAny();
    // Not std::exit: the hooks have torn down what matters, and static
    // destructors would run after the heap is gone (texts, stores).
    _exit(code);
}

}  // namespace kesto::host
