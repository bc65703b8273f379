/*
 * Translates the browser's physical key names (KeyboardEvent.code) into Windows virtual-key
 * numbers, scan codes and the extended flag, and works out the character a key press types.
 * Letters, digits and function keys are computed from the name, and the remaining keys come from a
 * table searched in order. The character step goes back through the key lookup only for Ctrl
 * combinations. Nothing here keeps state between calls, so the functions can be called in any
 * order.
 */
#include "platform/web/web_keys.h"

namespace kesto::platform::web {
namespace {

// The extended flag tells apart keys that share a scan code: 0x47 is Numpad7 without it and Home
// with it.
struct CodeEntry {
    const char* code;
    int32_t key;
    uint8_t scan;
    bool extended;
};

// Named keys; letters, digits and function keys are computed below.
constexpr CodeEntry kCodes[] = {
    {"Escape", 27, 0x01, false},        {"Backquote", 192, 0x29, false},   {"Minus", 189, 0x0C, false},
    {"Equal", 187, 0x0D, false},        {"Backspace", 8, 0x0E, false},     {"Tab", 9, 0x0F, false},
    {"BracketLeft", 219, 0x1A, false},  {"BracketRight", 221, 0x1B, false}, {"Enter", 13, 0x1C, false},
    {"ControlLeft", 17, 0x1D, false},   {"ControlRight", 17, 0x1D, true},  {"Semicolon", 186, 0x27, false},
    {"Quote", 222, 0x28, false},        {"ShiftLeft", 16, 0x2A, false},    {"Backslash", 220, 0x2B, false},
    {"Comma", 188, 0x33, false},        {"Period", 190, 0x34, false},      {"Slash", 191, 0x35, false},
    {"ShiftRight", 16, 0x36, false},    {"NumpadMultiply", 106, 0x37, false}, {"AltLeft", 18, 0x38, false},
    {"AltRight", 18, 0x38, true},       {"Space", 32, 0x39, false},        {"CapsLock", 20, 0x3A, false},
    {"NumLock", 144, 0x45, true},       {"ScrollLock", 145, 0x46, false},  {"Numpad7", 103, 0x47, false},
    {"Numpad8", 104, 0x48, false},      {"Numpad9", 105, 0x49, false},     {"NumpadSubtract", 109, 0x4A, false},
    {"Numpad4", 100, 0x4B, false},      {"Numpad5", 101, 0x4C, false},     {"Numpad6", 102, 0x4D, false},
    {"NumpadAdd", 107, 0x4E, false},    {"Numpad1", 97, 0x4F, false},      {"Numpad2", 98, 0x50, false},
    {"Numpad3", 99, 0x51, false},       {"Numpad0", 96, 0x52, false},      {"NumpadDecimal", 110, 0x53, false},
    {"IntlBackslash", 226, 0x56, false}, {"NumpadEnter", 13, 0x1C, true},  {"NumpadDivide", 111, 0x35, true},
    {"PrintScreen", 44, 0x37, true},    {"Pause", 19, 0x45, false},        {"Home", 36, 0x47, true},
    {"ArrowUp", 38, 0x48, true},        {"PageUp", 33, 0x49, true},        {"ArrowLeft", 37, 0x4B, true},
    {"ArrowRight", 39, 0x4D, true},     {"End", 35, 0x4F, true},           {"ArrowDown", 40, 0x50, true},
    {"PageDown", 34, 0x51, true},       {"Insert", 45, 0x52, true},        {"Delete", 46, 0x53, true},
    {"MetaLeft", 91, 0x5B, true},       {"MetaRight", 92, 0x5C, true},     {"ContextMenu", 93, 0x5D, true},
};

// Scan codes of A-Z in alphabetical order, and of the digits 1-9 then 0.
constexpr uint8_t kLetterScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Takes the part of the name after the F and writes `out` only on success. The two-character limit
// also keeps n below 100.
bool functionKey(std::string_view rest, WebKey& out) {
    int32_t n = 0;
    if (rest.empty() || rest.size() > 2) return false;
    for (const char c : rest) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 12) return false;
    // F1 to F10 have consecutive scan codes but F11 and F12 do not follow on: F5 gives key 116 and
    // scan 0x3F, F11 gives 122 and 0x57.
    out = {111 + n, uint8_t(n <= 10 ? 0x3A + n : 0x57 + (n - 11)), false};
    return true;
}

}  // namespace

// On false `out` is left untouched, so a caller must check the result before reading it.
bool keyForCode(std::string_view code, WebKey& out) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
        // KeyQ gives key 81 and, from index 16, scan 0x10.
        out = {code[3], kLetterScans[code[3] - 'A'], false};
        return true;
    }
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
        const int32_t d = code[5] - '0';
        // The 0 key sits after 9 in scan order, so Digit1 gives 0x02, Digit9 0x0A and Digit0 0x0B.
        out = {'0' + d, uint8_t(d == 0 ? 0x0B : 0x01 + d), false};
        return true;
    }
    if (code.size() >= 2 && code[0] == 'F' && functionKey(code.substr(1), out)) return true;
    for (const CodeEntry& e : kCodes) {
        if (code == e.code) {
            out = {e.key, e.scan, e.extended};
            return true;
        }
    }
    return false;
}

// Returns 0 when the press types nothing. The four editing keys are tested before Ctrl, so they
// give their control codes whether or not it is held.
int32_t typedCharacter(std::string_view code, int32_t printable, bool ctrl) {
    if (code == "Enter" || code == "NumpadEnter") return 13;
    if (code == "Backspace") return 8;
    if (code == "Tab") return 9;
    if (code == "Escape") return 27;
    if (ctrl) {
        WebKey k;
        // Ctrl+C gives 67 - 65 + 1 = 3.
        if (keyForCode(code, k) && k.key >= 'A' && k.key <= 'Z') return k.key - 'A' + 1;
        return 0;
    }
    return printable >= 32 && printable != 127 ? printable : 0;
}

}  // namespace kesto::platform::web
