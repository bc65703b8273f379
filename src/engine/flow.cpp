// Statement blocks, if, while, repeat, break, return and wait.
#include "engine/flow.h"

#include "engine/items.h"
#include "engine/blocks.h"
#include "engine/operands.h"
#include "platform/headless/virtual_clock.h"

namespace kesto::engine {

int32_t flags = 0;
int32_t recursionBudget = initialRecursionBudget;
int32_t loopCheck = loopCheckPeriod;

namespace {
// Without a display the program runs on the headless virtual clock: a loop
// that looks finds a timer message waiting, so it gets a tick every
// loopCheckPeriod rounds, and every wait passes its ticks at once. The quit
// message, when one is scheduled, is taken like any other message.
constexpr int32_t redrawPeriod = 4;
int32_t virtualCountdown = redrawPeriod;

void virtualTick() {
    loopCheck = loopCheckPeriod;
    if (--virtualCountdown <= 0) virtualCountdown = redrawPeriod;  // a redraw with nothing to show
}
void virtualRedraw() { virtualCountdown = redrawPeriod; }
void virtualPump() {
    if (platform::headless::takeTimerMessage()) virtualTick();
    if (platform::headless::takeQuitMessage()) flags |= flagQuit;
}
bool pumpAlways() {  // a timer message is always waiting
    virtualPump();
    return true;
}
void passTicks(int32_t n) {
    for (int32_t i = 0; i < n && flags == 0; ++i) virtualPump();
}
bool notPaused() { return false; }
int32_t getCountdown() { return virtualCountdown; }
void setCountdown(int32_t v) { virtualCountdown = v; }
}  // namespace

PumpHooks pump = {pumpAlways, virtualPump, passTicks, virtualRedraw, notPaused, getCountdown, setCountdown,
                  &virtualCountdown};

void resetFlow() {
    flags = 0;
    recursionBudget = initialRecursionBudget;
    loopCheck = loopCheckPeriod;
}

void LoopRun::lookForMessages() {
    loopCheck = loopCheckPeriod;
    if (pump.pumpOnTimer())
        while (pump.paused() && flags == 0) pump.waitTicks(1);
}

// The first tick during a loop changes nothing; later ones redraw at once.
void LoopRun::tickPassed() {
    if (seen) {
        pump.setRedrawCountdown(0);
        pump.redrawNow();
    }
    notedCountdown = pump.currentCountdown();
    seen = true;
}

// Every statement's first item jumps to the end of its block.
inline void skipTo(const Item* p) { ip = const_cast<Item*>(p) + p->jump; }

void hBlock() {
    int32_t remaining = self().a;  // statements - 1
    if (remaining < 0) return;     // a call's frame block with nothing to push or pop
    Item* p = ip;
    for (;;) {
        if (flags) return skipTo(p);
        ip = p;
        runCommand();
        if (remaining-- == 0) return;
        p = ip;
    }
}

void hBlockOne() {
    if (flags) return skipTo(ip);
    runCommand();
}

void hNoOp() {}

// then-header's jump leads to the else header; the else header's jump past it.
void hIf() {
    if (runLogic()) {
        runBlock(ip);
        skipTo(ip);
    } else {
        skipTo(ip);
        runBlock(ip);
    }
}

void hWhile() {
    Item* condition = ip;
    if (!runLogic()) return skipTo(ip);
    LoopRun loop;
    Item* body = ip;
    for (;;) {
        runBlock(body);
        if (flags) {
            flags &= ~flagBreak;
            return;
        }
        loop.housekeeping();
        ip = condition;
        if (!runLogic()) return skipTo(ip);
    }
}

void hRepeat() {
    int64_t n = readInteger();
    if (n < 0) n = -n;
    Item* body = ip;
    LoopRun loop;
    for (; n > 0; --n) {
        runBlock(body);
        if (flags) {
            flags &= ~flagBreak;
            return;
        }
        loop.housekeeping();
    }
    skipTo(body);
}

void hBreak() { flags |= flagBreak; }
void hReturn() { flags |= flagReturn; }

void hWaitSeconds() {
    const int32_t ticks = readTicks();
    if (ticks > 0) return pump.waitTicks(ticks);
    pump.pumpNoWait();
    pump.redrawNow();
    while (pump.paused() && flags == 0) pump.waitTicks(1);
}

void hWaitTick() { pump.waitTicks(1); }

}  // namespace kesto::engine
