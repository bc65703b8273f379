// Virtual time of a headless run: ticks pass only when the program pumps.
#include "platform/headless/virtual_clock.h"

#include <cerrno>
#include <cstdlib>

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

void quitAfterTicksFromEnvironment() {
    const char* text = std::getenv("KESTO_QUIT_AFTER_TICKS");
    if (!text || *text < '0' || *text > '9') return;
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(text, &end, 10);
    if (errno == 0 && *end == '\0') setQuitAfterTicks(n);
}

void resetVirtualClock() {
    ticks = 0;
    setQuitAfterTicks(kNeverQuit);
}

}  // namespace kesto::platform::headless
