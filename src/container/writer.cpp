// Container builder: each section is kept as its stored bytes, except TEXT,
// whose blocks are laid out (and scrambled for REL) only when building.
#include "container/writer.h"

#include <algorithm>

namespace kesto::container {

namespace {

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    writeU32(b, v);
    out.insert(out.end(), b, b + 4);
}

void putU16(std::vector<uint8_t>& out, uint16_t v) {
    uint8_t b[2];
    writeU16(b, v);
    out.insert(out.end(), b, b + 2);
}

void putBytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The size word counts only the bytes after it, so a 10-byte payload adds 14 bytes to out.
void putSized(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
    putU32(out, static_cast<uint32_t>(bytes.size()));
    putBytes(out, bytes);
}

}  // namespace

// An index outside 0..3 is ignored. A value stored for TEXT at which = 1 never reaches the
// container, because build() puts the block count there.
void ContainerBuilder::setExtraWord(Section s, int which, uint32_t value) {
    if (which >= 0 && which < 4) sections_[index(s)].extra[which] = value;
}

namespace {

bool seekTo(std::FILE* f, uint64_t at) {
#ifdef _WIN32
    return _fseeki64(f, static_cast<__int64>(at), SEEK_SET) == 0;
#else
    return fseeko(f, static_cast<off_t>(at), SEEK_SET) == 0;
#endif
}

// Records stay in memory in pieces of this size before they go to the file.
constexpr std::size_t kSpillPiece = 1u << 20;

}  // namespace

uint32_t ContainerBuilder::append(Section s, std::span<const uint8_t> item) {
    SectionData& sec = sections_[index(s)];
    putBytes(sec.bytes, item);
    if (sec.file && sec.bytes.size() >= kSpillPiece) spillTail(sec);
    return sec.count++;
}

bool ContainerBuilder::spillElementSections() {
    for (Section s : {Section::Global, Section::Local, Section::Program}) {
        SectionData& sec = sections_[index(s)];
        if (sec.file) continue;
        std::FILE* f = std::tmpfile();
        if (!f) return false;
        sec.file.reset(f, FileCloser{});
        spillTail(sec);
    }
    return true;
}

// A failed write to the temporary file shows when it is read back.
void ContainerBuilder::spillTail(SectionData& sec) {
    if (sec.bytes.empty()) return;
    if (seekTo(sec.file.get(), sec.spilled) &&
        std::fwrite(sec.bytes.data(), 1, sec.bytes.size(), sec.file.get()) == sec.bytes.size())
        sec.spilled += sec.bytes.size();
    else
        sec.spilled = UINT64_MAX / 2;  // unreadable from now on
    sec.bytes.clear();
}

void ContainerBuilder::readAt(const SectionData& sec, uint64_t at, uint8_t* out, std::size_t n) const {
    if (at >= sec.spilled) {
        std::memcpy(out, sec.bytes.data() + (at - sec.spilled), n);
        return;
    }
    std::FILE* f = sec.file.get();
    if (!seekTo(f, at) || std::fread(out, 1, n, f) != n) std::memset(out, 0, n);
}

void ContainerBuilder::writeAt(SectionData& sec, uint64_t at, const uint8_t* in, std::size_t n) {
    if (at >= sec.spilled) {
        std::memcpy(sec.bytes.data() + (at - sec.spilled), in, n);
        return;
    }
    std::FILE* f = sec.file.get();
    if (!seekTo(f, at) || std::fwrite(in, 1, n, f) != n) sec.spilled = UINT64_MAX / 2;
}

uint32_t ContainerBuilder::addImport(std::string_view identifier) {
    // The length is stored in a single byte, so longer identifiers are cut: 300 characters become
    // 255, and the item takes 256 bytes.
    std::size_t n = std::min<std::size_t>(identifier.size(), 255);
    std::vector<uint8_t> item;
    item.push_back(static_cast<uint8_t>(n));
    item.insert(item.end(), identifier.begin(), identifier.begin() + n);
    return append(Section::Import, item);
}

ElementRecord ContainerBuilder::element(Section forest, uint32_t at) const {
    uint8_t bytes[kElementRecordSize];
    readAt(sections_[index(forest)], uint64_t(at) * kElementRecordSize, bytes, kElementRecordSize);
    return decodeElementRecord(bytes);
}

void ContainerBuilder::replaceElement(Section forest, uint32_t at, const ElementRecord& record) {
    uint8_t bytes[kElementRecordSize];
    encodeElementRecord(record, bytes);
    writeAt(sections_[index(forest)], uint64_t(at) * kElementRecordSize, bytes, kElementRecordSize);
}

uint32_t ContainerBuilder::addElement(Section forest, const ElementRecord& record) {
    uint8_t bytes[kElementRecordSize];
    encodeElementRecord(record, bytes);
    return append(forest, bytes);
}

