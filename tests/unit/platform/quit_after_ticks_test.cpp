// KESTO_QUIT_AFTER_TICKS sets the run limit of the headless backend: a
// whole number of ticks after which the quit message arrives. A run limit
// in KESTO_OPTIONS comes later and wins; anything but a whole number is an
// error that names the variable.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/run_options.h"

namespace kesto::platform {
namespace {

class QuitAfterTicks : public ::testing::Test {
protected:
    void TearDown() override {
        ::unsetenv("KESTO_QUIT_AFTER_TICKS");
        ::unsetenv("KESTO_OPTIONS");
    }
};

TEST_F(QuitAfterTicks, SetsTheRunLimitOrNamesTheVariable) {
    struct Case {
        const char* value;  // null: unset
        const char* options;
        bool ok;
        int64_t maxTicks;
    } cases[] = {
        {nullptr, nullptr, true, kNoTickLimit},
        {"3", nullptr, true, 3},
        {"0", nullptr, true, 0},
        {"", nullptr, true, kNoTickLimit},
        {"3", "--max-ticks 9", true, 9},
        {"-1", nullptr, false, kNoTickLimit},
        {"3x", nullptr, false, kNoTickLimit},
        {" 3", nullptr, false, kNoTickLimit},
        {"99999999999999999999", nullptr, false, kNoTickLimit},
    };
    for (const Case& c : cases) {
        const std::string label = c.value ? c.value : "(unset)";
        if (c.value) ::setenv("KESTO_QUIT_AFTER_TICKS", c.value, 1);
        else ::unsetenv("KESTO_QUIT_AFTER_TICKS");
        if (c.options) ::setenv("KESTO_OPTIONS", c.options, 1);
        else ::unsetenv("KESTO_OPTIONS");
        RunOptions options;
        std::string error;
        EXPECT_EQ(runOptionsFromEnvironment(options, error), c.ok) << label;
        if (c.ok) {
            EXPECT_EQ(options.maxTicks, c.maxTicks) << label;
        } else {
            EXPECT_NE(error.find("KESTO_QUIT_AFTER_TICKS"), std::string::npos) << label << ": " << error;
        }
    }
}

}  // namespace
}  // namespace kesto::platform
