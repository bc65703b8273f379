// Keyboard, mouse and joystick input: key code translation, what key and
// mouse events do to the state, the click flags, the mouse position in
// cells through the zoom, cursor regions and joystick polling.
#include <gtest/gtest.h>

#include <map>

#include <functional>
#include <string>

#include "graphics/display.h"
#include "graphics/icons.h"
#include "graphics/input.h"
#include "graphics/input_joysticks.h"
#include "graphics/input_keys.h"
#include "graphics/input_mouse.h"
#include "graphics/redraw.h"
#include "platform/headless/headless_input.h"
#include "platform/headless/headless_window.h"
#include "values/text_functions.h"

namespace kesto::gfx {
namespace {

using platform::Event;
using platform::EventKind;
using platform::JoystickReading;
using platform::LockKey;
using platform::MouseButton;
using platform::Point;

// The system side: what the user holds, the lock toggles, a client origin
// of (100, 50) on the screen, and scripted joystick answers.
class FakeDevices final : public platform::InputDevices {
public:
    // The enum value is the index, so LockKey values must stay below the four entries of
    // systemLocks.
    bool lockState(LockKey key) override { return systemLocks[size_t(key)]; }
    void setLockState(LockKey key, bool on) override { systemLocks[size_t(key)] = on; }
    // The count comes first because operator[] on a map would insert an entry for each key merely
    // asked about.
    bool keyDown(int32_t key) override { return held.count(key) && held[key]; }
    Point cursorPosition() override { return cursor; }
    // The inverse of clientToScreen: screen (107, 59) is client (7, 9). The two must keep the same
    // origin, or the position tests would disagree with each other.
    Point screenToClient(platform::WindowHandle, Point s) override { return {s.x - 100, s.y - 50}; }
    Point clientToScreen(platform::WindowHandle, Point c) override { return {c.x + 100, c.y + 50}; }
    bool readJoystick(int32_t n, JoystickReading& out) override {
        // Counted before the presence check, so a failed attempt counts too. The retry tests rely
        // on that to see when a missing joystick is asked for.
        ++joystickAsks;
        // Number 0 is the one joystick that can be present here; number 1 stays missing even with
        // joystickPresent set.
        if (n != 0 || !joystickPresent) return false;
        out = joystick;
        return true;
    }
    bool activateKeyboardLayout(const char*) override { return true; }

    std::array<bool, 4> systemLocks{};
    std::map<int32_t, bool> held;
    // In screen coordinates, unlike the position of an ordinary mouse event, which is in client
    // coordinates.
    Point cursor;
    bool joystickPresent = false;
    JoystickReading joystick;
    int32_t joystickAsks = 0;
};

// The keyboard, mouse and joystick states are globals, so the fixture resets them on both sides of
// a test and lends them its own devices in between.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetInput();
        setInputDevices(&devices);
    }
    void TearDown() override {
        resetInput();
        // The global pointer must not outlive the devices member it points to, which is destroyed
        // with the fixture.
        setInputDevices(nullptr);
    }

    static Event key(EventKind kind, int32_t code, bool extended = false, uint8_t scan = 0) {
        Event e;
        e.kind = kind;
        e.key = code;
        e.extended = extended;
        e.scanCode = scan;
        return e;
    }
    // Passes on the filter's answer: true means the event was consumed and goes no further, false
    // that it is handled as usual.
    bool down(int32_t code, bool extended = false, uint8_t scan = 0) {
        return filterInputEvent(key(EventKind::KeyDown, code, extended, scan));
    }
    bool up(int32_t code, bool extended = false, uint8_t scan = 0) {
        return filterInputEvent(key(EventKind::KeyUp, code, extended, scan));
    }
    // Returns the recorded presses from oldest to newest and leaves the ring empty, so a later
    // call in the same test sees just what was pressed since.
    static std::vector<int32_t> drainRing() {
        std::vector<int32_t> codes;
        while (!gKeyboard.ring.empty()) codes.push_back(gKeyboard.ring.pop());
        return codes;
    }
    // The button is the one the event is about, while buttons is the mask of those held at that
    // moment. A move has no button of its own but can still carry a mask.
    static Event mouse(EventKind kind, MouseButton button, Point at, uint32_t buttons) {
        Event e;
        e.kind = kind;
        e.button = button;
        e.position = at;
        e.buttons = buttons;
        return e;
    }

    FakeDevices devices;
};

// Three inputs decide the code. A navigation key without the extended flag is the keypad's and
// becomes its digit: 38 with scan code 0x48 gives 104, while the extended 38 stays an arrow. The
// two Shift keys both come without the flag, so the scan code alone tells them apart: 0x36 gives
// 161, 0x2A leaves 16.
TEST(KeyCodeTranslation, KeypadNavigationAndRightHandKeys) {
    struct Case {
        const char* name;
        int32_t key;
        bool extended;
        uint8_t scan;
        int32_t expected;
    } cases[] = {
        {"keypad 8, Num Lock off", 38, false, 0x48, 104},
        {"arrow up", 38, true, 0x48, 38},
        {"keypad 5, Num Lock off", 12, false, 0x4C, 101},
        {"keypad 9 / page up", 33, false, 0x49, 105},
        {"page up", 33, true, 0x49, 33},
        {"keypad 0 / insert", 45, false, 0x52, 96},
        {"insert", 45, true, 0x52, 45},
        {"keypad point / delete", 46, false, 0x53, 110},
        {"keypad 1 / end", 35, false, 0x4F, 97},
        {"keypad Enter", 13, true, 0x1C, 173},
        {"Enter", 13, false, 0x1C, 13},
        {"right Ctrl", 17, true, 0x1D, 163},
        {"left Ctrl", 17, false, 0x1D, 17},
        {"right Alt", 18, true, 0x38, 165},
        {"right Shift", 16, false, 0x36, 161},
        {"left Shift", 16, false, 0x2A, 16},
        {"letter A", 65, false, 0x1E, 65},
        {"keypad digit stays", 104, false, 0x48, 104},
    };
    for (const Case& c : cases) EXPECT_EQ(translateKeyCode(c.key, c.extended, c.scan), c.expected) << c.name;
}

