// Container validation and typed access. The run-time reads the 16
// descriptors at their fixed places and each section's items from the
// section's start, trusting the sizes and counts; so is this reader, except
// that no item may run past the end of the data. All arithmetic on sizes
// read from the data is done in 64 bits, and every count is compared with
// the bytes left before anything is reserved for it.
#include "container/reader.h"

#include <algorithm>
#include <cstdio>

namespace kesto::container {

namespace {

// Printable ASCII stays as it is and other bytes become \x and two hex digits, so a message stays
// on one line: the bytes 41 42 00 0a give "AB\x00\x0a" between the quotes.
std::string quoted(std::span<const uint8_t> bytes) {
    std::string s = "\"";
    for (uint8_t b : bytes) {
        if (b >= 0x20 && b < 0x7f) {
            s += static_cast<char>(b);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", b);
            s += buf;
        }
    }
    return s + "\"";
}

std::string num(uint64_t v) { return std::to_string(v); }

}  // namespace

// The size test comes first because the four-byte comparisons, and the header fields that
// parseHeader reads next, rely on it. message may be null when only the answer matters; it is left
// alone on success.
Magic checkMagic(std::span<const uint8_t> bytes, std::string* message) {
    if (bytes.size() < kMinContainerSize) {
        if (message)
            *message = "container is " + num(bytes.size()) + " bytes; at least " + num(kMinContainerSize) +
                       " are needed";
        return Magic::Bad;
    }
    if (std::memcmp(bytes.data(), kMagicKes.data(), 4) == 0) return Magic::Kes;
    if (std::memcmp(bytes.data(), kMagicRel.data(), 4) == 0) return Magic::Rel;
    if (message) *message = "wrong magic " + quoted(bytes.first(4)) + " (expected \"KES\" or \"REL\" and byte 1)";
    return Magic::Bad;
}

// Walks one section's items with a cursor that can never pass the section's
// end; every failure becomes "section NAME: ...".
class SectionParser {
public:
    // start: where the section begins, possibly beyond the data.
    SectionParser(ContainerView& view, Section s, uint64_t start, std::string& error)
        : v_(view), s_(s), error_(error), base_(view.data()) {
        end_ = view.bytes().size();
        // Clamping keeps pos_ <= end_, on which left() depends. With 1000 bytes of data and a
        // start of 1200, pos_ is 1000, left() is 0 and beyondData_ remembers the difference. A
        // start of exactly 1000 does not count as beyond.
        pos_ = std::min(start, end_);
        first_ = pos_;
        beyondData_ = start > end_;
        count_ = view.section(s).count;
    }

    bool run();
    // Bytes from the section's start to the end of its last item read.
    uint32_t used() const { return static_cast<uint32_t>(pos_ - first_); }

private:
    // Returns false so that a check can report and leave in one statement.
    bool fail(const std::string& what) {
        error_ = "section " + std::string(sectionLabel(s_)) + ": " + what;
        return false;
    }
    // Cannot wrap, because pos_ moves only over bytes already known to be there.
    uint64_t left() const { return end_ - pos_; }
    // Fails unless n more bytes of item k are there.
    bool need(uint64_t n, uint32_t k) {
        // Comparing with left() instead of adding n to pos_ leaves no sum to check for overflow.
        if (n <= left()) return true;
        return fail("item " + num(k) + " runs past the end of the data");
    }
    // Fails when count items of at least minSize bytes cannot fit.
    bool countFits(uint64_t minSize) {
        // A lower bound only: it stops an absurd count before reserve() is called for it. Items of
        // variable length still need their own checks as they are read.
        if (static_cast<uint64_t>(count_) * minSize <= left()) return true;
        return fail(num(count_) + " items cannot fit in the " + num(left()) + " bytes left");
    }
    // One check covers the whole run, and nothing is stored per item; element(), real() and
    // boolByte() compute the address from the section's offset instead.
    bool fixedItems(uint64_t itemSize) {
        if (!countFits(itemSize)) return false;
        pos_ += count_ * itemSize;
        return true;
    }
    // A section with something to read must start inside the data.
    bool startsInside(bool hasItems) {
        // An empty section may lie anywhere, even past the end, since none of its bytes are read.
        if (!beyondData_ || !hasItems) return true;
        return fail("starts beyond the end of the data (" + num(end_) + " bytes)");
    }
    // Does no check of its own; the caller must have made sure that four bytes are left.
    uint32_t u32() {
        uint32_t v = readU32(base_ + pos_);
        pos_ += 4;
        return v;
    }
    // A u32 size followed by that many bytes.
    bool packedImage(uint32_t k, PackedImage& out) {
        // The stored range leaves out the size word. With pos_ at 100 and a size of 20,
        // sizeWordOffset is 100, packed is {104, 20} and pos_ ends at 124. The casts lose nothing
        // because parse() refuses data whose offsets would not fit 32 bits.
        if (!need(4, k)) return false;
        out.sizeWordOffset = static_cast<uint32_t>(pos_);
        uint32_t n = u32();
        if (!need(n, k)) return false;
        out.packed = {static_cast<uint32_t>(pos_), n};
        pos_ += n;
        return true;
    }

