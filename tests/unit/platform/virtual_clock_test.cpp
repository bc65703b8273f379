// The headless clock: ticks pass per timer message taken, and a scheduled
// quit message stops the ticks at the scheduled one.
#include "platform/headless/virtual_clock.h"

#include <gtest/gtest.h>

namespace kesto::platform::headless {
namespace {

class VirtualClockTest : public ::testing::Test {
protected:
    void SetUp() override { resetVirtualClock(); }
    void TearDown() override { resetVirtualClock(); }
    // Takes timer messages until the quit message waits (at most `limit`).
    static int64_t ticksUntilQuit(int64_t limit) {
        for (int64_t i = 0; i < limit; ++i)
            if (!takeTimerMessage()) break;
        return takeQuitMessage() ? virtualTicks() : -1;
    }
};

TEST_F(VirtualClockTest, QuitArrivesAfterTheScheduledTicksAndOnlyOnce) {
    setQuitAfterTicks(3);
    EXPECT_EQ(ticksUntilQuit(100), 3);
    EXPECT_FALSE(takeQuitMessage());
    EXPECT_TRUE(takeTimerMessage());  // time goes on for whatever still pumps
}

TEST_F(VirtualClockTest, QuitAfterZeroTicksWaitsBeforeTheFirstTimer) {
    setQuitAfterTicks(0);
    EXPECT_FALSE(takeTimerMessage());
    EXPECT_TRUE(takeQuitMessage());
    EXPECT_EQ(virtualTicks(), 0);
}

TEST_F(VirtualClockTest, WithoutScheduleTheTimerNeverStops) {
    EXPECT_EQ(ticksUntilQuit(1000), -1);
    EXPECT_EQ(virtualTicks(), 1000);
}

}  // namespace
}  // namespace kesto::platform::headless