TEST_F(InputTest, KeypadEightWithNumLockOffIsRecordedAsItsDigit) {
    down(38, false, 0x48);
    EXPECT_TRUE(keyTest(104));
    EXPECT_FALSE(keyTest(38));
    EXPECT_EQ(drainRing(), std::vector<int32_t>{104});
    // The release also arrives as key 38 and has to go through the same translation as the press;
    // otherwise 104 would stay down and keysDown would never return to 0.
    up(38, false, 0x48);
    EXPECT_FALSE(keyTest(104));
    EXPECT_EQ(gKeyboard.keysDown, 0);
}

// With both Shift keys down, a single key-up may stand for both. The filter asks the devices
// whether Shift is still held and, if not, clears 16 and 161 together.
TEST_F(InputTest, RightShiftAloneAndBothShiftsReleasedTogether) {
    down(16, false, 0x36);
    EXPECT_TRUE(keyTest(161));
    EXPECT_FALSE(keyTest(16));
    EXPECT_EQ(drainRing(), std::vector<int32_t>{161});

    down(16, false, 0x2A);
    // The two sides are separate keys, 161 and 16, so they count as two.
    EXPECT_EQ(gKeyboard.keysDown, 2);
    // Both let go at once: only one key-up arrives, and the system no longer
    // holds Shift.
    up(16, false, 0x2A);
    // Nothing is in devices.held, so the one release of the left key also had to clear the right
    // one.
    EXPECT_FALSE(keyTest(16));
    EXPECT_FALSE(keyTest(161));
    EXPECT_EQ(gKeyboard.keysDown, 0);
    EXPECT_TRUE(keyTest(0));
}

// The counterpart of the test above: with held[16] set, the release clears the side it names and
// leaves the other down.
TEST_F(InputTest, ReleasingOneShiftKeepsTheOtherWhileTheSystemStillHoldsShift) {
    down(16, false, 0x36);
    down(16, false, 0x2A);
    devices.held[16] = true;
    up(16, false, 0x36);
    EXPECT_FALSE(keyTest(161));
    EXPECT_TRUE(keyTest(16));
    EXPECT_EQ(gKeyboard.keysDown, 1);
}

// For AltGr the system sends a left Ctrl press and then the right Alt. That Ctrl has to vanish
// from both the ring and the key state, unless the user was holding Ctrl already, in which case
// one 17 stays in the ring and the key stays down.
TEST_F(InputTest, RightAltDropsTheCtrlTheSystemSendsBeforeIt) {
    struct Case {
        const char* name;
        bool userHoldsCtrl;
        std::vector<int32_t> ring;
        bool ctrlDownAfter;
    } cases[] = {
        {"AltGr alone", false, {165}, false},
        {"AltGr with left Ctrl already held", true, {17, 165}, true},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so keys left down by the first would otherwise count in the
        // second.
        resetInput();
        if (c.userHoldsCtrl) down(17, false, 0x1D);
        down(17, false, 0x1D);  // the system's own Ctrl
        down(18, true, 0x38);
        EXPECT_EQ(drainRing(), c.ring) << c.name;
        EXPECT_TRUE(keyTest(165)) << c.name;
        EXPECT_EQ(keyTest(17), c.ctrlDownAfter) << c.name;
        // Right Alt alone gives 1; with the user's own Ctrl it is 2, the extra Ctrl press not
        // being counted.
        EXPECT_EQ(gKeyboard.keysDown, c.ctrlDownAfter ? 2 : 1) << c.name;
    }
}

// Taking back the newest ring entry is meant for a Ctrl. Here the entry before the right Alt is
// 65, and it must stay.
TEST_F(InputTest, RightAltAfterAnotherKeyKeepsThatKey) {
    down(65);
    up(65);
    down(18, true, 0x38);
    EXPECT_EQ(drainRing(), (std::vector<int32_t>{65, 165}));
}

TEST_F(InputTest, TheRingKeepsTheTwentyNewestPresses) {
    // Each key is released before the next one goes down, so the presses are separate and none is
    // held. The codes run from 65 to 84.
    for (int32_t i = 0; i < 20; ++i) down(65 + i), up(65 + i);
    std::vector<int32_t> twenty;
    for (int32_t i = 0; i < 20; ++i) twenty.push_back(65 + i);
    EXPECT_EQ(drainRing(), twenty);

    // One press more than the ring holds, codes 65 to 85: the oldest makes room and 66 to 85
    // remain, which is twenty.
    for (int32_t i = 0; i < 21; ++i) down(65 + i), up(65 + i);
    const std::vector<int32_t> got = drainRing();
    ASSERT_EQ(got.size(), 20u);
    EXPECT_EQ(got.front(), 66);  // the first press is lost
    EXPECT_EQ(got.back(), 85);
    // Popping an empty ring is allowed and gives 0.
    EXPECT_EQ(gKeyboard.ring.pop(), 0);
}