uint32_t ContainerBuilder::addReal(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t bytes[8];
    writeU64(bytes, bits);
    return append(Section::Real, bytes);
}

uint32_t ContainerBuilder::addBool(uint8_t value) { return append(Section::Bool, std::span<const uint8_t>(&value, 1)); }

// A block starts with no items even when texts already exist; textSectionBytes() writes the ones
// it lacks as empty.
uint32_t ContainerBuilder::addTextBlock(uint32_t languageId, uint32_t codePage) {
    textBlocks_.push_back({languageId, codePage, {}});
    return static_cast<uint32_t>(textBlocks_.size() - 1);
}

// The section's count goes into the descriptor, while textCount_ drives the layout loop in
// textSectionBytes(). Both must rise together, or the descriptor would disagree with the items
// written.
uint32_t ContainerBuilder::addText() {
    sections_[index(Section::Text)].count = textCount_ + 1;
    return textCount_++;
}

// The item is created in every block before its bytes are set, so an unknown block still uses up
// an index and leaves the text empty.
uint32_t ContainerBuilder::addText(uint32_t block, std::string_view bytes) {
    uint32_t item = addText();
    setText(block, item, bytes);
    return item;
}

void ContainerBuilder::setText(uint32_t block, uint32_t item, std::string_view bytes) {
    if (block >= textBlocks_.size() || item >= textCount_) return;
    auto& items = textBlocks_[block].items;
    if (items.size() <= item) items.resize(item + 1);
    items[item] = {textBytes_.size(), static_cast<uint32_t>(bytes.size())};
    textBytes_.insert(textBytes_.end(), bytes.begin(), bytes.end());
}

uint32_t ContainerBuilder::addIcon(std::span<const uint8_t> packed) {
    std::vector<uint8_t> item;
    putSized(item, packed);
    return append(Section::Picture, item);
}

// Writes exactly width x height cells, so that the item's length agrees with its dimensions.
// Missing cells become zeros and surplus ones are dropped: a 3 x 2 map given 4 cells gets two zero
// cells and takes 8 + 6 x 8 = 56 bytes.
uint32_t ContainerBuilder::addMap(uint32_t width, uint32_t height, std::span<const MapCell> cells) {
    std::vector<uint8_t> item;
    putU32(item, width);
    putU32(item, height);
    std::size_t n = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < n; ++i) {
        MapCell c = i < cells.size() ? cells[i] : MapCell{};
        putU32(item, c.icon);
        putU32(item, c.parameter);
    }
    return append(Section::Map, item);
}

uint32_t ContainerBuilder::addPicture(uint32_t width, uint32_t height, std::span<const uint8_t> packed) {
    std::vector<uint8_t> item;
    putU32(item, width);
    putU32(item, height);
    putSized(item, packed);
    return append(Section::Backgrnd, item);
}

// The header takes 32 bytes, followed by each phase with its own size word. The number of phases
// is not compared with h.phases x h.directions; the caller must make them agree, because a reader
// has only the header to tell how many follow.
uint32_t ContainerBuilder::addSprite(const SpriteHeader& h, std::span<const std::vector<uint8_t>> phases) {
    std::vector<uint8_t> item;
    putU32(item, h.phases);
    putU32(item, h.directions);
    putU32(item, h.restPhases);
    putU16(item, h.width);
    putU16(item, h.height);
    putU32(item, h.delayMs);
    putU32(item, h.level);
    uint64_t bits;
    std::memcpy(&bits, &h.stepsPerCell, sizeof bits);
    // The double's bit pattern goes out as two words, low half first: 1.0 gives 0 and then
    // 0x3FF00000.
    putU32(item, static_cast<uint32_t>(bits));
    putU32(item, static_cast<uint32_t>(bits >> 32));
    for (const auto& phase : phases) putSized(item, phase);
    return append(Section::Sprite, item);
}

// The size word counts the data alone and is separated from it by the format fields, which is why
// putSized() does not fit here. 100 data bytes make an item of 112.
uint32_t ContainerBuilder::addSound(const SoundFormat& f, std::span<const uint8_t> data) {
    std::vector<uint8_t> item;
    putU32(item, static_cast<uint32_t>(data.size()));
    putU32(item, f.rate);
    putU16(item, f.formatTag);
    item.push_back(f.channels);
    item.push_back(f.bits);
    putBytes(item, data);
    return append(Section::Sound, item);
}

uint32_t ContainerBuilder::addMusic(std::span<const uint8_t> midi) {
    std::vector<uint8_t> item;
    putSized(item, midi);
    return append(Section::Music, item);
}

uint32_t ContainerBuilder::addPaletteEntry(uint8_t red, uint8_t green, uint8_t blue) {
    const uint8_t entry[4] = {blue, green, red, 0};
    return append(Section::Palette, entry);
}

