// Keyboard state of the run-time: key code translation, the key table, the
// ring of recent key presses, Ctrl and right-Alt handling, the Pause key
// (setting the pump's pause state) and the lock keys with their pending
// flags. The pump feeds it key events;
// the language's key functions read it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/input.h"

namespace kesto::gfx {

inline constexpr int32_t kKeyShift = 16;
inline constexpr int32_t kKeyCtrl = 17;
inline constexpr int32_t kKeyAlt = 18;
inline constexpr int32_t kKeyPause = 19;
inline constexpr int32_t kKeyF10 = 121;
inline constexpr int32_t kKeyRightShift = 161;
inline constexpr int32_t kKeyRightCtrl = 163;
inline constexpr int32_t kKeyRightAlt = 165;
inline constexpr int32_t kKeypadEnter = 173;
inline constexpr uint8_t kRightShiftScanCode = 0x36;

// The code a key event is recorded under: keypad keys report their digit
// codes whatever the Num Lock state, and the right-hand Shift, Ctrl, Alt
// and the keypad Enter get codes of their own.
int32_t translateKeyCode(int32_t key, bool extended, uint8_t scanCode);

// The newest kCapacity key codes, oldest first. One slot more than it
// holds, so that equal positions can mean empty and a full ring still
// keeps all kCapacity codes.
class KeyRing {
public:
    static constexpr int32_t kCapacity = 20;
    bool empty() const { return read_ == write_; }
    void push(int32_t code);
    int32_t pop();  // 0 when empty
    int32_t newest() const;  // 0 when empty
    void dropNewest();
    void clear() { read_ = write_ = 0; }

private:
    static constexpr int32_t kSlots = kCapacity + 1;
    std::array<int32_t, kSlots> codes_{};
    int32_t read_ = 0;
    int32_t write_ = 0;
};

struct LockState {
    bool on = false;
    bool pending = false;  // set by the program, not yet given to the keyboard
};

struct KeyboardState {
    std::array<bool, 256> down{};
    int32_t keysDown = 0;
    KeyRing ring;
    bool ctrlWasDown = false;
    std::array<LockState, 4> locks{};  // indexed by platform::LockKey
};

extern KeyboardState gKeyboard;

// What a key down does to the state; true when the event is consumed.
// `system` tells whether the system itself still holds Shift (for the
// release of both Shift keys) and the lock toggles.
bool keyboardKeyDown(int32_t code, platform::InputDevices* system);
bool keyboardKeyUp(int32_t code, platform::InputDevices* system);

// The key-pressed function: 19 the pause state, 1-255 the key table, 0
// "nothing down and not paused", anything else false.
bool keyTest(int32_t code);

// The lock key a code toggles (20, 45, 144, 145), or -1.
int32_t lockIndexOfKey(int32_t code);
void setLockByProgram(platform::LockKey key, bool on);
// Gives the keyboard every lock state the program set since the last round.
void applyPendingLocks(platform::InputDevices* system);
inline bool anyLockPending() {
    static_assert(std::tuple_size_v<decltype(gKeyboard.locks)> == 4);
    const auto& l = gKeyboard.locks;  // every pump asks: no loop
    return (int(l[0].pending) | int(l[1].pending) | int(l[2].pending) | int(l[3].pending)) != 0;
}
// Focus gained: nothing is down any more; lock states come from the system
// unless the program's own are still pending.
void keyboardFocusGained(platform::InputDevices* system);

void resetKeyboard();

}  // namespace kesto::gfx