// Pause is a state and not a held key: the press sets paused(), leaves the ring and the down table
// alone, and keyTest(19) answers true all the same.
TEST_F(InputTest, PauseKeyPausesAndTheNextPressOnlyEndsIt) {
    down(19, false, 0x45);
    EXPECT_TRUE(paused());
    EXPECT_TRUE(keyTest(19));
    EXPECT_FALSE(keyTest(0));  // paused counts as something pressed
    EXPECT_TRUE(gKeyboard.ring.empty());
    EXPECT_FALSE(gKeyboard.down[19]);

    // The press that ends the pause is used up by it: it reaches neither the ring nor the key
    // state. The next one, 66, is recorded normally.
    down(65);
    EXPECT_FALSE(paused());
    EXPECT_FALSE(keyTest(65));
    EXPECT_TRUE(gKeyboard.ring.empty());
    down(66);
    EXPECT_EQ(drainRing(), std::vector<int32_t>{66});
}

// Code 0 asks whether nothing is pressed, so it is false while 65 is held and true after its
// release. Codes out of range, INT32_MIN included, must answer false and not be used as an index.
TEST_F(InputTest, KeyTestCodes) {
    down(65);
    struct Case {
        int32_t code;
        bool expected;
    } cases[] = {{65, true}, {66, false}, {0, false}, {256, false}, {-1, false}, {INT32_MIN, false}};
    for (const Case& c : cases) EXPECT_EQ(keyTest(c.code), c.expected) << c.code;
    up(65);
    EXPECT_TRUE(keyTest(0));
}

// Both press and release have to be consumed for Alt (18) and F10 (121), since on Windows either
// key would otherwise activate the window's menu.
TEST_F(InputTest, AltAndF10AreConsumedOtherKeysAreNot) {
    EXPECT_TRUE(down(18, false, 0x38));
    EXPECT_TRUE(up(18, false, 0x38));
    EXPECT_TRUE(down(121));
    EXPECT_TRUE(up(121));
    EXPECT_FALSE(down(65));
    EXPECT_FALSE(up(65));
    EXPECT_FALSE(down(18, true, 0x38));  // right Alt has a code of its own
}

TEST_F(InputTest, AltEnterIsConsumedAndNotRecorded) {
    Event e = key(EventKind::KeyDown, 13, false, 0x1C);
    // The system flag marks a key pressed together with Alt; with a plain Enter it is what makes
    // the filter consume the event before recording it.
    e.system = true;
    EXPECT_TRUE(filterInputEvent(e));
    EXPECT_TRUE(gKeyboard.ring.empty());
    e.extended = true;  // Alt with the keypad Enter is an ordinary key
    EXPECT_FALSE(filterInputEvent(e));
    EXPECT_EQ(drainRing(), std::vector<int32_t>{173});
}

// Characters are kept apart from key codes: they go into the ring of the text functions, not into
// gKeyboard.ring, and the event is not consumed.
TEST_F(InputTest, CharactersGoToTheTypedRing) {
    Event e;
    e.kind = EventKind::Char;
    e.character = 'q';
    EXPECT_FALSE(filterInputEvent(e));
    EXPECT_EQ(values::typedChars().pop(), 'q');
}

// A lock has a recorded state and a pending mark. While the mark is set, neither a press of the
// key nor a focus change may overwrite what the program chose; applyPendingLockKeys hands the
// choice to the system and clears the mark.
TEST_F(InputTest, LockKeysFollowTheSystemUnlessTheProgramSetThem) {
    devices.systemLocks[size_t(LockKey::NumLock)] = true;
    down(144, true, 0x45);
    EXPECT_TRUE(gKeyboard.locks[size_t(LockKey::NumLock)].on);

    setLockByProgram(LockKey::CapsLock, true);
    // The system is made to disagree on purpose, so a reading of it at the wrong moment would show
    // as off.
    devices.systemLocks[size_t(LockKey::CapsLock)] = false;
    down(20, false, 0x3A);  // pending: the program's state stands
    EXPECT_TRUE(gKeyboard.locks[size_t(LockKey::CapsLock)].on);
    inputFocusGained();
    EXPECT_TRUE(gKeyboard.locks[size_t(LockKey::CapsLock)].on);

    applyPendingLockKeys();
    EXPECT_TRUE(devices.systemLocks[size_t(LockKey::CapsLock)]);
    EXPECT_FALSE(gKeyboard.locks[size_t(LockKey::CapsLock)].pending);
    // Now the system differs again, but nothing is pending, so the focus change takes over its
    // value.
    devices.systemLocks[size_t(LockKey::CapsLock)] = false;
    inputFocusGained();  // no longer pending: read again
    EXPECT_FALSE(gKeyboard.locks[size_t(LockKey::CapsLock)].on);
}

