// The Windows event queue: the thread's message queue, pumped with
// PeekMessage and dispatched to the window procedures, which turn the
// messages the core reads into our own events; the periodic timer is a
// thread timer whose WM_TIMER becomes the one waiting Timer event.
#pragma once
#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>

#include "platform/events.h"

namespace kesto::platform::win32 {

class Win32Events final : public EventQueue {
public:
    struct Hooks {
        std::function<void(int64_t)> tickEnding;  // before the tick count grows
        std::function<void(int64_t)> tickBegun;   // after
    };

    bool next(Event& out, bool wait) override;
    bool timerPending() override;
    void postQuit() override { quitQueued_ = true; }
    void startTimer(int32_t periodMs) override;
    void stopTimer() override;

    void post(const Event& event) { queue_.push_back(event); }
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // Sees each key and character message before it is dispatched; true
    // when it took the message, which then goes no further.
    using KeyFilter = std::function<bool(MSG&)>;
    void setKeyFilter(KeyFilter filter) { keyFilter_ = std::move(filter); }
    int64_t tick() const { return tick_; }

private:
    void pump();
    void timerFired();
    bool take(Event& out);

    std::deque<Event> queue_;
    Hooks hooks_;
    KeyFilter keyFilter_;
    UINT_PTR timer_ = 0;
    bool timerQueued_ = false, quitQueued_ = false;
    bool keyHeld_ = false;  // a kept key's events wait in the queue
    int64_t tick_ = 0;
};

}  // namespace kesto::platform::win32
