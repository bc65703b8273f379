// The headless queue on its virtual clock: when time passes, and the order
// in which queued events come out.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/headless/headless_events.h"

namespace kesto::platform::headless {
namespace {

struct VirtualClock : ::testing::Test {
    HeadlessEvents q;
    void SetUp() override { q.reset(false); }

    EventKind take(bool wait) {
        Event e;
        return q.next(e, wait) ? e.kind : EventKind::None;
    }
};

TEST_F(VirtualClock, EveryBlockingWaitIsOneTimerPeriod) {
    q.startTimer(60);
    for (int64_t t = 1; t <= 5; ++t) {
        EXPECT_EQ(take(true), EventKind::Timer);
        EXPECT_EQ(q.tick(), t);
    }
    EXPECT_EQ(take(false), EventKind::None);  // nothing waits until time passes again
    EXPECT_EQ(q.tick(), 5);
}

// A loop that looks for a timer event finds one each time it looks, but
// looking twice before taking it is still one period.
TEST_F(VirtualClock, LookingForTheTimerLetsOnePeriodPass) {
    q.startTimer(60);
    EXPECT_TRUE(q.timerPending());
    EXPECT_TRUE(q.timerPending());
    EXPECT_EQ(q.tick(), 1);
    EXPECT_EQ(take(false), EventKind::Timer);
    EXPECT_EQ(take(false), EventKind::None);
    EXPECT_EQ(q.tick(), 1);
    EXPECT_TRUE(q.timerPending());
    EXPECT_EQ(q.tick(), 2);
}

TEST_F(VirtualClock, WithoutTimerNothingIsPendingAndAWaitDoesNotHang) {
    EXPECT_FALSE(q.timerPending());
    EXPECT_EQ(take(true), EventKind::None);
    EXPECT_EQ(q.tick(), 0);
    q.startTimer(60);
    q.stopTimer();
    EXPECT_FALSE(q.timerPending());
}

// Without a timer a wait still lets time pass while something is still to
// come, and returns what comes.
TEST_F(VirtualClock, WithoutTimerAWaitRunsToTheNextScriptedEvent) {
    q.setHooks({nullptr,
                [this](int64_t t) {
                    if (t == 3) q.postQuit();
                },
                [](int64_t t) { return t < 3; }});
    EXPECT_EQ(take(true), EventKind::Quit);
    EXPECT_EQ(q.tick(), 3);
}

TEST_F(VirtualClock, PostedEventsComeBeforeQuitBeforePaintBeforeTimer) {
    q.startTimer(60);
    ASSERT_TRUE(q.timerPending());
    q.postPaint();
    q.postQuit();
    Event key;
    key.kind = EventKind::KeyDown;
    q.post(key);
    Event close;
    close.kind = EventKind::Close;
    q.post(close);
    q.postPaint();  // paints are merged
    const EventKind expected[] = {EventKind::KeyDown, EventKind::Close, EventKind::Quit, EventKind::Paint,
                                  EventKind::Timer};
    for (EventKind k : expected) EXPECT_EQ(take(false), k);
    EXPECT_EQ(take(false), EventKind::None);
}

TEST_F(VirtualClock, TicksEndAndBeginInOrder) {
    std::vector<std::string> log;
    q.setHooks({[&](int64_t t) { log.push_back("end " + std::to_string(t)); },
                [&](int64_t t) { log.push_back("begin " + std::to_string(t)); }, nullptr});
    q.startTimer(60);
    take(true);
    take(true);
    EXPECT_EQ(log, (std::vector<std::string>{"end 0", "begin 1", "end 1", "begin 2"}));
}

// On the real clock a wait sleeps until the period is over; looking for the
// timer does not make time pass.
// A loop's look: whether a timer event waits, then every event there is.
std::vector<EventKind> usualLook(HeadlessEvents& q) {
    std::vector<EventKind> kinds;
    if (!q.timerPending()) return kinds;
    for (Event e; q.next(e, false);) kinds.push_back(e.kind);
    return kinds;
}
// The same look with the quiet timer first; `quiet` tells whether it took it.
std::vector<EventKind> quietLook(HeadlessEvents& q, bool& quiet) {
    quiet = q.takeQuietTimer();
    if (!quiet) return usualLook(q);
    std::vector<EventKind> kinds{EventKind::Timer};
    for (Event e; q.next(e, false);) kinds.push_back(e.kind);
    return kinds;
}

// The quiet look takes the timer only when the usual look would find it
// alone with no hook to call, and whichever way it goes, the events, the
// tick and the hooks called are the usual look's.
TEST(QuietTimer, TheQuietLookIsTheUsualLook) {
    struct Case {
        const char* what;
        std::function<void(HeadlessEvents&)> setUp;
        bool quiet;
    };
    const Case cases[] = {
        {"idle, hooks quiet", [](HeadlessEvents&) {}, true},
        {"hooks due every period", [](HeadlessEvents& q) { q.setHooksQuietBefore(0); }, false},
        {"hooks due at the coming tick", [](HeadlessEvents& q) { q.setHooksQuietBefore(q.tick() + 1); }, false},
        {"hooks due the tick after", [](HeadlessEvents& q) { q.setHooksQuietBefore(q.tick() + 2); }, true},
        {"an event posted",
         [](HeadlessEvents& q) {
             Event e;
             e.kind = EventKind::KeyDown;
             q.post(e);
         },
         false},
        {"quit queued", [](HeadlessEvents& q) { q.postQuit(); }, false},
        {"paint queued", [](HeadlessEvents& q) { q.postPaint(); }, false},
        {"timer already queued", [](HeadlessEvents& q) { q.timerPending(); }, false},
        {"timer stopped", [](HeadlessEvents& q) { q.stopTimer(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessEvents a, b;
        int hooksA = 0, hooksB = 0;
        for (auto [q, hooks] : {std::pair{&a, &hooksA}, std::pair{&b, &hooksB}}) {
            q->reset(false);
            q->setHooks({[hooks](int64_t) { ++*hooks; }, [hooks](int64_t) { ++*hooks; }, {}});
            q->startTimer(60);
            q->advance();  // some ticks into the run, their timer events taken
            q->advance();
            for (Event e; q->next(e, false);) {
            }
            q->setHooksQuietBefore(1000);
            c.setUp(*q);
        }
        bool quiet = false;
        EXPECT_EQ(quietLook(a, quiet), usualLook(b));
        EXPECT_EQ(quiet, c.quiet);
        EXPECT_EQ(a.tick(), b.tick());
        EXPECT_EQ(hooksA, hooksB);
        EXPECT_EQ(a.nothingWaiting(), b.nothingWaiting());
    }
}

TEST(RealClock, TimerEventsComeWhenTheirPeriodHasPassed) {
    HeadlessEvents q;
    q.reset(true);
    q.startTimer(2);
    Event e;
    ASSERT_TRUE(q.next(e, true));
    EXPECT_EQ(e.kind, EventKind::Timer);
    EXPECT_EQ(q.tick(), 1);
    const auto start = std::chrono::steady_clock::now();
    while (!q.timerPending()) ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(q.tick(), 2);
    EXPECT_TRUE(q.next(e, false));
    EXPECT_EQ(e.kind, EventKind::Timer);
}

}  // namespace
}  // namespace kesto::platform::headless