// Keys released while another window has the focus send no key-up here, so regaining it starts
// from nothing held. A key-up that still arrives must not push keysDown below 0.
TEST_F(InputTest, FocusGainedForgetsHeldKeys) {
    down(65);
    down(16, false, 0x2A);
    inputFocusGained();
    EXPECT_TRUE(keyTest(0));
    EXPECT_FALSE(keyTest(65));
    up(65);  // the late key-up finds nothing to clear
    EXPECT_EQ(gKeyboard.keysDown, 0);
}

// takeFlag returns the flag and clears it, so one press is reported once. The press sets the flag;
// the release changes leftDown and adds no second click.
TEST_F(InputTest, ClickReadTwiceGivesTrueThenFalse) {
    filterInputEvent(mouse(EventKind::ButtonDown, MouseButton::Left, {5, 5}, platform::kLeftButtonBit));
    EXPECT_TRUE(gMouse.leftDown);
    EXPECT_TRUE(takeFlag(gMouse.leftClick));
    EXPECT_FALSE(takeFlag(gMouse.leftClick));
    EXPECT_FALSE(takeFlag(gMouse.leftDoubleClick));
    filterInputEvent(mouse(EventKind::ButtonUp, MouseButton::Left, {5, 5}, 0));
    EXPECT_FALSE(gMouse.leftDown);
    EXPECT_FALSE(takeFlag(gMouse.leftClick));
}

// A double click sets both flags of its button, so code that reads just the single click still
// sees it. The other button's flags stay clear.
TEST_F(InputTest, DoubleClickIsAlsoAClick) {
    filterInputEvent(mouse(EventKind::DoubleClick, MouseButton::Right, {1, 2}, platform::kRightButtonBit));
    EXPECT_TRUE(gMouse.rightDown);
    EXPECT_FALSE(gMouse.leftDown);
    EXPECT_TRUE(takeFlag(gMouse.rightDoubleClick));
    EXPECT_TRUE(takeFlag(gMouse.rightClick));
    EXPECT_FALSE(takeFlag(gMouse.leftClick));
}

TEST_F(InputTest, MouseEventsSetBothPositions) {
    // A move that names no button still sets leftDown, because the held state comes from the mask.
    filterInputEvent(mouse(EventKind::MouseMove, MouseButton::None, {7, 9}, platform::kLeftButtonBit));
    // The client position plus the origin: 7 + 100 and 9 + 50.
    EXPECT_EQ(gMouse.screen, (Point{107, 59}));
    EXPECT_EQ(gMouse.client, (Point{7, 9}));
    EXPECT_TRUE(gMouse.leftDown);
    EXPECT_TRUE(gMouse.fresh);

    Event frame = mouse(EventKind::ButtonDown, MouseButton::Left, {300, 40}, 0);
    frame.nonClient = true;  // screen position on the window frame
    filterInputEvent(frame);
    EXPECT_EQ(gMouse.screen, (Point{300, 40}));
    // Here the event's position is the screen one, so the conversion goes the other way: 300 - 100
    // and 40 - 50. A negative client value is normal above the client area.
    EXPECT_EQ(gMouse.client, (Point{200, -10}));
    // The mask of this event is 0, yet leftDown stays as the move left it: an event on the frame
    // does not touch the button state.
    EXPECT_TRUE(gMouse.leftDown);
    EXPECT_FALSE(takeFlag(gMouse.leftClick));  // the frame is no click
}

// A cell is 32 pixels times the zoom, and y counts up from the bottom row. At zoom 1 with height
// 320, client (48, 303) gives x = 48 / 32 = 1.5 and y = (320 - 1 - 303) / 32 = 0.5. Positions
// outside the display are not clamped: with an offset of 16, client x 0 gives -0.5.
TEST(MouseCells, ThroughTheZoomAndWithoutIt) {
    struct Case {
        const char* name;
        MouseFrame frame;
        Point client;
        double x, y;
    } cases[] = {
        // 10 x 10 cells zoomed 2x: zoomed height 640, centred at (10, 20).
        {"zoomed bottom-left", {false, 0, 2.0, 10, 20, 640, 640, false}, {10, 20 + 640 - 1}, 0.0, 0.0},
        {"zoomed top-right", {false, 0, 2.0, 10, 20, 640, 640, false}, {10 + 640, 20}, 10.0, 639.0 / 64},
        {"zoom 1 at the origin", {false, 0, 1.0, 0, 0, 320, 320, false}, {48, 320 - 17}, 1.5, 0.5},
        {"left of the display", {false, 0, 1.0, 16, 0, 320, 320, false}, {0, 319}, -0.5, 0.0},
        {"dialog mode ignores the zoom", {true, 200, 2.0, 10, 20, 640, 640, false}, {64, 199 - 32}, 2.0, 1.0},
    };
    for (const Case& c : cases) {
        // Start values that no case expects, so an output left unwritten fails the comparison.
        double x = -1, y = -1;
        mouseCellsAt(c.client, c.frame, x, y);
        EXPECT_DOUBLE_EQ(x, c.x) << c.name;
        EXPECT_DOUBLE_EQ(y, c.y) << c.name;
    }
}