    bool imports();
    bool palette();
    bool texts();
    bool icons();
    bool maps();
    bool pictures();
    bool sprites();
    bool sounds();
    bool music();

    // Results go straight into the view's lists, so a failure leaves the items read before it in
    // place.
    ContainerView& v_;
    Section s_;
    std::string& error_;
    const uint8_t* base_;
    uint64_t pos_ = 0;
    uint64_t first_ = 0;
    uint64_t end_ = 0;
    bool beyondData_ = false;
    uint32_t count_ = 0;
};

bool SectionParser::run() {
    // TEXT is the exception: its count is the number of items per language block and extra[1] the
    // number of blocks. With no blocks there is nothing to read, whatever the count says.
    const bool hasItems = s_ == Section::Text ? v_.section(s_).extra[1] > 0 : count_ > 0;
    // These sections are dealt with before the start is checked, so a bad position of theirs never
    // rejects the container. CLASS and STRUC do not move the cursor, so used() is 0 for them.
    switch (s_) {
        case Section::Import: return imports();
        case Section::Class:
        case Section::Struc: return true;  // opaque to the run-time
        case Section::Palette: return palette();
        default: break;
    }
    if (!startsInside(hasItems)) return false;
    switch (s_) {
        case Section::Global:
        case Section::Local:
        case Section::Program: return fixedItems(kElementRecordSize);
        case Section::Real: return fixedItems(8);
        case Section::Text: return texts();
        case Section::Bool: return fixedItems(1);
        case Section::Picture: return icons();
        case Section::Map: return maps();
        case Section::Backgrnd: return pictures();
        case Section::Sprite: return sprites();
        case Section::Sound: return sounds();
        case Section::Music: return music();
        default: break;
    }
    return fail("unknown section");
}

// The run-time never reads IMPORT: the identifiers that can be read are
// kept for the tools, the rest are no error.
bool SectionParser::imports() {
    // Each identifier is a length byte and that many characters: a length of 3 moves the cursor by
    // 4. The list grows item by item, with no reserve(), because count_ has not been checked
    // against the data here.
    for (uint32_t k = 0; k < count_ && left() >= 1; ++k) {
        const uint8_t n = base_[pos_];
        // The first identifier that does not fit ends the list, since the place of the next one
        // depends on its length.
        if (1 + static_cast<uint64_t>(n) > left()) break;
        v_.importOffsets_.push_back(static_cast<uint32_t>(pos_));
        pos_ += 1 + n;
    }
    return true;
}

// Nor PALETTE: as many entries as the data holds.
bool SectionParser::palette() {
    // An entry takes 4 bytes, so a count of 256 with 102 bytes left gives 25 entries; the 2 odd
    // bytes are not consumed.
    v_.paletteEntries_ = static_cast<uint32_t>(std::min<uint64_t>(count_, left() / 4));
    v_.paletteOffset_ = static_cast<uint32_t>(pos_);
    pos_ += 4 * static_cast<uint64_t>(v_.paletteEntries_);
    return true;
}

bool SectionParser::texts() {
    uint32_t blocks = v_.section(Section::Text).extra[1];
    // The least a block can take: two u32 fields and one size word per item. Three items make 20
    // bytes, so 50 bytes left allow at most two blocks.
    uint64_t perBlock = 8 + 4 * static_cast<uint64_t>(count_);
    // Dividing avoids the product of blocks and perBlock, which can exceed 64 bits when both
    // counts are near 2^32.
    if (perBlock > left() ? blocks > 0 : blocks > left() / perBlock)
        return fail(num(blocks) + " language blocks of " + num(count_) + " items cannot fit in the " + num(left()) +
                    " bytes left");
    v_.textBlocks_.reserve(blocks);
    v_.textItemOffsets_.reserve(static_cast<std::size_t>(blocks) * count_);
    for (uint32_t b = 0; b < blocks; ++b) {
        // Needed in spite of the check above, which counted no text bytes: long items in earlier
        // blocks can use up the room of later ones.
        if (left() < 8) return fail("language block " + num(b) + " runs past the end of the data");
        TextBlockInfo info;
        info.languageId = u32();
        info.codePage = u32();
        info.firstItemOffset = static_cast<uint32_t>(pos_);
        for (uint32_t k = 0; k < count_; ++k) {
            if (!need(4, k)) return false;
            // Each block adds exactly count_ offsets, empty items included; textItem() depends on
            // this when it computes an index. The offset is that of the size word, not of the
            // text.
            v_.textItemOffsets_.push_back(static_cast<uint32_t>(pos_));
            uint32_t n = u32();
            if (!need(n, k)) return false;
            pos_ += n;
            if (n != 0) ++info.nonEmptyItems;
        }
        v_.textBlocks_.push_back(info);
    }
    return true;
}

bool SectionParser::icons() {
    // 4 is the size word alone, as an image may have no packed bytes.
    if (!countFits(4)) return false;
    v_.icons_.reserve(count_);
    for (uint32_t k = 0; k < count_; ++k) {
        PackedImage img;
        if (!packedImage(k, img)) return false;
        v_.icons_.push_back(img);
    }
    return true;
}

bool SectionParser::maps() {
    if (!countFits(8)) return false;
    v_.maps_.reserve(count_);
    for (uint32_t k = 0; k < count_; ++k) {
        if (!need(8, k)) return false;
        MapInfo m;
        m.width = u32();
        m.height = u32();
        uint64_t cells = static_cast<uint64_t>(m.width) * m.height;  // cannot overflow 64 bits
        // The cell count is compared by division because cells * kMapCellSize could overflow for
        // huge sides. A zero width or height gives no cells and passes.
        if (cells > left() / kMapCellSize)
            return fail("item " + num(k) + ": " + num(m.width) + " x " + num(m.height) +
                        " cells run past the end of the data");
        m.cellsOffset = static_cast<uint32_t>(pos_);
        pos_ += cells * kMapCellSize;
        v_.maps_.push_back(m);
    }
    return true;
}

bool SectionParser::pictures() {
    // 12 is the smallest item: width, height and the size word of the image.
    if (!countFits(12)) return false;
    v_.pictures_.reserve(count_);
    for (uint32_t k = 0; k < count_; ++k) {
        if (!need(8, k)) return false;
        PictureInfo p;
        p.width = u32();
        p.height = u32();
        if (!packedImage(k, p.image)) return false;
        v_.pictures_.push_back(p);
    }
    return true;
}

bool SectionParser::sprites() {
    if (!countFits(kSpriteHeaderSize)) return false;
    v_.sprites_.reserve(count_);
    for (uint32_t k = 0; k < count_; ++k) {
        if (!need(kSpriteHeaderSize, k)) return false;
        SpriteInfo sp;
        sp.headerOffset = static_cast<uint32_t>(pos_);
        const uint8_t* h = base_ + pos_;
        // The fields are read one by one at their offsets in the file, so the memory layout of the
        // header struct does not matter. They span 32 bytes, the last 8 being a double.
        sp.header = {readU32(h), readU32(h + 4), readU32(h + 8), readU16(h + 12), readU16(h + 14),
                     readU32(h + 16), readU32(h + 20), readF64(h + 24)};
        pos_ += kSpriteHeaderSize;
        uint64_t phases = static_cast<uint64_t>(sp.header.phases) * sp.header.directions;
        // Each phase needs at least its 4-byte size word, so 8 x 4 phases need 128 bytes. This
        // also bounds the product, so the cast to 32 bits below is exact.
        if (phases > left() / 4)
            return fail("item " + num(k) + ": " + num(sp.header.phases) + " x " + num(sp.header.directions) +
                        " phases cannot fit in the data");
        // The phases of all sprites share one list, and each sprite keeps its slice. If the first
        // has 32 phases, the second starts at 32. The value must be taken before the loop appends.
        sp.firstPhase = static_cast<uint32_t>(v_.phases_.size());
        sp.phaseCount = static_cast<uint32_t>(phases);
        for (uint64_t j = 0; j < phases; ++j) {
            PackedImage img;
            if (!packedImage(k, img)) return false;
            v_.phases_.push_back(img);
        }
        v_.sprites_.push_back(sp);
    }
    return true;
}

bool SectionParser::sounds() {
    // 12 is the fixed part: size and rate as u32, a u16 format tag, and one byte each for channels
    // and bits.
    if (!countFits(12)) return false;
    v_.sounds_.reserve(count_);
    for (uint32_t k = 0; k < count_; ++k) {
        if (!need(12, k)) return false;
        SoundInfo snd;
        snd.dataSize = u32();
        snd.rate = u32();
        snd.formatTag = readU16(base_ + pos_);
        snd.channels = base_[pos_ + 2];
        snd.bits = base_[pos_ + 3];
        pos_ += 4;
        if (!need(snd.dataSize, k)) return false;
        snd.data = {static_cast<uint32_t>(pos_), snd.dataSize};
        // Data that is not plain PCM begins with a format header. The last two bytes of its fixed
        // part say how many more header bytes follow, so the size is tested before they are read,
        // and the full header again afterwards. Both lie inside dataSize.
        if (snd.formatTag != kFormatPcm) {
            if (snd.dataSize < kWaveFormatHeaderSize)
                return fail("item " + num(k) + ": sound data too short for its format header");
            uint32_t extra = readU16(base_ + pos_ + kWaveFormatHeaderSize - 2);
            snd.formatHeaderSize = kWaveFormatHeaderSize + extra;
            if (snd.formatHeaderSize > snd.dataSize)
                return fail("item " + num(k) + ": format header runs past the sound data");
        }
        pos_ += snd.dataSize;
        v_.sounds_.push_back(snd);
    }
    return true;
}

bool SectionParser::music() {
    if (!countFits(4)) return false;
    v_.music_.reserve(count_);
    for (uint32_t k = 0; k < count_; ++k) {
        PackedImage item;  // same shape: u32 size + bytes
        if (!packedImage(k, item)) return false;
        // Only the byte range is kept; the offset of the size word is dropped.
        v_.music_.push_back(item.packed);
    }
    return true;
}

// Starting from an empty view keeps a second parse from appending to the lists of the first. The
// view holds only a span, so the bytes must outlive it. After a failure it is partly filled and
// its accessors must not be used.
bool ContainerView::parse(std::span<const uint8_t> bytes, std::string& error) {
    *this = ContainerView();
    bytes_ = bytes;
    // Offsets are stored in 32 bits throughout; this limit is what makes those casts exact.
    if (bytes.size() > UINT32_MAX) {
        error = "container is larger than 4 GB";
        return false;
    }
    return parseHeader(error) && parseSections(error);
}

// Only the size and the magic can make a container unreadable here; the
// descriptor count is the authoring tool's business (the run-time reads 16
// descriptors whatever it says), and the data offset is checked by the
// sections that are read from it.
bool ContainerView::parseHeader(std::string& error) {
    Magic magic = checkMagic(bytes_, &error);
    if (magic == Magic::Bad) return false;
    // The magic is the only sign that texts are scrambled; textItemString() acts on it.
    scrambled_ = magic == Magic::Rel;
    const uint8_t* p = bytes_.data();
    headerWord_ = readU32(p + 4);
    dataOffset_ = readU32(p + 8);
    descriptorCount_ = readU32(p + 12);
    return true;
}

// Descriptor s, or zeros when it lies beyond the data: only PALETTE's can,
// in a container of 500 to 527 bytes, and the run-time never reads it.
SectionInfo ContainerView::readDescriptor(uint32_t s) const {
    SectionInfo info;
    const std::size_t at = kHeaderSize + std::size_t(s) * kDescriptorSize;
    // Zeros mean a section without items, which parses as empty.
    if (at + kDescriptorSize > bytes_.size()) return info;
    const uint8_t* d = bytes_.data() + at;
    info.size = readU32(d);
    info.count = readU32(d + 4);
    std::memcpy(info.name.data(), d + 8, 8);
    for (int w = 0; w < 4; ++w) info.extra[w] = readU32(d + 16 + 4 * w);
    return info;
}

// Works in two passes: the first places every section, the second reads the items. A section
// starts where the declared sizes before it add up to, not where the previous parser stopped: a
// data offset of 600 and sizes of 100 and 40 give starts of 600, 700 and 740.
bool ContainerView::parseSections(std::string& error) {
    uint64_t offset = dataOffset_;
    std::array<uint64_t, kSectionCount> starts{};
    for (uint32_t s = 0; s < kSectionCount; ++s) {
        SectionInfo& info = sections_[s];
        info = readDescriptor(s);
        starts[s] = offset;
        // The stored offset is clamped so that sectionBytes() can subtract it from the data size;
        // the true start stays in starts, where the parser can still see that it is beyond the
        // end.
        info.offset = static_cast<uint32_t>(std::min<uint64_t>(offset, bytes_.size()));
        offset += info.size;
    }
    // The size the descriptors claim, which may be more than the bytes present.
    containerSize_ = offset;
    for (uint32_t s = 0; s < kSectionCount; ++s) {
        SectionParser parser(*this, static_cast<Section>(s), starts[s], error);
        if (!parser.run()) return false;
        // May differ from the declared size in either direction, since items are bounded by the
        // end of the data and not of the section.
        sections_[s].used = parser.used();
    }
    return true;
}

// IMPORT and PALETTE may hold fewer items than their descriptors say, so they are asked
// separately. CLASS and STRUC give the descriptor's number, which was not compared with the data.
uint32_t ContainerView::count(Section s) const {
    if (s == Section::Import) return importCount();
    if (s == Section::Palette) return paletteCount();
    return section(s).count;
}

// A size that runs past the data is cut: offset 900 and size 300 in 1000 bytes give 100 bytes.
std::span<const uint8_t> ContainerView::sectionBytes(Section s) const {
    const SectionInfo& info = section(s);
    return bytes_.subspan(info.offset, std::min<std::size_t>(info.size, bytes_.size() - info.offset));
}

// The offset is that of the length byte, hence the + 1. k is not checked.
std::span<const uint8_t> ContainerView::importName(uint32_t k) const {
    uint32_t at = importOffsets_[k];
    return bytes_.subspan(at + 1, bytes_[at]);
}

// forest must be GLOBAL, LOCAL or PROGRAM, whose records parse() has checked, and i below its
// count.
ElementRecord ContainerView::element(Section forest, uint32_t i) const {
    return decodeElementRecord(bytes_.data() + section(forest).offset + static_cast<std::size_t>(i) * kElementRecordSize);
}

double ContainerView::real(uint32_t k) const {
    return readF64(bytes_.data() + section(Section::Real).offset + static_cast<std::size_t>(k) * 8);
}

uint8_t ContainerView::boolByte(uint32_t k) const { return bytes_[section(Section::Bool).offset + k]; }

// Offsets lie block after block: with 5 items per block, item 3 of block 2 is at index 13. The + 4
// steps over the size word.
ByteRange ContainerView::textItem(uint32_t block, uint32_t k) const {
    uint32_t at = textItemOffsets_[static_cast<std::size_t>(block) * count(Section::Text) + k];
    return {at + 4, readU32(bytes_.data() + at)};
}

std::span<const uint8_t> ContainerView::textItemBytes(uint32_t block, uint32_t k) const {
    ByteRange r = textItem(block, k);
    return bytes_.subspan(r.offset, r.size);
}

// Returns a copy in readable form, unscrambled byte by byte for a REL container; textItemBytes()
// gives the bytes as they are stored.
std::string ContainerView::textItemString(uint32_t block, uint32_t k) const {
    std::span<const uint8_t> raw = textItemBytes(block, k);
    std::string s(raw.begin(), raw.end());
    if (scrambled_)
        for (char& c : s) c = static_cast<char>(unscrambleTextByte(static_cast<uint8_t>(c)));
    return s;
}

// cell is a running index and must be below width times height of map k.
MapCell ContainerView::mapCell(uint32_t k, uint32_t cell) const {
    const uint8_t* p = bytes_.data() + maps_[k].cellsOffset + static_cast<std::size_t>(cell) * kMapCellSize;
    return {readU32(p), readU32(p + 4)};
}

std::array<uint8_t, 4> ContainerView::paletteEntry(uint32_t k) const {
    const uint8_t* p = bytes_.data() + paletteOffset_ + static_cast<std::size_t>(k) * 4;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace kesto::container
