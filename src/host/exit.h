// The one way the run-time ends: tear-down hooks, flushed output, exit code.
#pragma once

namespace kesto::host {

inline constexpr int kExitResourceOrContainer = 251;  // colour resource missing, container too small or wrong magic
inline constexpr int kExitMainWindow = 252;           // main window not created
inline constexpr int kExitMemory = 253;               // memory set-up failed or memory ran out

// When a tear-down hook runs relative to the memory manager's shut-down:
// objects still holding managed memory go before it, window-system clean-up
// (the foreground window) after it.
enum class ExitPhase { BeforeMemory, Memory, AfterMemory };

using ExitHook = void (*)();
// Hooks run by phase, and within a phase in the order they were added.
void addExitHook(ExitPhase phase, ExitHook hook);
void removeExitHook(ExitHook hook);

// Runs the hooks, flushes standard output and error, ends the process with
// the code, or by the terminating signal that ended the run. A hook that calls it again (a fatal error during tear-down) ends
// the process at once with the new code.
[[noreturn]] void exitRuntime(int code);

}  // namespace kesto::host
