// Key translation from GDK key symbols and kernel key codes to Windows
// virtual-key codes, extended flags and scan codes; typed characters.
#include "platform/desktop/desktop_keys.h"

#include <gdk/gdk.h>
#include <iconv.h>

#include <array>
#include <cstdio>

namespace kesto::platform::desktop {
namespace {

struct SymbolKey {
    uint32_t keyval;
    int32_t key;
    bool extended;
};

// Keys whose code follows from the symbol alone. The keypad symbols carry
// the Num Lock state: with it off the keypad reports the cursor keys
// without the extended flag, which tells them from the cursor block.
constexpr SymbolKey kSymbolKeys[] = {
    {GDK_KEY_Escape, 27, false},      {GDK_KEY_Tab, 9, false},           {GDK_KEY_ISO_Left_Tab, 9, false},
    {GDK_KEY_BackSpace, 8, false},    {GDK_KEY_Return, 13, false},       {GDK_KEY_space, 32, false},
    {GDK_KEY_Shift_L, 16, false},     {GDK_KEY_Shift_R, 16, false},      {GDK_KEY_Control_L, 17, false},
    {GDK_KEY_Control_R, 17, true},    {GDK_KEY_Alt_L, 18, false},        {GDK_KEY_Meta_L, 18, false},
    {GDK_KEY_Alt_R, 18, true},        {GDK_KEY_Meta_R, 18, true},        {GDK_KEY_ISO_Level3_Shift, 18, true},
    {GDK_KEY_Caps_Lock, 20, false},   {GDK_KEY_Pause, 19, false},        {GDK_KEY_Break, 19, false},
    {GDK_KEY_Num_Lock, 144, true},    {GDK_KEY_Scroll_Lock, 145, false}, {GDK_KEY_Print, 44, true},
    {GDK_KEY_Sys_Req, 44, true},      {GDK_KEY_Super_L, 91, true},       {GDK_KEY_Super_R, 92, true},
    {GDK_KEY_Menu, 93, true},         {GDK_KEY_Home, 36, true},          {GDK_KEY_End, 35, true},
    {GDK_KEY_Page_Up, 33, true},      {GDK_KEY_Page_Down, 34, true},     {GDK_KEY_Left, 37, true},
    {GDK_KEY_Up, 38, true},           {GDK_KEY_Right, 39, true},         {GDK_KEY_Down, 40, true},
    {GDK_KEY_Insert, 45, true},       {GDK_KEY_Delete, 46, true},        {GDK_KEY_Clear, 12, false},
    {GDK_KEY_KP_Enter, 13, true},     {GDK_KEY_KP_Divide, 111, true},    {GDK_KEY_KP_Multiply, 106, false},
    {GDK_KEY_KP_Subtract, 109, false}, {GDK_KEY_KP_Add, 107, false},     {GDK_KEY_KP_Decimal, 110, false},
    {GDK_KEY_KP_Separator, 110, false}, {GDK_KEY_KP_Home, 36, false},    {GDK_KEY_KP_End, 35, false},
    {GDK_KEY_KP_Page_Up, 33, false},  {GDK_KEY_KP_Page_Down, 34, false}, {GDK_KEY_KP_Left, 37, false},
    {GDK_KEY_KP_Up, 38, false},       {GDK_KEY_KP_Right, 39, false},     {GDK_KEY_KP_Down, 40, false},
    {GDK_KEY_KP_Begin, 12, false},    {GDK_KEY_KP_Insert, 45, false},    {GDK_KEY_KP_Delete, 46, false},
};

// The punctuation keys of the US layout, by the symbol on their first level.
constexpr SymbolKey kPunctuation[] = {
    {GDK_KEY_grave, 192, false},     {GDK_KEY_minus, 189, false},   {GDK_KEY_equal, 187, false},
    {GDK_KEY_backslash, 220, false}, {GDK_KEY_bracketleft, 219, false}, {GDK_KEY_bracketright, 221, false},
    {GDK_KEY_semicolon, 186, false}, {GDK_KEY_apostrophe, 222, false}, {GDK_KEY_comma, 188, false},
    {GDK_KEY_period, 190, false},    {GDK_KEY_slash, 191, false},   {GDK_KEY_less, 226, false},
};

// Virtual-key codes by the key's place on the keyboard (kernel codes 0-88),
// for keys whose symbol names no code (other layouts, dead keys).
constexpr std::array<uint8_t, 89> kKeyByPlace = {
    0,   27,  '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 189, 187, 8,   9,   'Q', 'W',
    'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', 219, 221, 13,  17,  'A', 'S', 'D', 'F', 'G', 'H',
    'J', 'K', 'L', 186, 222, 192, 16,  220, 'Z', 'X', 'C', 'V', 'B', 'N', 'M', 188, 190, 191,
    16,  106, 18,  32,  20,  112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 144, 145, 103,
    104, 105, 109, 100, 101, 102, 107, 97,  98,  99,  96,  110, 0,   0,   226, 122, 123,
};

// Set-1 scan codes of the keys outside the main block, by kernel code; the
// extended ones carry the E0 prefix, which is the extended flag.
struct PlaceScan {
    uint32_t evdev;
    uint8_t scan;
};
constexpr PlaceScan kExtendedPlaces[] = {
    {96, 0x1C},  {97, 0x1D},  {98, 0x35},  {99, 0x37},  {100, 0x38}, {102, 0x47}, {103, 0x48},
    {104, 0x49}, {105, 0x4B}, {106, 0x4D}, {107, 0x4F}, {108, 0x50}, {109, 0x51}, {110, 0x52},
    {111, 0x53}, {125, 0x5B}, {126, 0x5C}, {127, 0x5D},
};
constexpr uint32_t kPauseEvdev = 119;
constexpr uint8_t kPauseScan = 0x45;

// Scan codes by virtual key for events whose key code is unknown (keys
// synthesised by tools): enough for the codes the run-time tells apart.
uint8_t scanForKey(int32_t key, bool extended, uint32_t keyval) {
    if (key == 16) return keyval == GDK_KEY_Shift_R ? 0x36 : 0x2A;
    if (key == 17) return 0x1D;
    if (key == 18) return 0x38;
    if (key == 13) return 0x1C;
    if (key == 19) return kPauseScan;
    (void)extended;
    return 0;
}

uint8_t scanForPlace(uint32_t evdev, bool& known) {
    known = true;
    if (evdev >= 1 && evdev <= 88) return uint8_t(evdev);  // set 1 and the kernel agree here
    if (evdev == kPauseEvdev) return kPauseScan;
    for (const PlaceScan& p : kExtendedPlaces)
        if (p.evdev == evdev) return p.scan;
    known = false;
    return 0;
}

int32_t keyForCharacterSymbol(uint32_t base) {
    const uint32_t upper = gdk_keyval_to_upper(base);
    if (upper >= 'A' && upper <= 'Z') return int32_t(upper);
    if (base >= '0' && base <= '9') return int32_t(base);
    for (const SymbolKey& p : kPunctuation)
        if (p.keyval == base) return p.key;
    return 0;
}

}  // namespace

KeyCode translateKey(const KeySource& source) {
    KeyCode out;
    bool found = false;
    for (const SymbolKey& s : kSymbolKeys) {
        if (s.keyval == source.keyval) {
            out.key = s.key;
            out.extended = s.extended;
            found = true;
            break;
        }
    }
    if (!found && source.keyval >= GDK_KEY_KP_0 && source.keyval <= GDK_KEY_KP_9) {
        out.key = 96 + int32_t(source.keyval - GDK_KEY_KP_0);
        found = true;
    }
    if (!found && source.keyval >= GDK_KEY_F1 && source.keyval <= GDK_KEY_F24) {
        out.key = 112 + int32_t(source.keyval - GDK_KEY_F1);
        found = true;
    }
    if (!found) out.key = keyForCharacterSymbol(source.baseKeyval ? source.baseKeyval : source.keyval);
    if (!out.key && source.evdevCode < kKeyByPlace.size()) out.key = kKeyByPlace[source.evdevCode];
    bool known = false;
    const uint8_t placeScan = scanForPlace(source.evdevCode, known);
    out.scanCode = known ? placeScan : scanForKey(out.key, out.extended, source.keyval);
    // The symbol decides left and right, whatever key a tool pressed for it.
    if (source.keyval == GDK_KEY_Shift_R) out.scanCode = 0x36;
    if (source.keyval == GDK_KEY_Shift_L) out.scanCode = 0x2A;
    return out;
}

int32_t unicodeToCodePage(uint32_t codePoint, int32_t codePage) {
    if (codePoint < 0x80) return int32_t(codePoint);
    static int32_t openPage = -1;
    static iconv_t converter = iconv_t(-1);
    if (openPage != codePage) {
        if (converter != iconv_t(-1)) iconv_close(converter);
        char name[16];
        std::snprintf(name, sizeof name, "CP%d", int(codePage));
        converter = iconv_open(name, "UTF-32LE");
        openPage = codePage;
    }
    if (converter == iconv_t(-1)) return -1;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    uint8_t in[4] = {uint8_t(codePoint), uint8_t(codePoint >> 8), uint8_t(codePoint >> 16), uint8_t(codePoint >> 24)};
    char out[8];
    char* inp = reinterpret_cast<char*>(in);
    char* outp = out;
    size_t inLeft = sizeof in, outLeft = sizeof out;
    if (iconv(converter, &inp, &inLeft, &outp, &outLeft) == size_t(-1)) return -1;
    if (sizeof out - outLeft != 1) return -1;  // a double-byte character: not one byte
    return uint8_t(out[0]);
}

int32_t typedCharacter(uint32_t keyval, CharModifiers modifiers, int32_t codePage) {
    switch (keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter: return 13;
        case GDK_KEY_Tab:
        case GDK_KEY_ISO_Left_Tab: return 9;
        case GDK_KEY_BackSpace: return 8;
        case GDK_KEY_Escape: return 27;
        default: break;
    }
    const uint32_t unicode = gdk_keyval_to_unicode(keyval);
    if (unicode == 0) return -1;
    if (modifiers.control && !modifiers.alt) {
        const uint32_t upper = gdk_keyval_to_upper(keyval);
        if (upper >= 'A' && upper <= 'Z') return int32_t(upper - 'A' + 1);
        return -1;  // Ctrl with anything else types nothing
    }
    return unicodeToCodePage(unicode, codePage);
}

}  // namespace kesto::platform::desktop
