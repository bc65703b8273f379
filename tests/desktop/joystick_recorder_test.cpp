// Desktop joystick readings recorded as the event script's joystick lines:
// SDL virtual joysticks read through the desktop's joysticks, written as
// lines and played by the headless joysticks, give the run-time the same
// axes and buttons; a line comes only when the reading changes.
#include "platform/desktop/joystick_recorder.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <sstream>

#include "graphics/input_joysticks.h"
#include "platform/desktop/desktop_input.h"

namespace kesto::platform::desktop {
namespace {

// What the run-time makes of a reading: the three axes and the buttons.
struct Seen {
    double x, y, z;
    uint32_t buttons;
    // Doubles are compared exactly, so a replayed reading must give the very same axis values;
    // there is no tolerance here.
    friend bool operator==(const Seen&, const Seen&) = default;
};

// The assignment passed as the last argument resets raw and yields it as an lvalue, so y and z
// start from the same 1e300 as x, whatever an earlier call left there. Only y passes true for the
// fifth argument.
Seen seen(const JoystickReading& r) {
    double raw = 1e300;
    return {gfx::joystickAxis(r.x, r.xMin, r.xMax, false, 0, raw), gfx::joystickAxis(r.y, r.yMin, r.yMax, true, 0, raw = 1e300),
            gfx::joystickAxis(r.z, r.zMin, r.zMax, false, 0, raw = 1e300), r.buttons};
}

// The line played by the headless joysticks: what joystick n then reports.
bool played(const std::string& line, int32_t n, JoystickReading& out) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    // The expectation records a failure but does not return, so the next line must test for
    // emptiness again before it looks at words[0].
    EXPECT_FALSE(words.empty());
    if (words.empty() || words[0] != "joystick") return false;
    words.erase(words.begin());
    headless::JoystickScript script;
    std::string error;
    EXPECT_TRUE(headless::parseJoystickWords(words, script, error)) << line << ": " << error;
    // Fresh joysticks for each line: nothing carries over from an earlier one, so the line alone
    // must hold the whole reading.
    headless::HeadlessJoysticks joysticks;
    joysticks.apply(script);
    return joysticks.read(n, out);
}

// A test calls plugIn first, because set needs device_ and readAndRecord needs index_. The
// recorder lives as long as the fixture, so it remembers readings within one test but not across
// tests.
class JoystickRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    }
    // Undoes plugIn in reverse, handle before device, and leaves the subsystem until last. The
    // guards skip whatever was never opened or what a test has already released.
    void TearDown() override {
        if (device_) SDL_JoystickClose(device_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        joysticks_.close();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    void plugIn(int axes) {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, 4, 0);
        ASSERT_GE(index_, 0) << SDL_GetError();
        ASSERT_LT(index_, 4);
        device_ = SDL_JoystickOpen(index_);
        ASSERT_NE(device_, nullptr) << SDL_GetError();
    }
    void set(std::initializer_list<int16_t> axes, std::initializer_list<int> pressed) {
        int a = 0;
        for (const int16_t v : axes) SDL_JoystickSetVirtualAxis(device_, a++, v);
        // Releases the four buttons first, so the pressed list is the complete button state and
        // not an addition to the previous one.
        for (int b = 0; b < 4; ++b) SDL_JoystickSetVirtualButton(device_, b, 0);
        for (const int b : pressed) SDL_JoystickSetVirtualButton(device_, b, 1);
    }
    // Reads the joystick as the desktop does and records the reading.
    std::string readAndRecord(JoystickReading& r) {
        const bool ok = joysticks_.read(index_, r);
        // A failed read is passed on too; that is how the recorder learns that a joystick has
        // gone.
        return recorder_.line(index_, ok, r);
    }

    DesktopJoysticks joysticks_;
    JoystickRecorder recorder_;
    int index_ = -1;
    SDL_Joystick* device_ = nullptr;
};

TEST_F(JoystickRecorderTest, ReadingsReplayAsTheyWereReadAndOnlyChangesMakeLines) {
    plugIn(3);
    struct Case {
        std::initializer_list<int16_t> axes;
        std::initializer_list<int> buttons;
    };
    // Both ends of the 16-bit range, the centre and a value one off it. Neighbouring cases differ,
    // so each must produce a line.
    const Case cases[] = {{{-32768, 32767, 1234}, {0, 2}}, {{32767, -32768, 0}, {3}}, {{-1, 0, -20000}, {}}};
    for (const Case& c : cases) {
        set(c.axes, c.buttons);
        JoystickReading desktop, headless;
        const std::string line = readAndRecord(desktop);
        ASSERT_FALSE(line.empty());
        ASSERT_TRUE(played(line, index_, headless)) << line;
        EXPECT_EQ(seen(headless), seen(desktop)) << line;
        EXPECT_EQ(readAndRecord(desktop), "") << "the same reading again";
    }
}

TEST_F(JoystickRecorderTest, MissingAxesReadCentredAndAnUnpluggedJoystickIsAbsent) {
    JoystickReading r;
    EXPECT_EQ(recorder_.line(2, false, r), "") << "a joystick is missing until read";
    plugIn(2);
    set({12000, -5000}, {1});
    JoystickReading desktop, headless;
    const std::string line = readAndRecord(desktop);
    ASSERT_TRUE(played(line, index_, headless)) << line;
    EXPECT_EQ(seen(desktop).z, 0.0);
    EXPECT_EQ(seen(headless), seen(desktop)) << line;
    SDL_JoystickClose(device_);
    // Cleared so that TearDown does not close the handle a second time.
    device_ = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(index_), 0);
    const int n = index_;
    EXPECT_EQ(readAndRecord(desktop), "joystick " + std::to_string(n) + " absent");
    EXPECT_EQ(readAndRecord(desktop), "");
    // Reset only now, since readAndRecord above still needs the number; TearDown then skips the
    // detach.
    index_ = -1;
}

TEST(JoystickCommonRange, ANarrowerRangeIsGivenInTheWidestAsNearAsItGoes) {
    JoystickReading r;
    // x and y span 200 positions and z spans 1000, so z's range is the common one. There x = -100
    // becomes 0, and y = 37, which is 137/200 of the way along, corresponds to 685.
    r.xMin = r.yMin = -100, r.xMax = r.yMax = 100;
    r.zMin = 0, r.zMax = 1000;
    r.x = -100, r.y = 37, r.z = 500;
    const JoystickReading c = commonRange(r);
    EXPECT_EQ(c.xMin, 0);
    EXPECT_EQ(c.xMax, 1000);
    EXPECT_EQ(c.zMin, 0);
    EXPECT_EQ(c.z, 500) << "the widest range keeps its positions";
    const Seen a = seen(c), b = seen(r);
    EXPECT_EQ(a.x, b.x) << "an end stays the end";
    EXPECT_EQ(a.z, b.z);
    EXPECT_NEAR(a.y, b.y, 0.0011) << "within a step of the reading";
}

}  // namespace
}  // namespace kesto::platform::desktop
