// Joystick lines of the headless event script and the joysticks they drive.
#include <gtest/gtest.h>

#include "platform/headless/event_script.h"
#include "platform/headless/headless_joysticks.h"

namespace kesto::platform::headless {
namespace {

// The three lines cover a full reading with options, an unplugged joystick and a bare reading that
// has to rely on defaults.
TEST(HeadlessJoystickScript, GoodLines) {
    std::vector<ScriptEntry> out;
    std::string error;
    ASSERT_TRUE(parseScript("7 joystick 2 1 -2 0x10 buttons 9 range -100 100\n8 joystick 3 absent\n9 joystick 0 4 5 6",
                            "s", out, error))
        << error;
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].op, ScriptOp::Joystick);
    const JoystickScript& a = out[0].joystick;
    EXPECT_EQ(a.number, 2);
    EXPECT_TRUE(a.present);
    EXPECT_EQ(a.reading.x, 1);
    EXPECT_EQ(a.reading.y, -2);
    // Values may be negative or hexadecimal: 0x10 is 1 * 16 + 0 = 16.
    EXPECT_EQ(a.reading.z, 16);
    EXPECT_EQ(a.reading.buttons, 9u);
    // A single range pair serves all axes, so the minimum is checked on y and the maximum on z.
    EXPECT_EQ(a.reading.yMin, -100);
    EXPECT_EQ(a.reading.zMax, 100);
    EXPECT_FALSE(out[1].joystick.present);
    EXPECT_EQ(out[1].joystick.number, 3);
    EXPECT_EQ(out[2].joystick.reading.xMin, 0);  // the default range
    EXPECT_EQ(out[2].joystick.reading.xMax, 65535);
}

TEST(HeadlessJoystickScript, BadLinesNameTheirLine) {
    const char* lines[] = {
        "1 joystick",
        "1 joystick 4 1 2 3",
        "1 joystick -1 absent",
        "1 joystick 0 1 2",
        "1 joystick 0 1 2 x",
        "1 joystick 0 1 2 3 buttons",
        "1 joystick 0 1 2 3 buttons 16",
        "1 joystick 0 1 2 3 range 5",
        "1 joystick 0 1 2 3 range 5 4",
        "1 joystick 0 1 2 3 wobble",
        "1 joystick 0 1 2 99999999999",
        "1 joystick 0 absent now",
    };
    for (const char* line : lines) {
        std::vector<ScriptEntry> out;
        std::string error;
        EXPECT_FALSE(parseScript(std::string("\n") + line, "s", out, error)) << line;
        EXPECT_EQ(error.rfind("s:2: ", 0), 0u) << line << ": " << error;
    }
}

TEST(HeadlessJoysticks, PluggedInUntilUnplugged) {
    HeadlessJoysticks joysticks;
    JoystickReading r;
    EXPECT_FALSE(joysticks.read(0, r));
    JoystickScript line;
    // The present flag is left at its default here. The read below succeeds, so a fresh entry
    // counts as plugged in.
    line.number = 1;
    line.reading.x = 42;
    joysticks.apply(line);
    EXPECT_FALSE(joysticks.read(0, r));
    ASSERT_TRUE(joysticks.read(1, r));
    EXPECT_EQ(r.x, 42);
    EXPECT_FALSE(joysticks.read(4, r));
    EXPECT_FALSE(joysticks.read(-1, r));
    // The entry still carries x = 42, but with present cleared the read must fail all the same.
    line.present = false;
    joysticks.apply(line);
    EXPECT_FALSE(joysticks.read(1, r));
}

}  // namespace
}  // namespace kesto::platform::headless
