// The Windows message loop as the core's event queue.
#include "platform/win32/win32_events.h"

namespace kesto::platform::win32 {
namespace {

constexpr int kMostDispatchesAtOnce = 256;
constexpr UINT_PTR kTimerId = 543;  // a thread timer gets its id from the system; this one is asked for

bool keyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

}  // namespace

void Win32Events::pump() {
    if (keyHeld_) return;
    MSG msg;
    for (int i = 0; i < kMostDispatchesAtOnce && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            quitQueued_ = true;
            continue;
        }
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer_) {
            timerFired();
            continue;
        }
        // A key the run-time keeps (Tab) may move the focus: no message is
        // taken after it until the run-time has had it, so that the keys
        // typed next reach the new focus.
        if (keyFilter_ && keyMessage(msg.message) && keyFilter_(msg)) {
            keyHeld_ = true;
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// WM_TIMER is only made while none waits in the queue, so at most one
// Timer event waits too.
void Win32Events::timerFired() {
    if (timerQueued_) return;
    if (hooks_.tickEnding) hooks_.tickEnding(tick_);
    ++tick_;
    timerQueued_ = true;
    if (hooks_.tickBegun) hooks_.tickBegun(tick_);
}

bool Win32Events::take(Event& out) {
    out = Event{};
    if (!queue_.empty()) {
        out = queue_.front();
        queue_.pop_front();
        if (queue_.empty()) keyHeld_ = false;  // the held key was the last one posted
        return true;
    }
    if (quitQueued_) {
        quitQueued_ = false;
        out.kind = EventKind::Quit;
        return true;
    }
    if (timerQueued_) {
        timerQueued_ = false;
        out.kind = EventKind::Timer;
        return true;
    }
    return false;
}

// What waits goes before new messages are taken.
bool Win32Events::next(Event& out, bool wait) {
    for (;;) {
        if (take(out)) return true;
        pump();
        if (take(out)) return true;
        if (!wait) return false;
        WaitMessage();
    }
}

bool Win32Events::timerPending() {
    pump();
    return timerQueued_ || keyHeld_;  // a held key is to be handled as soon as a tick would be
}

void Win32Events::startTimer(int32_t periodMs) {
    stopTimer();
    timer_ = SetTimer(nullptr, kTimerId, UINT(periodMs > 0 ? periodMs : 60), nullptr);
}

void Win32Events::stopTimer() {
    if (timer_) KillTimer(nullptr, timer_);
    timer_ = 0;
    timerQueued_ = false;
}

}  // namespace kesto::platform::win32
