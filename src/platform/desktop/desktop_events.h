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

    void post(const Event& event) { queue_.push_back(event); }
    void postPaint(WindowHandle window);

    // Ticks are counted as timer periods pass. Before a new tick begins,
    // `tickEnding` sees the tick that ends (screenshots); `tickBegun` the new one.
    struct Hooks {
        std::function<void(int64_t)> tickEnding;
        std::function<void(int64_t)> tickBegun;
    };
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    int64_t tick() const { return tick_; }
    bool timerRunning() const { return timerRunning_; }

    // Runs what GLib has ready without blocking (bounded, so a flood of
    // events cannot keep the caller).
    static void dispatchPending();

private:
    bool take(Event& out);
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
};

}  // namespace kesto::platform::desktop
