// The widget store's user actions: what a click does to each kind of
// button, typing at the caret, and the notifications each action posts
// (the program's own changes post none).
#include <gtest/gtest.h>

#include <vector>

#include "platform/control_store.h"

namespace kesto::platform {
namespace {

// Plays the user and the program against the widget store by turns. Each test creates widgets
// through the fixture, calls user actions such as userClick or userType, and then compares the
// state the store reports with the event codes its poster delivered. The poster is set before each
// test body, so the list covers everything the test does unless the test clears it. One test also
// sets a hook that receives actions as script lines, and sends those lines back through the parser
// into the store.
constexpr uint32_t kVisible = 0x10000000;

class ControlStoreTest : public ::testing::Test {
protected:
    // The tests read posted right after an action, so the poster has to have run by the time the
    // action returns.
    void SetUp() override {
        store.setPoster([this](const Event& e) { posted.push_back(e); });
    }
    // Adds the visible bit to the style, so even a style of 0 gives a widget the user can act on.
    // Widgets that keep the default id share it, and are told apart by handle.
    WindowHandle make(ControlClass c, uint32_t style, int32_t id = 1) {
        return store.create({c, WindowHandle{1}, {0, 0, 100, 20}, style | kVisible, 0, id});
    }
    // Keeps the order of posting, so one comparison checks which codes came, how many and in what
    // order.
    std::vector<int32_t> codes() const {
        std::vector<int32_t> out;
        for (const Event& e : posted) out.push_back(e.code);
        return out;
    }

    ControlStore store;
    std::vector<Event> posted;
};

// Creation order makes the groups: b joins the group that a starts, and c starts the next one.
TEST_F(ControlStoreTest, AClickOnAnAutomaticRadioButtonUnchecksItsGroupOnly) {
    const WindowHandle a = make(ControlClass::Button, 0x34009);  // group start
    const WindowHandle b = make(ControlClass::Button, 0x4009);
    const WindowHandle c = make(ControlClass::Button, 0x34009);  // the next group
    store.setCheck(a, 1);
    store.setCheck(c, 1);
    ASSERT_TRUE(store.userClick(b));
    EXPECT_EQ(store.check(a), 0);
    EXPECT_EQ(store.check(b), 1);
    EXPECT_EQ(store.check(c), 1);
    // The focus code comes before the click, and the two setCheck calls have added nothing.
    EXPECT_EQ(codes(), (std::vector<int32_t>{kButtonFocus, kClicked}));
}

TEST_F(ControlStoreTest, CheckBoxesToggleAndThreeStateBoxesCycle) {
    const WindowHandle box = make(ControlClass::Button, 0x34003);
    const WindowHandle three = make(ControlClass::Button, 0x34006);
    // A click leaves this button's check state alone; changing it is up to the program.
    const WindowHandle iconButton = make(ControlClass::Button, 0x35045);  // not automatic
    std::vector<int32_t> states;
    for (int i = 0; i < 3; ++i) {
        store.userClick(three);
        states.push_back(store.check(three));
    }
    EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 0}));
    store.userClick(box);
    store.userClick(box);
    EXPECT_EQ(store.check(box), 0);
    store.userClick(iconButton);
    EXPECT_EQ(store.check(iconButton), 0);
}

TEST_F(ControlStoreTest, TypingReplacesTheSelectionAndRespectsReadOnlyAndLimit) {
    const WindowHandle edit = make(ControlClass::Edit, 0x30080);
    store.setText(edit, "hello world");
    // The end is exclusive: 6 to 11 covers the five bytes of "world".
    store.setTextSelection(edit, 6, 11);
    ASSERT_TRUE(store.userType(edit, "there"));
    EXPECT_EQ(store.text(edit), "hello there");
    int32_t start = 0, end = 0;
    store.textSelection(edit, start, end);
    // The caret ends up behind the typed text: 6 + 5 = 11.
    EXPECT_EQ(start, 11);
    EXPECT_EQ(codes(), (std::vector<int32_t>{kEditFocus, kEditChanged}));
    // The text is 11 bytes long, so a limit of 12 lets in one of the three marks; the rest is cut
    // off.
    store.setTextLimit(edit, 12);
    store.userType(edit, "!!!");
    EXPECT_EQ(store.text(edit), "hello there!");
    store.setReadOnly(edit, true);
    std::string why;
    EXPECT_FALSE(store.userType(edit, "x", &why));
    EXPECT_EQ(why, "the edit is read-only");
}