// A position from a message is used as long as it is fresh; once marked stale, the update asks the
// devices for the cursor.
TEST_F(InputTest, AStalePositionIsReadFromTheCursor) {
    const MouseFrame frame{false, 0, 1.0, 0, 0, 320, 320, false};
    filterInputEvent(mouse(EventKind::MouseMove, MouseButton::None, {32, 319}, 0));
    // Client (64, 319) in screen coordinates, two cells to the right, whereas the message said 32,
    // one cell. The x value thus tells which source was used.
    devices.cursor = {100 + 64, 50 + 319};
    updateMouseCells(frame, {}, &devices);
    EXPECT_DOUBLE_EQ(gMouse.x, 1.0);  // fresh: the message's position stands
    markMouseStale();
    updateMouseCells(frame, {}, &devices);
    EXPECT_DOUBLE_EQ(gMouse.x, 2.0);
    EXPECT_EQ(gMouse.client, (Point{64, 319}));
}

// The headless devices, counting how often the cursor is read.
class CountingDevices final : public platform::InputDevices {
public:
    // Keeps a reference, so the headless input must outlive this object.
    explicit CountingDevices(platform::headless::HeadlessInput& input) : input_(input) {}
    bool lockState(LockKey key) override { return input_.lockState(key); }
    void setLockState(LockKey key, bool on) override { input_.setLockState(key, on); }
    bool keyDown(int32_t key) override { return input_.keyDown(key); }
    Point cursorPosition() override {
        ++cursorReads;
        return input_.cursorPosition();
    }
    Point screenToClient(platform::WindowHandle w, Point s) override { return input_.screenToClient(w, s); }
    Point clientToScreen(platform::WindowHandle w, Point c) override { return input_.clientToScreen(w, c); }
    // The base class has a version of its own, so leaving this out would still compile, but the
    // changes counted by the headless input would no longer reach the mouse update.
    uint64_t pointerChanges() override { return input_.pointerChanges(); }
    bool readJoystick(int32_t n, JoystickReading& out) override { return input_.readJoystick(n, out); }
    bool activateKeyboardLayout(const char* name) override { return input_.activateKeyboardLayout(name); }
    int32_t cursorReads = 0;

private:
    platform::headless::HeadlessInput& input_;
};

// The mouse update after every pump keeps what it last read from the
// cursor while nothing it depends on moved. Whatever moves, the next
// update must give what a full reading gives.
class SettledMouseTest : public ::testing::Test {
public:
    void SetUp() override {
        resetInput();
        resetDisplay();
        displayHooks = {};  // no window table unless a case installs one
        inputWindowHooks = {};
        publishWindowState(nullptr, nullptr);
        // An assertion and not an expectation, since the rest of the setup needs the window.
        ASSERT_TRUE(window.create({640, 480}, "t", 1));
        attachWindow(&window, &events);
        setInputDevices(&devices);
        // The band above, the display and the band below fill the client area: 40 + 400 + 40 =
        // 480.
        gDisplay.entry.clientHeight = 480;
        gDisplay.zoomedWidth = 640;
        gDisplay.zoomedHeight = 400;  // in a band of 40 above and below
        gDisplay.offsetY = 40;
        const Point origin = window.clientOrigin();
        // Client position (100, 200), given in screen coordinates wherever the window happens to
        // lie.
        input.moveCursor({origin.x + 100, origin.y + 200});
    }
    // Takes every pointer to a member out of the globals before the members go. The table test
    // also calls this between cases, so it must leave a state from which SetUp can run again.
    void TearDown() override {
        displayHooks = {};
        inputWindowHooks = {};
        publishWindowState(nullptr, nullptr);
        setInputDevices(nullptr);
        attachWindow(nullptr, nullptr);
        resetInput();
        resetDisplay();
    }
    // Two updates: the first reads the cursor, the second keeps it.
    void settle() {
        updateMousePosition();
        updateMousePosition();
    }
    // What an update that reads everything again gives now.
    static std::pair<double, double> fullReading() {
        // The whole state is copied and put back, so the check leaves the settled state under test
        // as it found it.
        const MouseState kept = gMouse;
        gMouse.settled = false;
        updateMousePosition();
        const std::pair<double, double> cells{gMouse.x, gMouse.y};
        gMouse = kept;
        return cells;
    }

    // The order of these members matters: each one is built on the one before it, and destruction
    // runs in reverse.
    platform::headless::HeadlessEvents events;
    platform::headless::HeadlessWindow window{events};
    platform::headless::HeadlessInput input{window};
    CountingDevices devices{input};
};

TEST_F(SettledMouseTest, AnUnchangedMouseIsReadOnce) {
    settle();
    const int32_t reads = devices.cursorReads;
    const double x = gMouse.x, y = gMouse.y;
    for (int i = 0; i < 100; ++i) updateMousePosition();
    EXPECT_EQ(devices.cursorReads, reads);
    // The one read belongs to the first update in settle(); its second update and the hundred here
    // add none.
    EXPECT_EQ(reads, 1);
    EXPECT_DOUBLE_EQ(x, 100 / 32.0);
    EXPECT_DOUBLE_EQ(y, (400 + 40 - 200 - 1) / 32.0);
    EXPECT_EQ(gMouse.x, x);
    EXPECT_EQ(gMouse.y, y);
}

