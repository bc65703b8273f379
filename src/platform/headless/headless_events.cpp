// The headless event queue and its virtual or real clock.
#include "platform/headless/headless_events.h"

#include <thread>

namespace kesto::platform::headless {

bool HeadlessEvents::takeWaiting(Event& out) {
    out = Event{};
    if (!queue_.empty()) {
        out = queue_.front();
        queue_.pop_front();
        return true;
    }
    if (quitQueued_) {
        quitQueued_ = false;
        out.kind = EventKind::Quit;
        return true;
    }
    if (paintQueued_) {
        paintQueued_ = false;
        out.kind = EventKind::Paint;
        out.window = kMainWindowHandle;
        return true;
    }
    if (timerQueued_) {
        timerQueued_ = false;
        out.kind = EventKind::Timer;
        out.window = kMainWindowHandle;
        return true;
    }
    return false;
}

// Every pump asks at least once more than there are events: the look that
// finds nothing stays short, the wait is out of line.
bool HeadlessEvents::next(Event& out, bool wait) {
    if (take(out)) return true;
    return wait && waitForNext(out);
}

bool HeadlessEvents::waitForNext(Event& out) {
    for (;;) {
        // Nothing can arrive any more: a headless wait must not hang.
        if (!timerRunning_ && !(hooks_.ahead && hooks_.ahead(tick_))) return false;
        advance();
        if (take(out)) return true;
    }
}

bool HeadlessEvents::timerPending() {
    if (timerQueued_) return true;
    if (!timerRunning_) return false;
    if (realClock_ && !dueOnRealClock()) return false;
    advance();  // on the virtual clock a period has always passed by the time anyone looks
    // Read again, since a hook run by advance() could have stopped the timer.
    return timerQueued_;
}

bool HeadlessEvents::dueOnRealClock() const { return std::chrono::steady_clock::now() >= deadline_; }

void HeadlessEvents::startTimer(int32_t periodMs) {
    periodMs_ = periodMs > 0 ? periodMs : kDefaultTimerPeriodMs;
    timerRunning_ = true;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(periodMs_);
}

void HeadlessEvents::advance() {
    // The tick that ends is tick_, the one that begins tick_ + 1.
    const bool hooksDue = tick_ + 1 >= hooksFrom_;
    if (hooksDue && hooks_.tickEnding) hooks_.tickEnding(tick_);
    if (realClock_) {
        std::this_thread::sleep_until(deadline_);
        const auto now = std::chrono::steady_clock::now();
        deadline_ += std::chrono::milliseconds(periodMs_);
        if (deadline_ <= now) deadline_ = now + std::chrono::milliseconds(periodMs_);  // missed periods are not made up
    }
    ++tick_;
    if (timerRunning_) timerQueued_ = true;
    if (hooksDue && hooks_.tickBegun) hooks_.tickBegun(tick_);
}

void HeadlessEvents::reset(bool realClock) {
    queue_.clear();
    quitQueued_ = paintQueued_ = timerQueued_ = timerRunning_ = false;
    realClock_ = realClock;
    periodMs_ = kDefaultTimerPeriodMs;
    tick_ = 0;
    hooksFrom_ = 0;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(periodMs_);
}

}  // namespace kesto::platform::headless
