// The run-time's own window icon (ICON 1) and arrow cursor (CURSOR 4),
// drawn here as character art and turned into their resource bytes when
// the program is compiled.
//
// ICON 1: 1024 palette indices, 32 rows of 32, bottom row first (the form of
// icon pixels). CURSOR 4: hot spot x and y (one byte each), then the AND and
// the XOR plane, 128 bytes each, top row first, leftmost pixel in the high bit.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kesto::host {

namespace {

// The icon: a white K on a map tile of sky and grass, framed in black.
// '.' transparent, 'k' black, 'w' white, 'b' sky blue, 'g' and 'G' greens.
constexpr const char* kIconArt[32] = {
    "...kkkkkkkkkkkkkkkkkkkkkkkkkk...",
    "..kbbbbbbbbbbbbbbbbbbbbbbbbbbk..",
    ".kbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.",
    "kbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbk",
    "kbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbk",
    "kbbbbbbkkkkkkbbbbbbbbkkkkkkbbbbk",
    "kbbbbbbkwwwwkbbbbbbbkkwwwwkbbbbk",
    "kbbbbbbkwwwwkbbbbbbkkwwwwkkbbbbk",
    "kbbbbbbkwwwwkbbbbbkkwwwwkkbbbbbk",
    "kbbbbbbkwwwwkbbbbkkwwwwkkbbbbbbk",
    "kbbbbbbkwwwwkbbbkkwwwwkkbbbbbbbk",
    "kbbbbbbkwwwwkbbkkwwwwkkbbbbbbbbk",
    "kbbbbbbkwwwwkbkkwwwwkkbbbbbbbbbk",
    "kbbbbbbkwwwwkkkwwwwkkbbbbbbbbbbk",
    "kbbbbbbkwwwwkkwwwwkkbbbbbbbbbbbk",
    "kbbbbbbkwwwwkwwwwkkbbbbbbbbbbbbk",
    "kbbbbbbkwwwwwwwwkkbbbbbbbbbbbbbk",
    "kbbbbbbkwwwwkwwwwkkbbbbbbbbbbbbk",
    "kbbbbbbkwwwwkkwwwwkkbbbbbbbbbbbk",
    "kGggggGkwwwwkkkwwwwkkGggggGggggk",
    "kggggGgkwwwwkgkkwwwwkkgggGggggGk",
    "kgggGggkwwwwkgGkkwwwwkkgGggggGgk",
    "kggGgggkwwwwkGggkkwwwwkkggggGggk",
    "kgGggggkwwwwkggggkkwwwwkkggGgggk",
    "kGggggGkwwwwkgggGgkkwwwwkkGggggk",
    "kggggGgkwwwwkggGgggkkwwwwkkgggGk",
    "kgggGggkwwwwkgGggggGkkwwwwkggGgk",
    "kggGgggkkkkkkGggggGggkkkkkkgGggk",
    "kgGggggGggggGggggGggggGggggGgggk",
    ".kggggGggggGggggGggggGggggGgggk.",
    "..kggGggggGggggGggggGggggGgggk..",
    "...kkkkkkkkkkkkkkkkkkkkkkkkkk...",
};

// The arrow: white with a black outline, hot spot at its tip (0, 0).
constexpr const char* kCursorArt[20] = {
    "k...........", "kk..........", "kwk.........", "kwwk........", "kwwwk.......",
    "kwwwwk......", "kwwwwwk.....", "kwwwwwwk....", "kwwwwwwwk...", "kwwwwwwwwk..",
    "kwwwwwwwwwk.", "kwwwwwwkkkkk", "kwwwkwwk....", "kwwk.kwwk...", "kwk..kwwk...",
    "kk....kwwk..", "k.....kwwk..", ".......kwwk.", ".......kwwk.", "........kk..",
};

constexpr uint8_t iconIndex(char c) {
    switch (c) {
        case 'k': return 223;  // black
        case 'w': return 212;  // white
        case 'b': return 128;  // sky blue
        case 'g': return 80;   // green
        case 'G': return 82;   // darker green
        default: return 0;     // transparent
    }
}

constexpr std::array<uint8_t, 1024> makeIcon() {
    std::array<uint8_t, 1024> out{};
    for (int row = 0; row < 32; ++row)
        for (int x = 0; x < 32; ++x) out[size_t((31 - row) * 32 + x)] = iconIndex(kIconArt[row][x]);
    return out;
}

constexpr std::array<uint8_t, 258> makeCursor() {
    std::array<uint8_t, 258> out{};
    uint8_t* andPlane = out.data() + 2;
    uint8_t* xorPlane = out.data() + 130;
    for (int i = 0; i < 128; ++i) andPlane[i] = 0xFF;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; kCursorArt[y][x]; ++x) {
            const char c = kCursorArt[y][x];
            if (c == '.') continue;
            const uint8_t bit = uint8_t(0x80 >> (x & 7));
            andPlane[y * 4 + x / 8] = uint8_t(andPlane[y * 4 + x / 8] & ~bit);
            if (c == 'w') xorPlane[y * 4 + x / 8] = uint8_t(xorPlane[y * 4 + x / 8] | bit);
        }
    return out;
}

constexpr std::array<uint8_t, 1024> kIcon = makeIcon();
constexpr std::array<uint8_t, 258> kCursor = makeCursor();

}  // namespace

extern const uint8_t* const kIconResourceData = kIcon.data();
extern const std::size_t kIconResourceSize = kIcon.size();
extern const uint8_t* const kCursorResourceData = kCursor.data();
extern const std::size_t kCursorResourceSize = kCursor.size();

}  // namespace kesto::host
