// Control-flow state shared by the handlers: the flags word through which a
// break, a return or the end of the program unwinds blocks and loops, the
// recursion budget, and the loop-check counter that the timer tick resets.
#pragma once
#include <cstdint>

namespace kesto::engine {

enum Flag : int32_t { flagQuit = 1, flagReturn = 2, flagBreak = 4 };

extern int32_t flags;
extern int32_t recursionBudget;  // 200 when no call is active
extern int32_t loopCheck;        // set to 50 by every timer message

constexpr int32_t initialRecursionBudget = 200;
constexpr int32_t loopCheckPeriod = 50;

// What loops and waits need from the message pump, the tick and the redraw.
// The display and the platform install their own; the defaults run the
// program on a virtual clock with nothing to show.
struct PumpHooks {
    bool (*pumpOnTimer)();           // when a timer message waits, handle pending messages; true when it did
    void (*pumpNoWait)();            // handle pending messages
    void (*waitTicks)(int32_t n);    // pump with waiting until n ticks passed and not paused; returns early on a flag
    void (*redrawNow)();
    bool (*paused)();
    int32_t (*redrawCountdown)();
    void (*setRedrawCountdown)(int32_t);
    // The countdown itself, read after every loop round without a call;
    // null: through redrawCountdown.
    const int32_t* countdown = nullptr;
    int32_t currentCountdown() const { return countdown ? *countdown : redrawCountdown(); }
};
extern PumpHooks pump;

// Loop housekeeping after every completed iteration of a while or repeat.
// Inline, as it runs after every round; messages and redraws are rare.
struct LoopRun {
    int32_t notedCountdown = pump.currentCountdown();
    bool seen = false;
    void housekeeping() {
        if (--loopCheck <= 0) lookForMessages();
        if (pump.currentCountdown() != notedCountdown) tickPassed();
    }

private:
    static void lookForMessages();
    void tickPassed();
};

void resetFlow();

}  // namespace kesto::engine
