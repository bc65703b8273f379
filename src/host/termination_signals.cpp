// Terminating signals: the first becomes the quit message, a second ends
// the process at once after the immediate-exit hooks.
#include "host/termination_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kesto::host {
namespace {

constexpr int kTerminating[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int kMaxImmediateHooks = 8;

// Written by the handler, which runs on the pumping thread only.
volatile sig_atomic_t received = 0;
volatile sig_atomic_t firstSignal = 0;
volatile sig_atomic_t taken = 0;

// Filled before any signal can need them.
ImmediateExitHook immediateHooks[kMaxImmediateHooks];
volatile sig_atomic_t immediateHookCount = 0;

pthread_t pumpThread;
volatile sig_atomic_t pumpThreadKnown = 0;

// Everything here is async-signal-safe: it may run inside the handler.
[[noreturn]] void endBy(int sig) {
    if (sig == SIGQUIT) {
        const struct rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);  // the run cleaned up: no core to keep
    }
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);  // blocked while its handler runs
    raise(sig);
    _exit(128 + sig);
}

void onTerminatingSignal(int sig) {
    // Threads of the window system or the sound library may receive it; the
    // pumping thread must, so that a blocking read there is interrupted.
    if (pumpThreadKnown && !pthread_equal(pthread_self(), pumpThread)) {
        pthread_kill(pumpThread, sig);
        return;
    }
    received = received + 1;
    if (received == 1) {
        firstSignal = sig;
        return;
    }
    for (int i = 0; i < immediateHookCount; ++i) immediateHooks[i]();
    endBy(firstSignal);
}

}  // namespace

void installTerminationSignals() {
    pumpThread = pthread_self();
    pumpThreadKnown = 1;
    struct sigaction action = {};
    action.sa_handler = &onTerminatingSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kTerminating) sigaddset(&action.sa_mask, sig);  // one handler at a time
    action.sa_flags = 0;  // no restart: a blocking console read must return
    for (int sig : kTerminating) sigaction(sig, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

bool takeTerminationRequest() {
    if (received == 0 || taken) return false;
    taken = 1;
    return true;
}

bool terminationPending() { return received != 0; }

int terminationSignal() { return firstSignal; }

void addImmediateExitHook(ImmediateExitHook hook) {
    for (int i = 0; i < immediateHookCount; ++i)
        if (immediateHooks[i] == hook) return;
    if (!hook || immediateHookCount == kMaxImmediateHooks) return;
    immediateHooks[immediateHookCount] = hook;
    immediateHookCount = immediateHookCount + 1;
}

void endBySignalIfAny() {
    if (firstSignal != 0) endBy(firstSignal);
}

void resetTerminationSignalsForTests() {
    for (int sig : kTerminating) signal(sig, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    received = 0;
    firstSignal = 0;
    taken = 0;
    immediateHookCount = 0;
    pumpThreadKnown = 0;
}

}  // namespace kesto::host