// The window table's state as the dialogs publish it.
int32_t tableCurrentWindow = 0;
bool tableDialogMode = false;
bool tableDialogHook() { return tableDialogMode; }
bool tableMainHook() { return tableCurrentWindow == 0; }
// An invented handle that differs per window, 1003 for window 3; with no program window current it
// is the empty handle.
platform::WindowHandle tableCurrentHook() {
    return tableCurrentWindow ? platform::WindowHandle{uint32_t(1000 + tableCurrentWindow)} : platform::WindowHandle{};
}
// A program window's height of 100 differs from the main window's 480, so switching windows shows
// in the mouse's y.
int32_t tableClientHeight() { return tableCurrentWindow ? 100 : gDisplay.entry.clientHeight; }
// Publishes the addresses of the two variables, so a case changes the state by a plain assignment,
// without a call that could announce it. The next mouse update has to notice by itself.
void installTable() {
    tableCurrentWindow = 0;
    tableDialogMode = false;
    displayHooks.dialogMode = &tableDialogHook;
    displayHooks.mainWindowCurrent = &tableMainHook;
    inputWindowHooks.currentWindow = &tableCurrentHook;
    inputWindowHooks.currentClientHeight = &tableClientHeight;
    publishWindowState(&tableCurrentWindow, &tableDialogMode);
}
// Answers true whatever tableDialogMode says. After the hook is swapped the published flag is
// still false, so the update must notice the new hook and not just the flag.
bool alwaysDialogMode() { return true; }

