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

void putSized(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
    putU32(out, static_cast<uint32_t>(bytes.size()));
    putBytes(out, bytes);
}

}  // namespace

void ContainerBuilder::setExtraWord(Section s, int which, uint32_t value) {
    if (which >= 0 && which < 4) sections_[index(s)].extra[which] = value;
}

uint32_t ContainerBuilder::append(Section s, std::span<const uint8_t> item) {
    SectionData& sec = sections_[index(s)];
    putBytes(sec.bytes, item);
    return sec.count++;
}

uint32_t ContainerBuilder::addImport(std::string_view identifier) {
    std::size_t n = std::min<std::size_t>(identifier.size(), 255);
    std::vector<uint8_t> item;
    item.push_back(static_cast<uint8_t>(n));
    item.insert(item.end(), identifier.begin(), identifier.begin() + n);
    return append(Section::Import, item);
}

ElementRecord ContainerBuilder::element(Section forest, uint32_t at) const {
    return decodeElementRecord(sections_[index(forest)].bytes.data() + std::size_t(at) * kElementRecordSize);
}

void ContainerBuilder::replaceElement(Section forest, uint32_t at, const ElementRecord& record) {
    encodeElementRecord(record, sections_[index(forest)].bytes.data() + std::size_t(at) * kElementRecordSize);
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

uint32_t ContainerBuilder::addTextBlock(uint32_t languageId, uint32_t codePage) {
    textBlocks_.push_back({languageId, codePage, {}});
    return static_cast<uint32_t>(textBlocks_.size() - 1);
}

uint32_t ContainerBuilder::addText() {
    sections_[index(Section::Text)].count = textCount_ + 1;
    return textCount_++;
}

uint32_t ContainerBuilder::addText(uint32_t block, std::string_view bytes) {
    uint32_t item = addText();
    setText(block, item, bytes);
    return item;
}

void ContainerBuilder::setText(uint32_t block, uint32_t item, std::string_view bytes) {
    if (block >= textBlocks_.size() || item >= textCount_) return;
    auto& items = textBlocks_[block].items;
    if (items.size() <= item) items.resize(item + 1);
    items[item].assign(bytes.begin(), bytes.end());
}

uint32_t ContainerBuilder::addIcon(std::span<const uint8_t> packed) {
    std::vector<uint8_t> item;
    putSized(item, packed);
    return append(Section::Picture, item);
}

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
    putU32(item, static_cast<uint32_t>(bits));
    putU32(item, static_cast<uint32_t>(bits >> 32));
    for (const auto& phase : phases) putSized(item, phase);
    return append(Section::Sprite, item);
}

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

std::vector<uint8_t> ContainerBuilder::textSectionBytes() const {
    std::vector<uint8_t> out;
    if (textCount_ == 0) return out;  // a section without items occupies no bytes
    for (const TextBlock& block : textBlocks_) {
        putU32(out, block.languageId);
        putU32(out, block.codePage);
        for (uint32_t k = 0; k < textCount_; ++k) {
            static const std::vector<uint8_t> kEmpty;
            const auto& text = k < block.items.size() ? block.items[k] : kEmpty;
            putU32(out, static_cast<uint32_t>(text.size()));
            for (uint8_t b : text) out.push_back(scrambled_ ? scrambleTextByte(b) : b);
        }
    }
    return out;
}

std::vector<uint8_t> ContainerBuilder::build() const {
    ContainerBuilder copy = *this;
    return copy.finish();
}

std::vector<uint8_t> ContainerBuilder::finish() {
    std::vector<uint8_t> text = textSectionBytes();
    const auto blocks = static_cast<uint32_t>(textBlocks_.size());
    textBlocks_.clear();
    auto sectionBytes = [&](uint32_t s) -> std::vector<uint8_t>& {
        return s == index(Section::Text) ? text : sections_[s].bytes;
    };
    std::size_t total = kDataOffset;
    for (uint32_t s = 0; s < kSectionCount; ++s) total += sectionBytes(s).size();
    std::vector<uint8_t> out(kDataOffset, 0);
    out.reserve(total);
    const auto& magic = scrambled_ ? kMagicRel : kMagicKes;
    std::copy(magic.begin(), magic.end(), out.begin());
    writeU32(&out[4], headerWord_);
    writeU32(&out[8], kDataOffset);
    writeU32(&out[12], kSectionCount);
    for (uint32_t s = 0; s < kSectionCount; ++s) {
        uint8_t* d = &out[kHeaderSize + s * kDescriptorSize];
        std::array<uint32_t, 4> extra = sections_[s].extra;
        if (s == index(Section::Text)) extra[1] = textCount_ == 0 ? 0 : blocks;
        writeU32(d, static_cast<uint32_t>(sectionBytes(s).size()));
        writeU32(d + 4, sections_[s].count);
        std::memcpy(d + 8, kSectionNames[s].data(), 8);
        for (int w = 0; w < 4; ++w) writeU32(d + 16 + 4 * w, extra[w]);
    }
    for (uint32_t s = 0; s < kSectionCount; ++s) {
        putBytes(out, sectionBytes(s));
        std::vector<uint8_t>().swap(sectionBytes(s));
    }
    return out;
}

}  // namespace kesto::container
