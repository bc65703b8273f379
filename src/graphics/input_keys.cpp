// Key code translation, the key table and ring, Ctrl and right-Alt
// handling, pause and the lock keys.
#include "graphics/input_keys.h"

#include "graphics/redraw.h"

namespace kesto::gfx {

KeyboardState gKeyboard;

namespace {

// Navigation codes that the keypad sends without the extended flag (Num
// Lock off), and the keypad digit or point each stands for.
struct KeypadCode {
    int32_t from, to;
};
constexpr KeypadCode kKeypadCodes[] = {
    {12, 101}, {33, 105}, {34, 99}, {35, 97}, {36, 103}, {37, 100},
    {38, 104}, {39, 102}, {40, 98}, {45, 96}, {46, 110},
};

constexpr int32_t kLockKeyCodes[4] = {144, 20, 145, 45};  // in platform::LockKey order

void setDown(int32_t code) {
    if (code < 0 || code > 255 || gKeyboard.down[code]) return;
    gKeyboard.down[code] = true;
    ++gKeyboard.keysDown;
}

void clearDown(int32_t code) {
    if (code < 0 || code > 255 || !gKeyboard.down[code]) return;
    gKeyboard.down[code] = false;
    --gKeyboard.keysDown;
}

bool systemHoldsShift(platform::InputDevices* system) { return system && system->keyDown(kKeyShift); }

void readLockFromSystem(int32_t index, platform::InputDevices* system) {
    LockState& lock = gKeyboard.locks[index];
    if (!lock.pending && system) lock.on = system->lockState(platform::LockKey(index));
}

// The system sends a left Ctrl press just before a right Alt press (AltGr);
// the program must see only the Alt.
void dropCtrlBeforeRightAlt() {
    if (gKeyboard.ring.empty() || gKeyboard.ring.newest() != kKeyCtrl) return;
    gKeyboard.ring.dropNewest();
    if (!gKeyboard.ctrlWasDown && gKeyboard.down[kKeyCtrl]) clearDown(kKeyCtrl);
}

}  // namespace

int32_t translateKeyCode(int32_t key, bool extended, uint8_t scanCode) {
    if (!extended) {
        for (const KeypadCode& k : kKeypadCodes)
            if (k.from == key) return k.to;
    } else {
        if (key == 13) return kKeypadEnter;
        if (key == kKeyCtrl) return kKeyRightCtrl;
        if (key == kKeyAlt) return kKeyRightAlt;
    }
    if (key == kKeyShift && scanCode == kRightShiftScanCode) return kKeyRightShift;
    return key;
}

void KeyRing::push(int32_t code) {
    codes_[write_] = code;
    write_ = (write_ + 1) % kSlots;
    if (write_ == read_) read_ = (read_ + 1) % kSlots;
}

int32_t KeyRing::pop() {
    if (empty()) return 0;
    const int32_t code = codes_[read_];
    read_ = (read_ + 1) % kSlots;
    return code;
}

int32_t KeyRing::newest() const { return empty() ? 0 : codes_[(write_ + kSlots - 1) % kSlots]; }

void KeyRing::dropNewest() {
    if (!empty()) write_ = (write_ + kSlots - 1) % kSlots;
}

int32_t lockIndexOfKey(int32_t code) {
    for (int32_t i = 0; i < 4; ++i)
        if (kLockKeyCodes[i] == code) return i;
    return -1;
}

bool keyboardKeyDown(int32_t code, platform::InputDevices* system) {
    if (paused()) {  // the key only ends the pause
        setPaused(false);
        return false;
    }
    if (code == kKeyPause) {
        setPaused(true);
        return false;
    }
    if (code == kKeyCtrl) gKeyboard.ctrlWasDown = gKeyboard.down[kKeyCtrl];
    if (const int32_t lock = lockIndexOfKey(code); lock >= 0) readLockFromSystem(lock, system);
    if (code == kKeyRightAlt) dropCtrlBeforeRightAlt();
    setDown(code);
    gKeyboard.ring.push(code);
    return code == kKeyAlt || code == kKeyF10;  // keep the system menu away
}

bool keyboardKeyUp(int32_t code, platform::InputDevices* system) {
    clearDown(code);
    // Releasing both Shift keys at once may bring only one key-up.
    if (code == kKeyShift && gKeyboard.down[kKeyRightShift] && !systemHoldsShift(system)) clearDown(kKeyRightShift);
    if (code == kKeyRightShift && gKeyboard.down[kKeyShift] && !systemHoldsShift(system)) clearDown(kKeyShift);
    return code == kKeyAlt || code == kKeyF10;
}

bool keyTest(int32_t code) {
    if (code == kKeyPause) return paused();
    if (code == 0) return gKeyboard.keysDown == 0 && !paused();
    if (code < 0 || code > 255) return false;
    return gKeyboard.down[code];
}

void setLockByProgram(platform::LockKey key, bool on) {
    LockState& lock = gKeyboard.locks[size_t(key)];
    lock.on = on;
    lock.pending = true;
}

void applyPendingLocks(platform::InputDevices* system) {
    for (size_t i = 0; i < gKeyboard.locks.size(); ++i) {
        LockState& lock = gKeyboard.locks[i];
        if (!lock.pending) continue;
        lock.pending = false;
        if (system) system->setLockState(platform::LockKey(i), lock.on);
    }
}

void keyboardFocusGained(platform::InputDevices* system) {
    gKeyboard.down.fill(false);
    gKeyboard.keysDown = 0;
    for (int32_t i = 0; i < 4; ++i) readLockFromSystem(i, system);
}

void resetKeyboard() {
    gKeyboard = KeyboardState{};
    setPaused(false);
}

}  // namespace kesto::gfx
