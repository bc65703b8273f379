// Container reader: validates a container held in memory and gives typed,
// bounds-checked access to its sections. The bytes are not copied; the
// view points into them, so they must outlive it.
//
// Validation accepts what the run-time can read: the descriptor count,
// the section names, sizes that leave bytes unused and the unread sections
// IMPORT and PALETTE are not held against a container; only items that
// would run past the end of the data are. After parse() succeeds, every
// accessor below stays inside the data for every index below the section's
// count (importCount() and paletteCount() for the two unread sections).
// Cross references (element indices, icon indices of map cells) are not
// checked here; the loader and compiler deal with those.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "container/format.h"

namespace kesto::container {

enum class Magic { Kes, Rel, Bad };

// Start-up check: at least kMinContainerSize bytes and a known magic.
// Sets *message on failure ("container is 499 bytes; at least 500 are needed").
Magic checkMagic(std::span<const uint8_t> bytes, std::string* message = nullptr);

struct SectionInfo {
    uint32_t offset = 0;  // from the container start, at most the data's end
    uint32_t size = 0;    // as the descriptor says
    uint32_t count = 0;
    uint32_t used = 0;    // bytes from offset to the end of the last item read
    std::array<uint8_t, 8> name{};    // as stored; not read by the run-time
    std::array<uint32_t, 4> extra{};  // extra words 1..4
};

// Byte range inside the container: [offset, offset + size).
struct ByteRange {
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct TextBlockInfo {
    uint32_t languageId = 0;
    uint32_t codePage = 0;
    uint32_t firstItemOffset = 0;  // offset of item 0's length word
    uint32_t nonEmptyItems = 0;
};

// Packed pixel data preceded by its u32 size word (icons, pictures, phases).
struct PackedImage {
    uint32_t sizeWordOffset = 0;
    ByteRange packed;  // the bytes after the size word
};

struct MapInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t cellsOffset = 0;  // width x height cells of 8 bytes, row after row
};

struct MapCell {
    uint32_t icon = 0;
    uint32_t parameter = 0;
};

struct PictureInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    PackedImage image;
};

struct SpriteHeader {
    uint32_t phases = 0;      // per direction
    uint32_t directions = 0;
    uint32_t restPhases = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t delayMs = 0;
    uint32_t level = 0;
    double stepsPerCell = 0;
};

struct SpriteInfo {
    SpriteHeader header;
    uint32_t headerOffset = 0;
    uint32_t firstPhase = 0;  // index into the flat phase list (spritePhase)
    uint32_t phaseCount = 0;  // phases x directions
};

struct SoundInfo {
    uint32_t dataSize = 0;
    uint32_t rate = 0;
    uint16_t formatTag = 0;
    uint8_t channels = 0;
    uint8_t bits = 0;
    uint32_t formatHeaderSize = 0;  // 0 for PCM, else 18 + the header's extra-size field
    ByteRange data;                 // all data bytes, the format header included
};

class ContainerView {
public:
    // Validates bytes; on failure returns false and sets error to one line
    // without the file name ("section TEXT: item 12 runs past the end of the
    // data"). Bytes after the last section are allowed and ignored.
    bool parse(std::span<const uint8_t> bytes, std::string& error);

    std::span<const uint8_t> bytes() const { return bytes_; }
    const uint8_t* data() const { return bytes_.data(); }
    bool scrambled() const { return scrambled_; }
    uint32_t headerWord() const { return headerWord_; }
    uint32_t dataOffset() const { return dataOffset_; }
    uint32_t descriptorCount() const { return descriptorCount_; }  // header word 3, as stored
    uint64_t containerSize() const { return containerSize_; }      // data offset + all section sizes

    const SectionInfo& section(Section s) const { return sections_[index(s)]; }
    // Items to read: the descriptor's count, but for IMPORT and PALETTE only
    // as many as the data holds.
    uint32_t count(Section s) const;
    std::span<const uint8_t> sectionBytes(Section s) const;

    // IMPORT identifier k < importCount() (characters only): those of the
    // count that the data holds.
    uint32_t importCount() const { return static_cast<uint32_t>(importOffsets_.size()); }
    std::span<const uint8_t> importName(uint32_t k) const;

    // Element record i of GLOBAL, LOCAL or PROGRAM.
    ElementRecord element(Section forest, uint32_t i) const;

    double real(uint32_t k) const;
    bool boolean(uint32_t k) const { return boolByte(k) != 0; }
    uint8_t boolByte(uint32_t k) const;

    // TEXT: extra word 2 blocks of count items each. Item bytes are as
    // stored (scrambled in REL containers).
    uint32_t textBlockCount() const { return static_cast<uint32_t>(textBlocks_.size()); }
    const TextBlockInfo& textBlock(uint32_t b) const { return textBlocks_[b]; }
    ByteRange textItem(uint32_t block, uint32_t k) const;  // after the length word
    std::span<const uint8_t> textItemBytes(uint32_t block, uint32_t k) const;
    // Item bytes with the REL substitution undone.
    std::string textItemString(uint32_t block, uint32_t k) const;

    PackedImage icon(uint32_t k) const { return icons_[k]; }
    const MapInfo& map(uint32_t k) const { return maps_[k]; }
    MapCell mapCell(uint32_t k, uint32_t cell) const;  // cell < width x height
    const PictureInfo& picture(uint32_t k) const { return pictures_[k]; }
    const SpriteInfo& sprite(uint32_t k) const { return sprites_[k]; }
    PackedImage spritePhase(uint32_t k, uint32_t phase) const { return phases_[sprites_[k].firstPhase + phase]; }
    const SoundInfo& sound(uint32_t k) const { return sounds_[k]; }
    ByteRange music(uint32_t k) const { return music_[k]; }
    // PALETTE entry k < paletteCount() as stored: blue, green, red, 0.
    uint32_t paletteCount() const { return paletteEntries_; }
    std::array<uint8_t, 4> paletteEntry(uint32_t k) const;

private:
    bool parseHeader(std::string& error);
    SectionInfo readDescriptor(uint32_t s) const;
    bool parseSections(std::string& error);

    std::span<const uint8_t> bytes_;
    bool scrambled_ = false;
    uint32_t headerWord_ = 0;
    uint32_t dataOffset_ = 0;
    uint32_t descriptorCount_ = 0;
    uint64_t containerSize_ = 0;
    uint32_t paletteOffset_ = 0;
    uint32_t paletteEntries_ = 0;
    std::array<SectionInfo, kSectionCount> sections_{};

    // Offsets found while validating the variable-length sections. Parse
    // metadata only, bounded by the data size (every item needs >= 4 bytes).
    std::vector<uint32_t> importOffsets_;
    std::vector<TextBlockInfo> textBlocks_;
    std::vector<uint32_t> textItemOffsets_;  // block-major: [b * count + k]
    std::vector<PackedImage> icons_;
    std::vector<MapInfo> maps_;
    std::vector<PictureInfo> pictures_;
    std::vector<SpriteInfo> sprites_;
    std::vector<PackedImage> phases_;
    std::vector<SoundInfo> sounds_;
    std::vector<ByteRange> music_;

    friend class SectionParser;
};

}  // namespace kesto::container
