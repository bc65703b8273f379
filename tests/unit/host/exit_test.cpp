// The exit routine: exit code, hook order by phase, nested exits.
#include <cstdio>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/exit.h"

namespace {

using namespace kesto::host;

// Checks how a process ends by letting GoogleTest death tests exit in a child and judging its exit
// code and stderr. The printing hooks write one tag each, so the order of the tags is the order in
// which the hooks ran.
void hookPalette() { std::fputs("[palette]", stderr); }
void hookMemory() { std::fputs("[memory]", stderr); }
void hookForeground() { std::fputs("[foreground]", stderr); }
void hookFonts() { std::fputs("[fonts]", stderr); }
void hookFatal() { exitRuntime(kExitMainWindow); }

// The hooks are added in reverse phase order, so the expected text shows that the phase decides
// first, and the order of adding only within one phase.
TEST(ExitDeathTest, EndsWithTheCodeAfterRunningHooksByPhase) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            addExitHook(ExitPhase::AfterMemory, hookForeground);
            addExitHook(ExitPhase::Memory, hookMemory);
            addExitHook(ExitPhase::BeforeMemory, hookPalette);
            addExitHook(ExitPhase::BeforeMemory, hookFonts);
            exitRuntime(7);
        },
        ::testing::ExitedWithCode(7), "^\\[palette\\]\\[fonts\\]\\[memory\\]\\[foreground\\]$");
}

TEST(ExitDeathTest, RemovedHookDoesNotRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            addExitHook(ExitPhase::BeforeMemory, hookPalette);
            addExitHook(ExitPhase::Memory, hookMemory);
            removeExitHook(hookPalette);
            exitRuntime(0);
        },
        ::testing::ExitedWithCode(0), "^\\[memory\\]$");
}

// The hook calls exitRuntime again, whose code replaces the 3, and the empty stderr shows that the
// Memory hook no longer runs.
TEST(ExitDeathTest, FatalErrorDuringTearDownEndsWithItsCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            addExitHook(ExitPhase::BeforeMemory, hookFatal);
            addExitHook(ExitPhase::Memory, hookMemory);
            exitRuntime(3);
        },
        ::testing::ExitedWithCode(kExitMainWindow), "^$");
}

}  // namespace
