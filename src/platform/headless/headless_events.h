// The event queue of the headless backend and its clock. Time is counted in
// ticks, one per timer period. On the virtual clock a period passes whenever
// the program waits for an event with nothing queued, or looks for a timer
// event that is not there yet, so a run is as fast as the processor allows
// and the same inputs give the same run. On the real clock the periods are
// real time. Events are delivered the way the window system orders its
// messages: posted and input events first, then quit, then paint, then the
// timer; at most one timer event waits at a time.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

#include "platform/events.h"

namespace kesto::platform::headless {

inline constexpr WindowHandle kMainWindowHandle{1};
inline constexpr int32_t kDefaultTimerPeriodMs = 60;

class HeadlessEvents final : public EventQueue {
public:
    bool next(Event& out, bool wait) override;
    bool timerPending() override;
    // On the virtual clock with nothing queued and the hooks quiet for the
    // coming period, looking for the timer passes a period and takes its
    // event: the period only counts the tick.
    bool takeQuietTimer() override {
        if (realClock_ || !timerRunning_ || timerQueued_ || quitQueued_ || paintQueued_ || !queue_.empty()) return false;
        if (tick_ + 1 >= hooksFrom_) return false;
        ++tick_;
        return true;
    }
    bool nothingWaiting() override { return !realClock_ && queue_.empty() && !quitQueued_ && !paintQueued_ && !timerQueued_; }
    void postQuit() override { quitQueued_ = true; }
    void startTimer(int32_t periodMs) override;
    void stopTimer() override { timerRunning_ = false; timerQueued_ = false; }
    // On the virtual clock the program's time is its ticks.
    int64_t elapsed100ns() const override { return realClock_ ? -1 : tick_ * int64_t(periodMs_) * 10000; }

    // What the backend does as ticks pass: before a tick ends (screenshots of
    // that tick) and when a new tick begins (scripted events, the run limit).
    // `ahead` tells whether anything is still to come when the timer is off.
    struct Hooks {
        std::function<void(int64_t)> tickEnding;
        std::function<void(int64_t)> tickBegun;
        std::function<bool(int64_t)> ahead;
    };
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // The owner of the hooks tells when they next have work: a period that
    // passes wholly before that tick does not call them. 0 (the default,
    // and after a reset): every period calls them.
    void setHooksQuietBefore(int64_t tick) { hooksFrom_ = tick; }

    void post(const Event& event) {
        queue_.push_back(event);
        if (onPost_) onPost_(event);
    }
    // Sees every event posted (the recording of inputs).
    void setPostObserver(std::function<void(const Event&)> observer) { onPost_ = std::move(observer); }
    void postPaint() { paintQueued_ = true; }
    bool quitQueued() const { return quitQueued_; }
    int64_t tick() const { return tick_; }
    int32_t periodMs() const { return periodMs_; }
    bool timerRunning() const { return timerRunning_; }
    // On the real clock: when the next timer period ends.
    std::chrono::steady_clock::time_point deadline() const { return deadline_; }

    // One timer period passes.
    void advance();

    // Back to tick 0, empty, timer stopped, on the given clock.
    void reset(bool realClock);

private:
    bool take(Event& out) {
        if (realClock_ && timerRunning_ && !timerQueued_ && dueOnRealClock()) advance();
        if (queue_.empty() && !quitQueued_ && !paintQueued_ && !timerQueued_) return false;  // out stays as it was
        return takeWaiting(out);
    }
    bool takeWaiting(Event& out);  // something is waiting
    [[gnu::noinline]] bool waitForNext(Event& out);
    bool dueOnRealClock() const;

    std::deque<Event> queue_;
    bool quitQueued_ = false;
    bool paintQueued_ = false;
    bool timerQueued_ = false;
    bool timerRunning_ = false;
    bool realClock_ = false;
    int32_t periodMs_ = kDefaultTimerPeriodMs;
    int64_t tick_ = 0;
    int64_t hooksFrom_ = 0;
    std::chrono::steady_clock::time_point deadline_{};
    Hooks hooks_;
    std::function<void(const Event&)> onPost_;
};

}  // namespace kesto::platform::headless
