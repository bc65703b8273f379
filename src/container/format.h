// Byte layout of the program container: header, the 16 section descriptors,
// element records, the REL text scrambling, and little-endian helpers shared
// by the reader, the writer and the executable tools.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kesto::container {

// Section numbers; element records refer to sections by these positions.
enum class Section : uint32_t {
    Import = 0,
    Class = 1,
    Global = 2,
    Local = 3,
    Program = 4,
    Struc = 5,
    Real = 6,
    Text = 7,
    Bool = 8,
    Picture = 9,   // icons, 32x32
    Map = 10,
    Backgrnd = 11, // pictures of any size
    Sprite = 12,
    Sound = 13,
    Music = 14,
    Palette = 15,
};

inline constexpr uint32_t kSectionCount = 16;
inline constexpr uint32_t kHeaderSize = 16;
inline constexpr uint32_t kDescriptorSize = 32;
inline constexpr uint32_t kDataOffset = kHeaderSize + kSectionCount * kDescriptorSize;  // 528
inline constexpr uint32_t kMinContainerSize = 500;
inline constexpr uint32_t kElementRecordSize = 32;
inline constexpr uint32_t kSpriteHeaderSize = 32;
inline constexpr uint32_t kMapCellSize = 8;
inline constexpr uint32_t kWaveFormatHeaderSize = 18;  // ends with the u16 extra-size field
inline constexpr uint16_t kFormatPcm = 1;

// Header word 4 belongs to the authoring tool; our writer puts this there.
inline constexpr uint32_t kDefaultHeaderWord = 0;

// Names as stored in the descriptors: upper case, padded with blanks to 8.
inline constexpr std::array<std::string_view, kSectionCount> kSectionNames = {
    "IMPORT  ", "CLASS   ", "GLOBAL  ", "LOCAL   ", "PROGRAM ", "STRUC   ", "REAL    ", "TEXT    ",
    "BOOL    ", "PICTURE ", "MAP     ", "BACKGRND", "SPRITE  ", "SOUND   ", "MUSIC   ", "PALETTE ",
};

constexpr uint32_t index(Section s) { return static_cast<uint32_t>(s); }
// The name without its padding, for messages ("TEXT").
std::string_view sectionLabel(Section s);
std::string_view sectionLabel(uint32_t section);

// The first four bytes of a container.
inline constexpr std::array<uint8_t, 4> kMagicKes = {'K', 'E', 'S', 1};
inline constexpr std::array<uint8_t, 4> kMagicRel = {'R', 'E', 'L', 1};

// REL containers store every text byte t as kRelScrambleConstant - t
// (mod 256). The substitution is its own inverse.
inline constexpr uint8_t kRelScrambleConstant = 0xA7;
constexpr uint8_t scrambleTextByte(uint8_t b) { return static_cast<uint8_t>(kRelScrambleConstant - b); }
constexpr uint8_t unscrambleTextByte(uint8_t b) { return static_cast<uint8_t>(kRelScrambleConstant - b); }

// Element record flags.
inline constexpr uint32_t kFlagHasChildren = 1u << 0;
inline constexpr uint32_t kFlagHasSibling = 1u << 1;
inline constexpr uint32_t kFlagsSwitchedOff = (1u << 4) | (1u << 7);

// One 32-byte element record of GLOBAL, LOCAL or PROGRAM.
struct ElementRecord {
    uint32_t flags = 0;
    int32_t refSection = 0;   // 0 IMPORT, 2 GLOBAL, 3 LOCAL
    int32_t refIndex = 0;
    int32_t dataSection = -1;
    int32_t dataIndex = -1;
    int32_t iconIndex = -1;   // authoring tool only
    int32_t nameIndex = -1;   // TEXT item of the name or comment
    int32_t typeId = 0;

    bool hasChildren() const { return (flags & kFlagHasChildren) != 0; }
    bool hasSibling() const { return (flags & kFlagHasSibling) != 0; }
    bool switchedOff() const { return (flags & kFlagsSwitchedOff) != 0; }
    bool operator==(const ElementRecord&) const = default;
};

// Little-endian access; callers have checked the bounds.
inline uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t readU64(const uint8_t* p) {
    return static_cast<uint64_t>(readU32(p)) | (static_cast<uint64_t>(readU32(p + 4)) << 32);
}
inline int32_t readI32(const uint8_t* p) { return static_cast<int32_t>(readU32(p)); }
inline double readF64(const uint8_t* p) {
    uint64_t bits = readU64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
inline void writeU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void writeU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void writeU64(uint8_t* p, uint64_t v) {
    writeU32(p, static_cast<uint32_t>(v));
    writeU32(p + 4, static_cast<uint32_t>(v >> 32));
}

ElementRecord decodeElementRecord(const uint8_t* p);
void encodeElementRecord(const ElementRecord& r, uint8_t* p);

}  // namespace kesto::container
