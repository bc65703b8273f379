// Key events of the window system as the run-time's key events: Windows
// virtual-key codes with the extended flag and set-1 scan codes, and the
// characters a key types in the program's code page. Pure functions of the
// key symbols and codes, so they run without a display.
#pragma once
#include <cstdint>

namespace kesto::platform::desktop {

// What the window system says about one key event.
struct KeySource {
    uint32_t keyval = 0;      // the symbol typed, with the modifiers applied
    uint32_t baseKeyval = 0;  // the symbol of the key without Shift, Caps Lock or Num Lock
    uint32_t evdevCode = 0;   // the kernel's key code (X key code - 8); 0 when unknown
};

struct KeyCode {
    int32_t key = 0;  // virtual-key code, 0 when the key has none
    bool extended = false;
    uint8_t scanCode = 0;
};

KeyCode translateKey(const KeySource& source);

// Modifier state for the characters typed.
struct CharModifiers {
    bool control = false;
    bool alt = false;
};

// The character byte a key event types in the given ANSI code page, or -1
// when it types none (or one the code page lacks). Enter, Tab, Backspace and
// Escape type their control characters, Ctrl with a letter 1-26.
int32_t typedCharacter(uint32_t keyval, CharModifiers modifiers, int32_t codePage);

// A Unicode character in a Windows ANSI code page, or -1 when it has none.
int32_t unicodeToCodePage(uint32_t codePoint, int32_t codePage);

}  // namespace kesto::platform::desktop
