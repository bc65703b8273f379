// The event queue of the desktop backend. GTK's signal handlers post our
// own events here; taking an event runs the GLib main context
// (g_main_context_iteration), blocking when the caller waits. The periodic
// timer is a deadline on the monotonic clock: when it has passed, one timer
// event is queued (at most one waits at a time, missed periods are not made
// up). Order of delivery as the window system orders its messages: posted
// and input events, then quit, then paint, then the timer.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

#include "platform/events.h"

namespace kesto::platform::desktop {

class DesktopEvents final : public EventQueue {
public:
    ~DesktopEvents() override;

    bool next(Event& out, bool wait) override;
    bool timerPending() override;
    void postQuit() override { quitQueued_ = true; }
    void startTimer(int32_t periodMs) override;
    void stopTimer() override;

    void post(const Event& event);
    // A replayed input: straight into the queue, as the user's would be.
    void postReplayed(const Event& event);
    // While on, whatever is posted is a replayed input (the window's answer
    // to a replayed window line), recorded as such.
    void setReplayingLine(bool on) { replayingLine_ = on; }
    bool replayingLine() const { return replayingLine_; }
    // The tick at which an input the user gives now reaches the program: the
    // next one on the paced clock, unless a tick is beginning.
    int64_t inputTick() const { return paced_ && !replayingLine_ && !beginning_ ? tick_ + 1 : tick_; }
    bool quitQueued() const { return quitQueued_; }
    // On the paced clock: the current tick ends and the next begins, as when
    // the program waits (a replayed dialog waiting for its answer).
    void passTick() {
        if (paced_) advancePaced();
    }
    // On the paced clock (recording and replay) a tick passes exactly when
    // one passes on the headless virtual clock, but not before its real
    // period is over; window-system input is taken only as a tick begins,
    // so that each input has the tick at which the program can first see
    // it. With replaying, the user's own input is ignored.
    void setPaced(bool paced, bool replaying);
    // Sees each input as it enters the queue, with its tick.
    void setInputObserver(std::function<void(int64_t, const Event&)> observer) { observer_ = std::move(observer); }
    int64_t elapsed100ns() const override { return paced_ ? tick_ * int64_t(periodMs_) * 10000 : -1; }
    void postPaint(WindowHandle window);

    // Ticks are counted as timer periods pass. Before a new tick begins,
    // `tickEnding` sees the tick that ends (screenshots); `tickBegun` the new one.
    struct Hooks {
        std::function<void(int64_t)> tickEnding;
        std::function<void(int64_t)> tickBegun;
        std::function<bool(int64_t)> ahead;  // replay: whether script lines are still to come
    };
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    int64_t tick() const { return tick_; }
    bool timerRunning() const { return timerRunning_; }

    // Runs what GLib has ready without blocking (bounded, so a flood of
    // events cannot keep the caller), none after a held key.
    void dispatchPending();
    // A key the run-time keeps from a control (Tab, Enter, Esc) was queued:
    // no further window-system event is dispatched until the program has
    // taken what is queued, so keys typed after it reach the control the
    // run-time gives the focus to, not the one that had it.
    void holdAfterKeptKey() {
        if (!paced_) holding_ = true;
    }

private:
    bool take(Event& out);
    void advancePaced();
    void waitForDeadline();
    void checkTimer();
    void armWakeUp();
    void cancelWakeUp();

    std::deque<Event> queue_;
    bool quitQueued_ = false;
    bool paintQueued_ = false;
    WindowHandle paintWindow_;
    bool timerQueued_ = false;
    bool timerRunning_ = false;
    int32_t periodMs_ = 60;
    int64_t tick_ = 0;
    std::chrono::steady_clock::time_point deadline_{};
    unsigned wakeSource_ = 0;
    Hooks hooks_;
    bool paced_ = false, replaying_ = false, dispatching_ = false, beginning_ = false, replayingLine_ = false;
    bool holding_ = false;
    std::deque<Event> held_;  // input that came while the program ran
    std::function<void(int64_t, const Event&)> observer_;
};

}  // namespace kesto::platform::desktop