TEST_F(ControlStoreTest, HiddenDisabledOrWrongControlsTakeNoAction) {
    // Created without make, which would add the visible bit.
    const WindowHandle hidden = store.create({ControlClass::Button, WindowHandle{1}, {}, 0x34000, 0, 1});
    const WindowHandle list = make(ControlClass::ListBox, 0x230181);
    std::string why;
    EXPECT_FALSE(store.userClick(hidden, &why));
    EXPECT_EQ(why, "the control is hidden");
    store.setEnabled(list, false);
    EXPECT_FALSE(store.userSelect(list, 0, &why));
    EXPECT_EQ(why, "the control is disabled");
    store.setEnabled(list, true);
    // Now enabled, the list still refuses because row 0 does not exist; adding one item makes the
    // same call succeed.
    EXPECT_FALSE(store.userSelect(list, 0, &why));  // no items
    store.addItem(list, "a");
    EXPECT_TRUE(store.userSelect(list, 0));
    EXPECT_FALSE(store.userTrack(list, 5, &why));
    EXPECT_FALSE(store.userClick(WindowHandle{999}, &why));
    // Only the one successful selection posts; the refused actions leave nothing in the list.
    EXPECT_EQ(codes(), (std::vector<int32_t>{kSelectionChanged}));
}

TEST_F(ControlStoreTest, ProgramChangesPostNothingAndIdsFindTheNewestWidget) {
    const WindowHandle first = make(ControlClass::Trackbar, 5, 3);
    store.setPosition(first, 150);
    // 150 is clamped to 100, the upper end of the range a new trackbar has.
    EXPECT_EQ(store.position(first), 100);  // within the range
    store.setCheck(first, 1);
    store.setText(first, "x");
    EXPECT_TRUE(posted.empty());
    store.destroy(first);
    const WindowHandle again = make(ControlClass::Trackbar, 5, 3);
    // The destroyed widget had the same id, so the lookup must not return its old handle.
    EXPECT_EQ(store.findById(3), again);
    EXPECT_TRUE(store.userTrack(again, 40));
    EXPECT_EQ(codes(), (std::vector<int32_t>{kScrolled}));
}

TEST_F(ControlStoreTest, TheCaretMovesWithoutNotificationAndTypingGoesThere) {
    const WindowHandle edit = make(ControlClass::Edit, 0, 4);
    store.setText(edit, "hello");
    // Selects bytes 1 to 3, the "el"; typing "a" over it turns "hello" into "halo".
    ASSERT_TRUE(store.userCaret(edit, 1, 3));
    EXPECT_TRUE(posted.empty());
    ASSERT_TRUE(store.userType(edit, "a"));
    EXPECT_EQ(store.text(edit), "halo");
    // "halo" has 4 bytes, so 9 and 20 both become 4: an empty selection at the end, and the call
    // still succeeds.
    ASSERT_TRUE(store.userCaret(edit, 9, 20));  // clamped to the text
    int32_t start = 0, end = 0;
    store.textSelection(edit, start, end);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 4);
    const WindowHandle button = make(ControlClass::Button, 0, 5);
    std::string why;
    EXPECT_FALSE(store.userCaret(button, 0, 0, &why));
    EXPECT_NE(why.find("caret"), std::string::npos);
}

TEST_F(ControlStoreTest, ADoubleClickIsTwoClicksOnAButtonAndItsOwnNotificationOnAList) {
    const WindowHandle button = make(ControlClass::Button, 0x34003, 1);
    const WindowHandle list = make(ControlClass::ListBox, 0, 2);
    ASSERT_TRUE(store.userDoubleClick(button));
    EXPECT_EQ(store.check(button), 0);
    // The second click finds the button already focused, so the focus code is posted once.
    EXPECT_EQ(codes(), (std::vector<int32_t>{kButtonFocus, kClicked, kClicked}));
    posted.clear();
    ASSERT_TRUE(store.userDoubleClick(list));
    EXPECT_EQ(codes(), (std::vector<int32_t>{kDoubleClicked}));
}

