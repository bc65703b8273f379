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

bool isUserInput(const Event& e) {
    switch (e.kind) {
        case EventKind::KeyDown: case EventKind::KeyUp: case EventKind::Char: case EventKind::MouseMove:
        case EventKind::ButtonDown: case EventKind::ButtonUp: case EventKind::DoubleClick: case EventKind::Close:
            return true;
        default: return false;
    }
}

}  // namespace

DesktopEvents::~DesktopEvents() { cancelWakeUp(); }

void DesktopEvents::setPaced(bool paced, bool replaying) {
    paced_ = paced;
    replaying_ = replaying;
}

void DesktopEvents::post(const Event& event) {
    if (replayingLine_) {
        postReplayed(event);
        return;
    }
    if (!paced_) {
        queue_.push_back(event);
        return;
    }
    if (beginning_) {
        queue_.push_back(event);  // the backend's own, as a tick begins (the run limit)
        return;
    }
    const bool input = isUserInput(event);
    if (input && replaying_) return;
    if (dispatching_) {
        // The window system's news between two ticks belongs to the next one.
        queue_.push_back(event);
        if (observer_) observer_(tick_ + 1, event);
    } else if (input) {
        held_.push_back(event);
    } else {
        queue_.push_back(event);  // the answer to the program's own call
    }
}

void DesktopEvents::postReplayed(const Event& event) {
    queue_.push_back(event);
    if (observer_) observer_(tick_, event);
}

void DesktopEvents::waitForDeadline() {
    dispatching_ = true;
    dispatchPending();
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        const unsigned source = g_timeout_add(guint(std::min<int64_t>(left.count(), periodMs_)), &wakeUp, &wakeSource_);
        wakeSource_ = source;
        g_main_context_iteration(nullptr, TRUE);
        cancelWakeUp();
        dispatchPending();
    }
    dispatching_ = false;
}

void DesktopEvents::advancePaced() {
    if (hooks_.tickEnding) hooks_.tickEnding(tick_);
    for (const Event& e : held_) {
        queue_.push_back(e);
        if (observer_) observer_(tick_ + 1, e);
    }
    held_.clear();
    waitForDeadline();
    const auto now = std::chrono::steady_clock::now();
    deadline_ += std::chrono::milliseconds(periodMs_);
    if (deadline_ <= now) deadline_ = now + std::chrono::milliseconds(periodMs_);  // a slow tick is not made up
    ++tick_;
    if (timerRunning_) timerQueued_ = true;
    beginning_ = true;
    if (hooks_.tickBegun) hooks_.tickBegun(tick_);
    beginning_ = false;
}

void DesktopEvents::dispatchPending() {
    for (int i = 0; i < kMostDispatchesAtOnce && !holding_ && g_main_context_pending(nullptr); ++i)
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
    if (!paced_) checkTimer();
    if (timerQueued_) {
        timerQueued_ = false;
        out.kind = EventKind::Timer;
        return true;
    }
    return false;
}

bool DesktopEvents::next(Event& out, bool wait) {
    if (paced_) {
        for (;;) {
            if (take(out)) return true;
            if (!wait) return false;
            // A replay that has played its last line cannot wait for more, as on the headless backend.
            if (replaying_ && !timerRunning_ && !(hooks_.ahead && hooks_.ahead(tick_))) return false;
            advancePaced();
        }
    }
    // Events already waiting go first: the program may move the focus
    // before the keys typed after them are dispatched to a control.
    if (!queue_.empty() && take(out)) return true;
    holding_ = false;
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
    if (paced_) {
        if (timerQueued_) return true;
        if (!timerRunning_) return false;
        advancePaced();
        return timerQueued_;
    }
    checkTimer();
    return timerQueued_;
}

}  // namespace kesto::platform::desktop
