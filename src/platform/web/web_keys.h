// Keys of the browser's keyboard events as the run-time's key events carry
// them: KeyboardEvent.code names a physical key, which gives the
// virtual-key code, the scan code of the PC keyboard (set 1) and the
// extended flag, as the desktop backend gives them for the same key.
#pragma once
#include <cstdint>
#include <string_view>

namespace kesto::platform::web {

struct WebKey {
    int32_t key = 0;
    uint8_t scanCode = 0;
    bool extended = false;
};

// False for codes no PC keyboard has.
bool keyForCode(std::string_view code, WebKey& out);

// The character a key press types, as the window system would deliver it:
// `printable` is the code point of KeyboardEvent.key when it is one
// character (0 otherwise); with Ctrl held a letter gives its control
// character. 0 when the press types nothing.
int32_t typedCharacter(std::string_view code, int32_t printable, bool ctrl);

}  // namespace kesto::platform::web
