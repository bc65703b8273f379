// Key translation of the desktop backend: GDK symbols and kernel key codes
// to the virtual-key codes, extended flags and scan codes the input code
// tells keys apart by, and the characters keys type.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "platform/desktop/desktop_keys.h"

namespace kesto::platform::desktop {
namespace {

// One key press and the translation expected for it. The three results are kept apart because keys
// can share a virtual-key code and differ only in the other two.
struct KeyCase {
    const char* what;
    // The symbol as typed, the symbol without modifiers, then the kernel key code: Shift with the
    // 1 key is exclam, 1 and code 2.
    KeySource source;
    int32_t key;
    // Tells apart keys with the same code and scan code: Enter and keypad Enter are both 13 with
    // 0x1C, and only the keypad one is extended.
    bool extended;
    // The only difference between the Shift keys: both give 16, not extended, but 0x2A on the left
    // and 0x36 on the right.
    uint8_t scan;
};

// Kernel codes: 28 Enter, 30 A, 42 left Shift, 54 right Shift, 71 keypad 7,
// 96 keypad Enter, 97 right Ctrl, 100 right Alt, 102 Home, 119 Pause.
const KeyCase kKeys[] = {
    {"letter by its unshifted symbol", {GDK_KEY_A, GDK_KEY_a, 30}, 'A', false, 30},
    {"digit row with Shift", {GDK_KEY_exclam, GDK_KEY_1, 2}, '1', false, 2},
    {"digit row of a layout without digits there", {GDK_KEY_ampersand, GDK_KEY_ampersand, 2}, '1', false, 2},
    {"left Shift", {GDK_KEY_Shift_L, GDK_KEY_Shift_L, 42}, 16, false, 0x2A},
    {"right Shift", {GDK_KEY_Shift_R, GDK_KEY_Shift_R, 54}, 16, false, 0x36},
    {"right Shift on a key code a tool chose", {GDK_KEY_Shift_R, GDK_KEY_Shift_R, 200}, 16, false, 0x36},
    {"right Ctrl", {GDK_KEY_Control_R, GDK_KEY_Control_R, 97}, 17, true, 0x1D},
    {"right Alt", {GDK_KEY_Alt_R, GDK_KEY_Alt_R, 100}, 18, true, 0x38},
    {"AltGr", {GDK_KEY_ISO_Level3_Shift, GDK_KEY_ISO_Level3_Shift, 100}, 18, true, 0x38},
    {"Home of the cursor block", {GDK_KEY_Home, GDK_KEY_Home, 102}, 36, true, 0x47},
    {"keypad 7 with Num Lock off", {GDK_KEY_KP_Home, GDK_KEY_KP_Home, 71}, 36, false, 0x47},
    {"keypad 7 with Num Lock on", {GDK_KEY_KP_7, GDK_KEY_KP_Home, 71}, 103, false, 0x47},
    {"keypad point with Num Lock off", {GDK_KEY_KP_Delete, GDK_KEY_KP_Delete, 83}, 46, false, 0x53},
    {"keypad 5 with Num Lock off", {GDK_KEY_KP_Begin, GDK_KEY_KP_Begin, 76}, 12, false, 0x4C},
    {"keypad Enter", {GDK_KEY_KP_Enter, GDK_KEY_KP_Enter, 96}, 13, true, 0x1C},
    {"Enter", {GDK_KEY_Return, GDK_KEY_Return, 28}, 13, false, 0x1C},
    {"keypad divide", {GDK_KEY_KP_Divide, GDK_KEY_KP_Divide, 98}, 111, true, 0x35},
    {"Pause", {GDK_KEY_Pause, GDK_KEY_Pause, 119}, 19, false, 0x45},
    {"F10", {GDK_KEY_F10, GDK_KEY_F10, 68}, 121, false, 68},
    {"F12", {GDK_KEY_F12, GDK_KEY_F12, 88}, 123, false, 88},
    {"Num Lock", {GDK_KEY_Num_Lock, GDK_KEY_Num_Lock, 69}, 144, true, 69},
    {"punctuation by symbol", {GDK_KEY_bracketleft, GDK_KEY_bracketleft, 26}, 219, false, 26},
    {"a dead key by its place", {GDK_KEY_dead_circumflex, GDK_KEY_dead_circumflex, 26}, 219, false, 26},
    {"a letter of another script by its place", {GDK_KEY_Cyrillic_ef, GDK_KEY_Cyrillic_ef, 30}, 'A', false, 30},
};

TEST(DesktopKeys, TranslatesToVirtualKeysWithFlagsAndScanCodes) {
    for (const KeyCase& c : kKeys) {
        // Each row is translated from its source alone, so the order of rows doesn't matter.
        const KeyCode k = translateKey(c.source);
        // EXPECT rather than ASSERT, so a failing row is reported under its name and the remaining
        // rows still run.
        EXPECT_EQ(k.key, c.key) << c.what;
        EXPECT_EQ(k.extended, c.extended) << c.what;
        // Widened to int because a uint8_t would be printed as a character in a failure message.
        EXPECT_EQ(int(k.scanCode), int(c.scan)) << c.what;
    }
}

// One key symbol with the modifiers held and the program's code page, and the character it should
// type.
struct CharCase {
    const char* what;
    uint32_t keyval;
    // Ctrl first, then Alt; empty braces mean neither is held.
    CharModifiers modifiers;
    int32_t codePage;
    // The byte in that code page, or -1 when nothing is typed. It is wider than a byte so that -1
    // stays distinct from high characters such as 0xE9.
    int32_t expected;
};

// The same symbol appears under several code pages on purpose: c caron is 0xE8 in 1250 but has no
// place in 1252, so there it gives -1 rather than a substitute. Ctrl turns a letter into its
// position in the alphabet, so Ctrl with c gives 3.
const CharCase kChars[] = {
    {"plain letter", GDK_KEY_a, {}, 1252, 'a'},
    {"Enter", GDK_KEY_Return, {}, 1252, 13},
    {"keypad Enter", GDK_KEY_KP_Enter, {}, 1252, 13},
    {"Backspace", GDK_KEY_BackSpace, {}, 1252, 8},
    {"Escape", GDK_KEY_Escape, {}, 1252, 27},
    {"Ctrl with a letter", GDK_KEY_c, {true, false}, 1252, 3},
    {"Ctrl with a digit types nothing", GDK_KEY_2, {true, false}, 1252, -1},
    {"Alt with a letter still types it", GDK_KEY_x, {false, true}, 1252, 'x'},
    {"e acute in Western European", GDK_KEY_eacute, {}, 1252, 0xE9},
    {"euro sign in Western European", GDK_KEY_EuroSign, {}, 1252, 0x80},
    {"e acute in Central European", GDK_KEY_eacute, {}, 1250, 0xE9},
    {"c caron in Central European", GDK_KEY_ccaron, {}, 1250, 0xE8},
    {"c caron missing from Western European", GDK_KEY_ccaron, {}, 1252, -1},
    {"Cyrillic ef", GDK_KEY_Cyrillic_ef, {}, 1251, 0xF4},
    {"a function key types nothing", GDK_KEY_F1, {}, 1252, -1},
    {"keypad 7 types its digit", GDK_KEY_KP_7, {}, 1252, '7'},
};

TEST(DesktopKeys, TypesCharactersInTheProgramsCodePage) {
    // The code page is passed in with each call, so rows for 1250, 1251 and 1252 can be mixed
    // without any setup between them.
    for (const CharCase& c : kChars) EXPECT_EQ(typedCharacter(c.keyval, c.modifiers, c.codePage), c.expected) << c.what;
}

}  // namespace
}  // namespace kesto::platform::desktop
