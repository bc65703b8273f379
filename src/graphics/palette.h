// The run-time's fixed 256-entry palette and the small tables derived from
// it: the display header, the logical palette, the RGB value table and the
// darkening table. Everything here is pure: the tables are written into
// caller storage, so the build-time table generator can use it too.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kesto::gfx {

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

using Palette = std::array<Rgb, 256>;

// Named palette indices.
inline constexpr uint8_t kTransparentIndex = 0;
inline constexpr uint8_t kShadowIndex = 1;
inline constexpr uint8_t kRedIndex = 2;
inline constexpr uint8_t kYellowIndex = 56;
inline constexpr uint8_t kGreenIndex = 80;
inline constexpr uint8_t kBlueIndex = 134;
inline constexpr uint8_t kWhiteIndex = 212;
inline constexpr uint8_t kBlackIndex = 223;

inline constexpr int kFirstColourIndex = 2;   // first entry of colour group 0
inline constexpr int kFirstGreyIndex = 212;   // grey ramp 212..223, white first
inline constexpr int kGroupCount = 35;
inline constexpr int kShadesPerGroup = 6;
inline constexpr int kGreyLevels = 12;
inline constexpr int kColoursInUse = 224;     // entries 224..255 are unused black

inline constexpr Rgb kTransparentMarker{149, 34, 140};
inline constexpr Rgb kShadowMarker{97, 30, 111};

// The whole palette, built by the construction rule (markers, 35 groups of a
// base colour and five darker shades, the grey ramp, unused black).
const Palette& palette();

// Colour number of an index (red + 256 green + 65536 blue); 0 for the two
// marker entries and for 224..255.
uint32_t rgbValueOf(int index);

// The index a shadow pixel turns index i into.
uint8_t darkenedIndex(int index);

// Device-independent bitmap header (40 bytes) followed by the 256 entries as
// blue, green, red, 0. Width and height are little-endian int32 at offsets 4
// and 8 and are overwritten per blit.
inline constexpr std::size_t kBitmapHeaderSize = 40;
inline constexpr std::size_t kDisplayHeaderSize = kBitmapHeaderSize + 256 * 4;
struct DisplayHeader {
    std::array<uint8_t, kDisplayHeaderSize> bytes{};
    void setSize(int32_t width, int32_t height);
    int32_t width() const;
    int32_t height() const;
};
void buildDisplayHeader(DisplayHeader& header);

// Logical palette handed to the windowing system: version 0x300, entries 0..223.
struct LogicalPaletteEntry {
    uint8_t red = 0, green = 0, blue = 0, flags = 0;
};
struct LogicalPalette {
    uint16_t version = 0;
    uint16_t entryCount = 0;
    std::array<LogicalPaletteEntry, kColoursInUse> entries{};
};
void buildLogicalPalette(LogicalPalette& logical);

void buildRgbValueTable(std::array<uint32_t, 256>& table);
void buildDarkeningTable(std::array<uint8_t, 256>& table);

}  // namespace kesto::gfx