uint32_t ContainerBuilder::addItemBytes(Section s, std::span<const uint8_t> item) {
    if (s == Section::Text) return UINT32_MAX;  // texts go through the block API
    return append(s, item);
}

std::size_t ContainerBuilder::textSectionSize() const {
    if (textCount_ == 0) return 0;
    std::size_t size = textBlocks_.size() * (8 + 4 * std::size_t(textCount_));
    for (const TextBlock& block : textBlocks_)
        for (std::size_t k = 0; k < block.items.size() && k < textCount_; ++k) size += block.items[k].second;
    return size;
}

std::vector<uint8_t> ContainerBuilder::textSectionBytes() const {
    std::vector<uint8_t> out;
    if (textCount_ == 0) return out;  // a section without items occupies no bytes
    out.reserve(textSectionSize());
    for (const TextBlock& block : textBlocks_) {
        putU32(out, block.languageId);
        putU32(out, block.codePage);
        for (uint32_t k = 0; k < textCount_; ++k) {
            const auto [at, size] = k < block.items.size() ? block.items[k] : std::pair<std::size_t, uint32_t>{0, 0};
            putU32(out, size);
            for (std::size_t i = at; i < at + size; ++i)
                out.push_back(scrambled_ ? scrambleTextByte(textBytes_[i]) : textBytes_[i]);
        }
    }
    return out;
}

std::vector<uint8_t> ContainerBuilder::build() const {
    std::vector<uint8_t> out;
    const Sink append = [&](std::span<const uint8_t> piece) {
        putBytes(out, piece);
        return true;
    };
    writeAll(append, {});
    return out;
}

std::vector<uint8_t> ContainerBuilder::finish() {
    std::size_t total = kDataOffset + textSectionSize();
    for (const SectionData& sec : sections_) total += sec.size();
    std::vector<uint8_t> out;
    out.reserve(total);
    const Sink append = [&](std::span<const uint8_t> piece) {
        putBytes(out, piece);
        return true;
    };
    if (!finish(append)) out.clear();
    return out;
}

bool ContainerBuilder::finish(const Sink& write) {
    const bool ok = writeAll(write, [&](uint32_t s) {
        textBlocks_.clear();  // laid out before the first section is written
        std::vector<uint8_t>().swap(textBytes_);
        SectionData& sec = sections_[s];
        std::vector<uint8_t>().swap(sec.bytes);
        sec.file.reset();
        sec.spilled = 0;
    });
    for (uint32_t s = 0; s < kSectionCount; ++s) sections_[s] = SectionData{};
    textBlocks_.clear();
    textBytes_.clear();
    textCount_ = 0;
    return ok;
}

bool ContainerBuilder::writeSection(const SectionData& sec, const Sink& write) const {
    std::vector<uint8_t> piece(sec.spilled ? std::min<uint64_t>(sec.spilled, kSpillPiece) : 0);
    for (uint64_t at = 0; at < sec.spilled; at += piece.size()) {
        const std::size_t n = std::size_t(std::min<uint64_t>(piece.size(), sec.spilled - at));
        std::FILE* f = sec.file.get();
        if (!seekTo(f, at) || std::fread(piece.data(), 1, n, f) != n) return false;
        if (!write({piece.data(), n})) return false;
    }
    return sec.bytes.empty() || write(sec.bytes);
}

// The text section is laid out only now. `written` is told of each
// section once it is written.
bool ContainerBuilder::writeAll(const Sink& write, const std::function<void(uint32_t)>& written) const {
    SectionData text;
    text.bytes = textSectionBytes();
    text.count = sections_[index(Section::Text)].count;
    text.extra = sections_[index(Section::Text)].extra;
    text.extra[1] = textCount_ == 0 ? 0 : static_cast<uint32_t>(textBlocks_.size());
    auto section = [&](uint32_t s) -> const SectionData& { return s == index(Section::Text) ? text : sections_[s]; };
    std::vector<uint8_t> head(kDataOffset, 0);
    const auto& magic = scrambled_ ? kMagicRel : kMagicKes;
    std::copy(magic.begin(), magic.end(), head.begin());
    writeU32(&head[4], headerWord_);
    writeU32(&head[8], kDataOffset);
    writeU32(&head[12], kSectionCount);
    for (uint32_t s = 0; s < kSectionCount; ++s) {
        uint8_t* d = &head[kHeaderSize + s * kDescriptorSize];
        writeU32(d, static_cast<uint32_t>(section(s).size()));
        writeU32(d + 4, section(s).count);
        std::memcpy(d + 8, kSectionNames[s].data(), 8);
        for (int w = 0; w < 4; ++w) writeU32(d + 16 + 4 * w, section(s).extra[w]);
    }
    if (!write(head)) return false;
    for (uint32_t s = 0; s < kSectionCount; ++s) {
        if (!writeSection(section(s), write)) return false;
        if (written) written(s);
    }
    return true;
}

}  // namespace kesto::container
