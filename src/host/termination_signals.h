// Terminating signals (SIGTERM, SIGINT, SIGHUP, SIGQUIT) end a run the way
// closing the window does: the first one becomes the quit message, so the
// program unwinds and the normal end of run flushes and removes what it
// must. A second one ends the process at once, after the immediate-exit
// hooks have written what is still pending. SIGPIPE is ignored, so a write
// to a closed pipe just fails. After the run the process ends by the signal
// that ended it, as the shell expects of a program that cleaned up.
#pragma once

namespace kesto::host {

// Installs the handlers; the calling thread is the one that pumps messages.
void installTerminationSignals();

// True once for each first signal that has not been taken yet; the message
// pump turns it into the quit message.
bool takeTerminationRequest();
// Whether a signal has come: blocking reads then give up, so that the
// program reaches its next pump.
bool terminationPending();
// The first terminating signal received, or 0.
int terminationSignal();

// Hooks a second signal runs before ending the process. They run inside a
// signal handler: only system calls on state that is always consistent
// (write the pending bytes of a buffer, remove a named file).
using ImmediateExitHook = void (*)();
void addImmediateExitHook(ImmediateExitHook hook);

// Ends the process by the signal that ended the run, if there was one
// (without a core dump); returns when there was none.
void endBySignalIfAny();

void resetTerminationSignalsForTests();

}  // namespace kesto::host
