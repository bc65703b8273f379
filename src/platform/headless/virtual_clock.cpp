// Virtual time of a headless run: ticks pass only when the program pumps.
#include "platform/headless/virtual_clock.h"

namespace kesto::platform::headless {

namespace {
int64_t ticks = 0;
int64_t quitAt = kNeverQuit;
bool quitTaken = false;

bool quitDue() { return quitAt != kNeverQuit && ticks >= quitAt && !quitTaken; }
}  // namespace

int64_t virtualTicks() { return ticks; }

bool takeTimerMessage() {
    if (quitDue()) return false;
    ++ticks;
    return true;
}

bool takeQuitMessage() {
    if (!quitDue()) return false;
    quitTaken = true;
    return true;
}

void setQuitAfterTicks(int64_t n) {
    quitAt = n >= 0 ? n : kNeverQuit;
    quitTaken = false;
}

void resetVirtualClock() {
    ticks = 0;
    setQuitAfterTicks(kNeverQuit);
}

}  // namespace kesto::platform::headless
