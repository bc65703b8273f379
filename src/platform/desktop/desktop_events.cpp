// The desktop event queue: GLib's main context as the message loop, our
// own queue of events, and the periodic timer.
#include "platform/desktop/desktop_events.h"

#include <glib.h>

#include <algorithm>

namespace kesto::platform::desktop {
namespace {

constexpr int kMostDispatchesAtOnce = 256;

gboolean wakeUp(gpointer data) {
    *static_cast<unsigned*>(data) = 0;  // the source ends with this call
    return G_SOURCE_REMOVE;
}

}  // namespace

DesktopEvents::~DesktopEvents() { cancelWakeUp(); }

void DesktopEvents::dispatchPending() {
    for (int i = 0; i < kMostDispatchesAtOnce && g_main_context_pending(nullptr); ++i)
        g_main_context_iteration(nullptr, FALSE);
}

void DesktopEvents::postPaint(WindowHandle window) {
    paintQueued_ = true;
    paintWindow_ = window;
}

void DesktopEvents::startTimer(int32_t periodMs) {
    periodMs_ = periodMs > 0 ? periodMs : 60;
    timerRunning_ = true;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(periodMs_);
}

void DesktopEvents::stopTimer() {
    timerRunning_ = false;
    timerQueued_ = false;
    cancelWakeUp();
}

void DesktopEvents::checkTimer() {
    if (!timerRunning_ || timerQueued_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < deadline_) return;
    deadline_ += std::chrono::milliseconds(periodMs_);
    if (deadline_ <= now) deadline_ = now + std::chrono::milliseconds(periodMs_);
    if (hooks_.tickEnding) hooks_.tickEnding(tick_);
    ++tick_;
    timerQueued_ = true;
    if (hooks_.tickBegun) hooks_.tickBegun(tick_);
}

// A one-shot GLib source that ends a blocking iteration at the deadline.
void DesktopEvents::armWakeUp() {
    if (!timerRunning_ || wakeSource_) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    const guint ms = guint(std::clamp<int64_t>(left.count(), 0, periodMs_));
    wakeSource_ = g_timeout_add(ms, &wakeUp, &wakeSource_);
}

void DesktopEvents::cancelWakeUp() {
    if (wakeSource_) g_source_remove(wakeSource_);
    wakeSource_ = 0;
}

bool DesktopEvents::take(Event& out) {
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
        out.window = paintWindow_;
        return true;
    }
    checkTimer();
    if (timerQueued_) {
        timerQueued_ = false;
        out.kind = EventKind::Timer;
        return true;
    }
    return false;
}

bool DesktopEvents::next(Event& out, bool wait) {
    dispatchPending();
    for (;;) {
        if (take(out)) return true;
        // Nothing will come when no timer runs and nothing is queued: a wait
        // then only ends with input, which GLib blocks for.
        if (!wait) return false;
        armWakeUp();
        g_main_context_iteration(nullptr, TRUE);
        dispatchPending();
    }
}

bool DesktopEvents::timerPending() {
    checkTimer();
    return timerQueued_;
}

}  // namespace kesto::platform::desktop