TEST_F(SettledMouseTest, EveryChangeShowsAtTheNextUpdate) {
    struct Case {
        const char* what;
        bool withTable;
        std::function<void(SettledMouseTest&)> change;
    };
    const Case cases[] = {
        {"cursor moves", false, [](SettledMouseTest& t) { t.input.moveCursor({300, 300}); }},
        {"window moves", false, [](SettledMouseTest& t) { t.window.userMove({5, 7}); }},
        {"window maximized", false,
         [](SettledMouseTest& t) { t.window.setState(platform::WindowState::Maximized, false); }},
        {"window full screen", false, [](SettledMouseTest& t) { t.window.enterFullScreen({640, 480, 8}); }},
        {"zoom", false, [](SettledMouseTest&) { gDisplay.zoom = 2; }},
        {"display offset", false, [](SettledMouseTest&) { gDisplay.offsetX = 40, gDisplay.offsetY = 20; }},
        {"zoomed height", false, [](SettledMouseTest&) { gDisplay.zoomedHeight = 200; }},
        {"a dialog-mode hook installed", false, [](SettledMouseTest&) { displayHooks.dialogMode = &alwaysDialogMode; }},
        {"other devices", false, [](SettledMouseTest& t) { t.input.moveCursor({0, 0}), setInputDevices(&t.input); }},
        {"mouse reset (the same cells, read again)", false, [](SettledMouseTest&) { resetMouse(); }},
        {"mouse message", false,
         [](SettledMouseTest&) {
             Event e;
             e.kind = EventKind::MouseMove;
             e.position = {10, 10};
             filterInputEvent(e);
         }},
        {"table: dialog mode on", true, [](SettledMouseTest&) { tableDialogMode = true; }},
        {"table: a program window current", true, [](SettledMouseTest&) { tableCurrentWindow = 3; }},
        {"table: a hook replaced", true, [](SettledMouseTest&) { displayHooks.dialogMode = &alwaysDialogMode; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The test framework has run SetUp once already, so each case first undoes the state
        // before it and then starts anew.
        TearDown();
        SetUp();
        // Has to follow SetUp, which clears the hooks.
        if (c.withTable) installTable();
        // The change must meet a settled mouse; otherwise the next update would read everything
        // anyway and the case would prove nothing.
        settle();
        const std::pair<double, double> before{gMouse.x, gMouse.y};
        c.change(*this);
        updateMousePosition();
        const std::pair<double, double> after{gMouse.x, gMouse.y};
        // The case's text decides here: a case with "the same" in its name is excused from showing
        // a difference, so renaming cases can change what is checked.
        if (std::string(c.what).find("the same") == std::string::npos) {
            EXPECT_NE(after, before);  // the change is one the mouse shows
        }
        // Equal to a full reading means that nothing kept from before the change was used.
        EXPECT_EQ(after, fullReading());
        updateMousePosition();  // settled again, or read again: the same
        EXPECT_EQ((std::pair<double, double>{gMouse.x, gMouse.y}), after);
    }
}

// A lookup gives the newest region containing the pixel. Adding a region removes older ones that
// lie wholly inside it, while those that merely overlap stay and show where the new one does not
// reach.
TEST(CursorRegions, NewerRegionsWinAndReplaceThoseInside) {
    CursorRegions regions;
    int a = 0, b = 0, c = 0;
    regions.add({0, 0, 100, 100, &a, {}});
    regions.add({10, 10, 20, 20, &b, {}});
    regions.add({50, 50, 60, 60, &c, {}});
    EXPECT_EQ(regions.at(15, 15)->cursor, &b);
    EXPECT_EQ(regions.at(20, 15)->cursor, &a);  // right edge exclusive
    EXPECT_EQ(regions.at(5, 5)->cursor, &a);
    EXPECT_EQ(regions.at(100, 5), nullptr);

    regions.add({0, 0, 40, 40, &c, {}});  // swallows b, not the overlapping a
    // Three before, one added and b removed: still three.
    ASSERT_EQ(regions.all().size(), 3u);
    EXPECT_EQ(regions.at(15, 15)->cursor, &c);
    EXPECT_EQ(regions.at(55, 55)->cursor, &c);
    EXPECT_EQ(regions.at(70, 70)->cursor, &a);

    // Two hundred regions, each one pixel wide and none inside another, so all are kept. The one
    // made with i = 150 covers pixel 1150.
    for (int i = 0; i < 200; ++i) regions.add({1000 + i, 0, 1001 + i, 1, &b, {}});
    EXPECT_EQ(regions.all().size(), 203u);
    EXPECT_EQ(regions.at(1150, 0)->cursor, &b);
}

TEST(CursorRegions, DisplayPixelOutsideTheDisplay) {
    const MouseFrame window{false, 0, 2.0, 10, 20, 640, 640, false};
    int64_t px = 0, py = 0;
    // The last row of the display, 20 + 640 - 1, is pixel row 0, because y counts up from the
    // bottom.
    ASSERT_TRUE(displayPixelAt({10, 20 + 639}, window, px, py));
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    ASSERT_TRUE(displayPixelAt({10 + 63, 20}, window, px, py));
    EXPECT_EQ(px, 32);   // 31.5 rounds to even
    // The top row is 639 zoomed pixels above the bottom one; 639 / 2 = 319.5 also rounds to even.
    EXPECT_EQ(py, 320);
    // One pixel left of the offset of 10; the next check is the first row below the display, whose
    // last row is 659.
    EXPECT_FALSE(displayPixelAt({9, 100}, window, px, py));
    EXPECT_FALSE(displayPixelAt({100, 20 + 640}, window, px, py));

    MouseFrame full = window;
    // In full screen a position outside is moved to the nearest edge instead of being refused.
    full.fullScreen = true;
    ASSERT_TRUE(displayPixelAt({0, 2000}, full, px, py));  // clamped to the bottom-left pixel
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
}

// Cursors made for rectangles: pixel edges rounded from cells, empty
// rectangles ignored, one system cursor per icon block.
TEST_F(InputTest, CursorRectanglesInDisplayPixels) {
    // Static, so that the lambdas below can use these without capturing anything.
    static int made = 0, destroyed = 0;
    static int cursorToken = 0;
    const SystemImageHooks saved = systemImageHooks;
    systemImageHooks.makeCursor = [](const CursorPlanes&) -> void* { return ++made, &cursorToken; };
    systemImageHooks.destroyCursor = [](void*) { ++destroyed; };
    Icon icon = Icon::create();
    uint8_t* pixels = icon.pixelsForOverwrite();
    std::fill(pixels, pixels + kIconPixels, uint8_t(223));

    // Position and size come in cells of 32 pixels: left is 1.5 * 32 = 48, bottom 0.25 * 32 = 8,
    // width 64 and height 16.
    setCursorForRectangle(icon, 1.5, 0.25, 2, 0.5);
    ASSERT_EQ(gCursorRegions.all().size(), 1u);
    {
        const CursorRegion& r = gCursorRegions.all()[0];
        EXPECT_EQ(r.left, 48);
        EXPECT_EQ(r.bottom, 8);
        EXPECT_EQ(r.right, 48 + 64);
        EXPECT_EQ(r.top, 8 + 16);
        EXPECT_EQ(r.cursor, &cursorToken);
    }

    setCursorForRectangle(icon, 5, 5, 0, 1);      // no width
    setCursorForRectangle(icon, 5, 5, 1, -1);     // upside down
    // Left is pixel 160 and right 160.32, which rounds to 160 as well, so no pixel column remains.
    setCursorForRectangle(icon, 5, 5, 0.01, 1);   // rounds to no pixels
    EXPECT_EQ(gCursorRegions.all().size(), 1u);

    // 2000000 * 32 = 64000000 still fits a 32-bit edge. The first region lies inside this one and
    // is removed, so the count stays 1.
    setCursorForRectangle(icon, 0, 0, 2000000, 2000000);  // the default covers the first
    ASSERT_EQ(gCursorRegions.all().size(), 1u);
    EXPECT_EQ(gCursorRegions.all()[0].right, 64000000);
    EXPECT_EQ(made, 1);  // cached on the icon
    icon = Icon();       // the program lets go of its icon: the region still shows its cursor
    EXPECT_EQ(destroyed, 0);
    // The region was the last holder of the icon, so clearing destroys the cursor exactly once.
    // This must happen before the saved hooks return, as the token is no real cursor.
    gCursorRegions.clear();
    EXPECT_EQ(destroyed, 1);
    systemImageHooks = saved;
}

// The value is (2 * position - min - max - 1) / (max - min + 1), clamped to -1 to 1, rounded to
// three places and negated for an upward axis. For 16383 of 0 to 65535 that is -32770 / 65536,
// which rounds to -0.5.
TEST(JoystickAxis, ScalesTheRangeToMinusOneToOne) {
    struct Case {
        const char* name;
        int32_t position, min, max;
        bool up;
        double expected;
    } cases[] = {
        {"centred", 32767, 0, 65535, false, 0.0},
        {"fully right", 65535, 0, 65535, false, 1.0},
        {"fully left", 0, 0, 65535, false, -1.0},
        {"y fully up", 0, 0, 65535, true, 1.0},
        {"y fully down", 65535, 0, 65535, true, -1.0},
        {"beyond the range is clamped", 90000, 0, 65535, false, 1.0},
        {"quarter", 16383, 0, 65535, false, -0.5},
        {"range of two is no axis", 1, 0, 1, false, 0.0},
        {"range of three, top", 2, 0, 2, false, 0.333},  // (2*2 - 0 - 2 - 1) / 3
    };
    for (const Case& c : cases) {
        // Far from all positions, so no case counts as a small move and the previous value of 0.25
        // never comes back.
        double lastRaw = -1e300;
        EXPECT_DOUBLE_EQ(joystickAxis(c.position, c.min, c.max, c.up, 0.25, lastRaw), c.expected) << c.name;
    }
}

TEST(JoystickAxis, SmallMovesKeepThePreviousValue) {
    double lastRaw = -1e300;
    const double first = joystickAxis(40000, 0, 65535, false, 0.0, lastRaw);
    EXPECT_EQ(lastRaw, 40000);
    EXPECT_DOUBLE_EQ(joystickAxis(40128, 0, 65535, false, first, lastRaw), first);  // 128 = 65536 div 512
    // The raw value stays at the last accepted position and does not follow small moves, so a slow
    // drift adds up until it passes the threshold.
    EXPECT_EQ(lastRaw, 40000);
    // A distance of 129 exceeds 128, and the axis goes from 0.221 to 0.225.
    EXPECT_NE(joystickAxis(40129, 0, 65535, false, first, lastRaw), first);
    EXPECT_EQ(lastRaw, 40129);
}

TEST_F(InputTest, JoystickIsReadOncePerTick) {
    devices.joystickPresent = true;
    // The range limits come first, then the x, y and z positions, then the button bits: 0b0101
    // sets buttons 0 and 2.
    devices.joystick = {0, 65535, 0, 65535, 0, 65535, 65535, 32767, 32767, 0b0101};
    pollJoystick(0, &devices);
    pollJoystick(0, &devices);
    // The second poll in the same tick is answered from the stored state.
    EXPECT_EQ(devices.joystickAsks, 1);
    EXPECT_DOUBLE_EQ(gJoysticks[0].axis[0], 1.0);
    EXPECT_DOUBLE_EQ(gJoysticks[0].axis[1], 0.0);
    EXPECT_TRUE(gJoysticks[0].button[0]);
    EXPECT_FALSE(gJoysticks[0].button[1]);
    EXPECT_TRUE(gJoysticks[0].button[2]);
    EXPECT_FALSE(gJoysticks[0].button[3]);

    devices.joystick.x = 0;
    pollJoystick(0, &devices);
    EXPECT_DOUBLE_EQ(gJoysticks[0].axis[0], 1.0);  // cached within the tick
    joysticksTick();
    pollJoystick(0, &devices);
    EXPECT_EQ(devices.joystickAsks, 2);
    EXPECT_DOUBLE_EQ(gJoysticks[0].axis[0], -1.0);
}

TEST_F(InputTest, AMissingJoystickReadsCentredAndIsAskedAgainAfterNinetyTicks) {
    // Values left from an earlier reading: the failed ask must clear them, or a joystick that was
    // pulled out would seem to stay pushed.
    gJoysticks[1].axis[0] = 0.5;
    gJoysticks[1].button[3] = true;
    pollJoystick(1, &devices);
    EXPECT_EQ(devices.joystickAsks, 1);
    EXPECT_DOUBLE_EQ(gJoysticks[1].axis[0], 0.0);
    EXPECT_FALSE(gJoysticks[1].button[3]);
    // Polling in each of these ticks must cause no new ask; the wait ends one tick after
    // kJoystickRetryTicks have passed.
    for (int32_t t = 0; t < kJoystickRetryTicks; ++t) {
        joysticksTick();
        pollJoystick(1, &devices);
    }
    EXPECT_EQ(devices.joystickAsks, 1);
    joysticksTick();
    pollJoystick(1, &devices);
    EXPECT_EQ(devices.joystickAsks, 2);
}

// The wait runs down in ticks in which nothing is read, and while another
// joystick is read and goes stale again.
TEST_F(InputTest, AMissingJoystickWaitsOutNinetyTicksWhetherOrNotAnyIsRead) {
    pollJoystick(1, &devices);
    EXPECT_EQ(devices.joystickAsks, 1);
    // This makes joystick 0 answer; joystick 1 remains missing and goes on waiting.
    devices.joystickPresent = true;
    for (int32_t t = 0; t < kJoystickRetryTicks; ++t) {
        // Reads joystick 0 at ticks 0, 30 and 60. Each falls into a new tick and so asks the
        // devices, which makes 1 + 3 = 4 with the first ask for joystick 1.
        if (t % 30 == 0) pollJoystick(0, &devices);
        joysticksTick();
    }
    pollJoystick(1, &devices);
    EXPECT_EQ(devices.joystickAsks, 4);  // joystick 0 three times, 1 still waiting
    joysticksTick();
    pollJoystick(1, &devices);
    pollJoystick(0, &devices);
    // The extra tick ends the wait of joystick 1 and makes the reading of joystick 0 stale, so
    // both polls ask: 4 + 2.
    EXPECT_EQ(devices.joystickAsks, 6);
}

}  // namespace
}  // namespace kesto::gfx
