// The browser's key codes give the key events the event script and the
// desktop give for the same physical key.
#include <gtest/gtest.h>

#include "platform/headless/event_script.h"
#include "platform/web/web_keys.h"

namespace kesto::platform::web {
namespace {

// Checks the two lookups that turn a browser key event into the program's own: one from the code
// string to key, scan code and extended flag, the other to the character typed. The first table
// holds no numbers; it takes them from the event script's lookup, so a change to either side that
// the other does not follow fails here. The later tables state their expected values, and one list
// holds codes that must be refused.
TEST(WebKeysTest, CodesGiveTheKeysOfTheScriptsKeyNames) {
    const struct {
        const char* code;
        const char* scriptName;
    } cases[] = {
        {"KeyA", "a"},          {"KeyZ", "z"},           {"KeyM", "m"},           {"F1", "f1"},
        {"F10", "f10"},         {"F11", "f11"},          {"F12", "f12"},          {"Enter", "enter"},
        {"NumpadEnter", "kpenter"}, {"ControlLeft", "ctrl"}, {"ControlRight", "rctrl"}, {"AltLeft", "alt"},
        {"AltRight", "ralt"},   {"ShiftLeft", "shift"},  {"ShiftRight", "rshift"}, {"ArrowLeft", "left"},
        {"ArrowUp", "up"},      {"ArrowRight", "right"}, {"ArrowDown", "down"},   {"Home", "home"},
        {"End", "end"},         {"PageUp", "pageup"},    {"PageDown", "pagedown"}, {"Insert", "insert"},
        {"Delete", "delete"},   {"Numpad0", "kp0"},      {"Numpad7", "kp7"},      {"Numpad9", "kp9"},
        {"NumpadDivide", "kpdivide"}, {"NumpadMultiply", "kpmultiply"}, {"NumpadAdd", "kpplus"},
        {"NumpadSubtract", "kpminus"}, {"NumpadDecimal", "kpdecimal"}, {"NumLock", "numlock"},
        {"ScrollLock", "scrolllock"}, {"CapsLock", "capslock"}, {"Pause", "pause"}, {"Escape", "esc"},
        {"Space", "space"},     {"Tab", "tab"},          {"Backspace", "backspace"},
    };
    for (const auto& c : cases) {
        WebKey k;
        ASSERT_TRUE(keyForCode(c.code, k)) << c.code;
        int32_t key = 0;
        uint8_t scan = 0;
        bool extended = false;
        // An assertion, because the comparisons below would otherwise use the initial zeros; it
        // ends the whole test at the first unknown name.
        ASSERT_TRUE(headless::lookUpKeyName(c.scriptName, key, scan, extended)) << c.scriptName;
        EXPECT_EQ(k.key, key) << c.code;
        EXPECT_EQ(k.scanCode, scan) << c.code;
        EXPECT_EQ(k.extended, extended) << c.code;
    }
}

// A digit's key is its character code. Scan codes follow the order of the keys in the row, so 1 to
// 9 have the digit plus one (9 gives 0x0A), while 0 comes after 9 with 0x0B and does not fit that
// sum.
TEST(WebKeysTest, DigitsAndPunctuationHaveTheirPcScanCodes) {
    const struct {
        const char* code;
        int32_t key;
        uint8_t scan;
    } cases[] = {{"Digit1", '1', 0x02}, {"Digit9", '9', 0x0A}, {"Digit0", '0', 0x0B}, {"Minus", 189, 0x0C},
                 {"BracketLeft", 219, 0x1A}, {"Semicolon", 186, 0x27}, {"Backquote", 192, 0x29},
                 {"Slash", 191, 0x35}, {"IntlBackslash", 226, 0x56}};
    for (const auto& c : cases) {
        WebKey k;
        ASSERT_TRUE(keyForCode(c.code, k)) << c.code;
        EXPECT_EQ(k.key, c.key) << c.code;
        EXPECT_EQ(k.scanCode, c.scan) << c.code;
        EXPECT_FALSE(k.extended) << c.code;
    }
}

// A known prefix is not enough: what follows must be one capital letter, one digit or a number
// from 1 to 12, with nothing after it. F1x and F123 begin like valid codes and must still fail.
// Case matters too, as Keya and arrowleft show.
TEST(WebKeysTest, CodesNoPcKeyboardHasAreRefused) {
    for (const char* code : {"", "Key", "KeyAA", "Keya", "Digit", "Digit10", "F", "F0", "F13", "F1x", "F123",
                             "Lang1", "MediaPlayPause", "arrowleft"}) {
        WebKey k;
        // The quotes keep the empty code visible in a failure message.
        EXPECT_FALSE(keyForCode(code, k)) << '"' << code << '"';
    }
}

TEST(WebKeysTest, TypedCharactersAreTheWindowSystems) {
    // A result of 0 means that no character is typed. Ctrl with a letter gives its place in the
    // alphabet, so c gives 3 and z gives 26, but Ctrl with a digit gives 0. KeyE with 0xE9 shows
    // that the printable character counts and not the key's name, while Delete gives 0 despite its
    // 127.
    const struct {
        const char* code;
        int32_t printable;
        bool ctrl;
        int32_t typed;
    } cases[] = {
        {"Enter", 0, false, 13},  {"NumpadEnter", 0, false, 13}, {"Backspace", 0, false, 8}, {"Tab", 0, false, 9},
        {"Escape", 0, false, 27}, {"KeyA", 'a', false, 'a'},     {"KeyA", 'A', false, 'A'},  {"KeyC", 'c', true, 3},
        {"KeyZ", 'z', true, 26},  {"Digit1", '1', true, 0},      {"KeyE", 0xE9, false, 0xE9}, {"Delete", 127, false, 0},
        {"ArrowLeft", 0, false, 0}, {"Space", ' ', false, ' '},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typedCharacter(c.code, c.printable, c.ctrl), c.typed) << c.code << " " << c.printable << " " << c.ctrl;
}

}  // namespace
}  // namespace kesto::platform::web
