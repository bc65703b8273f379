// Termination requests on Windows: a console's Ctrl+C, Ctrl+Break, close,
// log-off and shut-down events. The first becomes the quit message; a
// second ends the process at once after the immediate-exit hooks. The
// handler runs on a thread of its own, so it only sets flags and calls the
// hooks, which touch state that is always consistent.
#include <windows.h>

#include <atomic>

#include "host/termination_signals.h"

namespace kesto::host {
namespace {

constexpr int kMaxImmediateHooks = 8;
constexpr int kInterruptCode = 2;  // reported as SIGINT would be

std::atomic<int> received{0};
std::atomic<int> firstEvent{0};
std::atomic<bool> taken{false};
ImmediateExitHook immediateHooks[kMaxImmediateHooks];
std::atomic<int> immediateHookCount{0};

BOOL WINAPI onConsoleEvent(DWORD event) {
    const int code = event == CTRL_C_EVENT ? kInterruptCode : 15;  // the rest end it as SIGTERM would
    if (received.fetch_add(1) == 0) {
        firstEvent = code;
        return TRUE;
    }
    for (int i = 0; i < immediateHookCount; ++i) immediateHooks[i]();
    ExitProcess(128 + static_cast<UINT>(firstEvent.load()));
}

}  // namespace

void installTerminationSignals() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

bool takeTerminationRequest() {
    if (received == 0 || taken) return false;
    taken = true;
    return true;
}

bool terminationPending() { return received != 0; }

int terminationSignal() { return firstEvent; }

void addImmediateExitHook(ImmediateExitHook hook) {
    for (int i = 0; i < immediateHookCount; ++i)
        if (immediateHooks[i] == hook) return;
    if (!hook || immediateHookCount == kMaxImmediateHooks) return;
    immediateHooks[immediateHookCount] = hook;
    immediateHookCount = immediateHookCount + 1;
}

void endBySignalIfAny() {
    if (firstEvent != 0) ExitProcess(128 + static_cast<UINT>(firstEvent.load()));
}

void resetTerminationSignalsForTests() {
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    received = 0;
    firstEvent = 0;
    taken = false;
    immediateHookCount = 0;
}

}  // namespace kesto::host
