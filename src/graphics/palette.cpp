// Palette construction and the fixed tables derived from it.
#include "graphics/palette.h"

namespace kesto::gfx {
namespace {

// Base colour of each group; the group's first entry.
constexpr Rgb kGroupBase[kGroupCount] = {
    {255, 0, 0},     {255, 72, 72},   {255, 116, 116}, {255, 166, 158}, {255, 220, 210},
    {255, 114, 0},   {255, 198, 150}, {255, 182, 0},   {255, 192, 96},  {255, 255, 0},
    {255, 255, 128}, {255, 255, 192}, {178, 255, 0},   {0, 255, 0},     {128, 255, 128},
    {192, 255, 192}, {0, 255, 146},   {138, 255, 222}, {0, 255, 255},   {0, 186, 255},
    {124, 222, 255}, {0, 128, 255},   {0, 0, 255},     {72, 80, 255},   {128, 144, 255},
    {154, 192, 255}, {210, 238, 255}, {114, 0, 255},   {174, 0, 255},   {198, 162, 255},
    {255, 0, 255},   {255, 128, 255}, {255, 0, 138},   {255, 128, 192}, {255, 186, 210},
};

// Factors (/256) of the five darker shades after the base colour.
constexpr int kShadeFactor[kShadesPerGroup - 1] = {216, 176, 132, 88, 44};

// Integer division drops the fraction, and because the factors stay below 256 the result fits a
// byte: 255 at factor 216 is 55080 / 256, stored as 215.
constexpr uint8_t scaled(uint8_t component, int factor) {
    return static_cast<uint8_t>(factor * component / 256);
}

Palette makePalette() {
    Palette p{};  // 224..255 stay black
    p[kTransparentIndex] = kTransparentMarker;
    p[kShadowIndex] = kShadowMarker;
    for (int g = 0; g < kGroupCount; ++g) {
        const Rgb base = kGroupBase[g];
        // Six consecutive entries belong to a group. Group 0 starts at 2 and group 34 at 206, so
        // its last shade is 211, just before the grey ramp at 212.
        const int first = kFirstColourIndex + kShadesPerGroup * g;
        p[first] = base;
        for (int s = 0; s < kShadesPerGroup - 1; ++s) {
            const int f = kShadeFactor[s];
            p[first + 1 + s] = {scaled(base.red, f), scaled(base.green, f), scaled(base.blue, f)};
        }
    }
    for (int k = 0; k < kGreyLevels; ++k) {
        // 2805 is 11 * 255, so the ramp runs from exactly 255 at k = 0 through 231 at k = 1 to
        // exactly 0 at k = 11, which is kBlackIndex.
        const auto v = static_cast<uint8_t>((2805 - 255 * k) / 11);
        p[kFirstGreyIndex + k] = {v, v, v};
    }
    return p;
}

// Writing byte by byte keeps the layout little-endian whatever the host's byte order.
void putLe32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t getLe32(const uint8_t* at) {
    // The top byte is widened to unsigned first, since a value of 128 or more shifted by 24 would
    // not fit a signed int.
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

}  // namespace

// Built on the first call and shared afterwards; the reference stays valid for later callers.
const Palette& palette() {
    static const Palette p = makePalette();
    return p;
}

uint32_t rgbValueOf(int index) {
    // The range test comes before the array read, so a negative or too large index never reaches
    // the palette.
    if (index < kFirstColourIndex || index >= kColoursInUse) return 0;
    const Rgb c = palette()[index];
    return c.red + 256u * c.green + 65536u * c.blue;
}

uint8_t darkenedIndex(int index) {
    if (index < kFirstColourIndex || index >= kColoursInUse) return kBlackIndex;
    if (index < kFirstGreyIndex) {
        // Shades run from light to dark, so the next index is one step darker. Index 2 gives 3,
        // but 7 is the last shade of group 0 and turns black instead of running into group 1.
        const bool darkestShade = (index - kFirstColourIndex) % kShadesPerGroup == kShadesPerGroup - 1;
        return darkestShade ? kBlackIndex : static_cast<uint8_t>(index + 1);
    }
    // Greys move two steps down the ramp and stop at black: 212 gives 214, while 222 gives 223.
    return index + 2 <= kBlackIndex ? static_cast<uint8_t>(index + 2) : kBlackIndex;
}

void DisplayHeader::setSize(int32_t w, int32_t h) {
    putLe32(&bytes[4], static_cast<uint32_t>(w));
    putLe32(&bytes[8], static_cast<uint32_t>(h));
}

int32_t DisplayHeader::width() const { return static_cast<int32_t>(getLe32(&bytes[4])); }
int32_t DisplayHeader::height() const { return static_cast<int32_t>(getLe32(&bytes[8])); }

void buildDisplayHeader(DisplayHeader& header) {
    // Fields not written below rely on this zero fill, as do the high bytes of the 16-bit fields
    // and the fourth byte of each colour entry.
    header.bytes.fill(0);
    uint8_t* h = header.bytes.data();
    putLe32(h + 0, kBitmapHeaderSize);
    header.setSize(32, 32);
    h[12] = 1;    // planes (16-bit)
    h[14] = 8;    // bits per pixel (16-bit); compression, image size, resolution 0
    // For an 8-bit bitmap, zero means the full 256-entry colour table, which is what follows the
    // header.
    putLe32(h + 32, 0);              // colours used
    putLe32(h + 36, kColoursInUse);  // important colours
    const Palette& p = palette();
    for (int i = 0; i < 256; ++i) {
        uint8_t* e = h + kBitmapHeaderSize + 4 * i;
        e[0] = p[i].blue;
        e[1] = p[i].green;
        e[2] = p[i].red;
    }
}

void buildLogicalPalette(LogicalPalette& logical) {
    logical.version = 0x300;
    logical.entryCount = kColoursInUse;
    const Palette& p = palette();
    for (int i = 0; i < kColoursInUse; ++i) logical.entries[i] = {p[i].red, p[i].green, p[i].blue, 0};
}

void buildRgbValueTable(std::array<uint32_t, 256>& table) {
    for (int i = 0; i < 256; ++i) table[i] = rgbValueOf(i);
}

void buildDarkeningTable(std::array<uint8_t, 256>& table) {
    for (int i = 0; i < 256; ++i) table[i] = darkenedIndex(i);
}

}  // namespace kesto::gfx