// The hook sees each action as the script line that does it again, and a
// refusal leaves the widget as it was and posts nothing.
// A backend that shows the widgets later reads the picture from the store:
// rows arrive bottom row first and padded to the pitch, and are kept top row
// first without the padding; a later empty picture clears them.
TEST_F(ControlStoreTest, PicturesAreKeptTopRowFirstAndColoursOnceTheProgramSetsThem) {
    const WindowHandle h = make(ControlClass::Static, 0x10D);
    // Each row is 3 pixels in a pitch of 4, so both 99s are padding and must not reach the stored
    // picture.
    const uint8_t rows[] = {1, 2, 3, 99, 4, 5, 6, 99};  // bottom row 1 2 3, top row 4 5 6
    store.setPicture(h, FrameRegion{rows, 3, 2, 4, {0, 0}});
    EXPECT_EQ(store.find(h)->picturePixels, (std::vector<uint8_t>{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(store.find(h)->picture.width, 3);
    store.setPicture(h, FrameRegion{nullptr, 0, 0, 0, {0, 0}});
    EXPECT_TRUE(store.find(h)->picturePixels.empty());

    // Setting pictures does not count as setting colours.
    EXPECT_FALSE(store.find(h)->coloured);
    store.setColours(h, PaletteEntry{255, 0, 0}, PaletteEntry{0, 255, 0}, false);
    EXPECT_TRUE(store.find(h)->coloured);
    EXPECT_EQ(store.find(h)->background.green, 255);
}

TEST_F(ControlStoreTest, TheActionHookSeesEachActionAsItsLineAndMayRefuseIt) {
    const WindowHandle box = make(ControlClass::Button, 0x34003, 3);
    const WindowHandle edit = make(ControlClass::Edit, 0, 4);
    const WindowHandle list = make(ControlClass::ListBox, 0, 6);
    const WindowHandle track = make(ControlClass::Trackbar, 0, 7);
    store.addItem(list, "a");
    store.addItem(list, "b");
    std::vector<std::string> lines;
    // The hook captures this by reference, so changing it later makes the same hook refuse.
    bool admit = true;
    store.setActionHook([&](const headless::ScriptEntry& e) {
        lines.push_back(headless::formatUserAction(e));
        return admit;
    });
    store.userClick(box);
    store.userFocus(edit);
    store.userType(edit, "x\"y");
    store.userCaret(edit, 0, 1);
    store.userSelect(list, 1);
    store.userTrack(track, 250);
    store.userDoubleClick(list);
    // The hook gets the action as it will be carried out: track 250 arrives already clamped to
    // 100, and the typed quote is escaped.
    EXPECT_EQ(lines, (std::vector<std::string>{"control 3 click", "control 4 focus", "control 4 type \"x\\\"y\"",
                                               "control 4 caret 0 1", "control 6 select 1", "control 7 track 100",
                                               "control 6 double"}));
    // Every line replays to the same action: the store's own dispatcher.
    const std::vector<std::string> recorded = lines;
    // Loops over a copy, because the hook refills lines during each replay.
    for (const std::string& line : recorded) {
        std::vector<headless::ScriptEntry> entries;
        std::string error;
        // Recorded lines carry no tick, and the parser demands one, hence the "0 " in front.
        ASSERT_TRUE(headless::parseScript("0 " + line, "s", entries, error)) << line << ": " << error;
        lines.clear();
        EXPECT_TRUE(store.userAction(entries[0])) << line;
        EXPECT_EQ(lines, (std::vector<std::string>{line}));
    }
    admit = false;
    posted.clear();
    std::string why;
    EXPECT_FALSE(store.userClick(box, &why));
    EXPECT_FALSE(store.userType(edit, "zz"));
    // The first click sets 1, the replayed one sets 0, and the refused one leaves it there.
    EXPECT_EQ(store.check(box), 0) << "two clicks and a refused one";
    EXPECT_EQ(store.text(edit), "x\"y\"y") << "typed again over the x the caret line selected";
    EXPECT_TRUE(posted.empty());
}

}  // namespace
}  // namespace kesto::platform
