// Container builder: collects the contents of the 16 sections and writes the
// container bytes in the fixed layout (header, descriptors, data from offset
// 528 in descriptor order). Used by the assembler and by tests.
//
// Items are appended in order; each add* returns the new item's index in its
// section. Nothing is validated beyond what the layout can hold: the result
// is meant to be read back by ContainerView, which checks everything.
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "container/format.h"
#include "container/reader.h"

namespace kesto::container {

struct SoundFormat {
    uint32_t rate = 22050;
    uint16_t formatTag = kFormatPcm;
    uint8_t channels = 1;
    uint8_t bits = 8;
};

class ContainerBuilder {
public:
    // "REL" magic and scrambled text bytes when true.
    void setScrambled(bool scrambled) { scrambled_ = scrambled; }
    void setHeaderWord(uint32_t word) { headerWord_ = word; }
    // Authoring-tool words of a descriptor (which = 0..3 for extra words 1..4).
    // Extra word 2 of TEXT is always the number of language blocks.
    void setExtraWord(Section s, int which, uint32_t value);

    uint32_t addImport(std::string_view identifier);  // at most 255 characters
    uint32_t addElement(Section forest, const ElementRecord& record);
    uint32_t addReal(double value);
    uint32_t addBool(uint8_t value);  // 0 false, anything else true

    // TEXT: blocks are the languages, items the texts. A text added before
    // a block exists is empty in that block until set.
    uint32_t addTextBlock(uint32_t languageId, uint32_t codePage);
    uint32_t addText();                                  // empty in every block
    uint32_t addText(uint32_t block, std::string_view bytes);  // new item, set in one block
    void setText(uint32_t block, uint32_t item, std::string_view bytes);

    uint32_t addIcon(std::span<const uint8_t> packed);
    uint32_t addMap(uint32_t width, uint32_t height, std::span<const MapCell> cells);  // row after row
    uint32_t addPicture(uint32_t width, uint32_t height, std::span<const uint8_t> packed);
    // phases: header.phases x header.directions packed pictures, in stored order.
    uint32_t addSprite(const SpriteHeader& header, std::span<const std::vector<uint8_t>> phases);
    // data: for formats other than PCM it starts with the codec's format header.
    uint32_t addSound(const SoundFormat& format, std::span<const uint8_t> data);
    uint32_t addMusic(std::span<const uint8_t> midi);
    uint32_t addPaletteEntry(uint8_t red, uint8_t green, uint8_t blue);

    // One item already in its stored form (for example from an asset
    // importer), appended to any section other than TEXT.
    uint32_t addItemBytes(Section s, std::span<const uint8_t> item);

    // An element record already added, read back or written over in place
    // (index below count(forest)).
    ElementRecord element(Section forest, uint32_t index) const;
    void replaceElement(Section forest, uint32_t index, const ElementRecord& record);

    uint32_t count(Section s) const { return sections_[index(s)].count; }
    uint32_t textBlockCount() const { return static_cast<uint32_t>(textBlocks_.size()); }

    // From now on the GLOBAL, LOCAL and PROGRAM sections are kept in
    // temporary files (std::tmpfile) but for their last records, so that a
    // large program's records are not held in memory; element() and
    // replaceElement() read and write them there. False, and the sections
    // stay in memory, when no temporary file can be made. A copy of the
    // builder shares the files: only one of them may go on.
    bool spillElementSections();

    std::vector<uint8_t> build() const;
    // The same container, giving up the builder's own copy of each section
    // as it goes, so that the bytes are held once; the builder is empty after.
    std::vector<uint8_t> finish();
    // The container's bytes in order, a piece at a time, through `write`,
    // giving up each section once written; stops when `write` or reading a
    // temporary file fails (false). The builder is empty after.
    using Sink = std::function<bool(std::span<const uint8_t>)>;
    bool finish(const Sink& write);

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    struct SectionData {
        std::vector<uint8_t> bytes;  // all of it, or what follows the spilled bytes
        uint32_t count = 0;
        std::array<uint32_t, 4> extra{};
        std::shared_ptr<std::FILE> file;  // the spilled bytes, when spilling
        uint64_t spilled = 0;
        uint64_t size() const { return spilled + bytes.size(); }
    };
    // Element records at byte offset `at` of a section, wherever they are.
    void readAt(const SectionData& sec, uint64_t at, uint8_t* out, std::size_t n) const;
    void writeAt(SectionData& sec, uint64_t at, const uint8_t* in, std::size_t n);
    void spillTail(SectionData& sec);
    bool writeSection(const SectionData& sec, const Sink& write) const;
    bool writeAll(const Sink& write, const std::function<void(uint32_t)>& written) const;
    // A block's texts lie in textBytes_, one after the other as they are
    // set; many small texts would weigh far more as vectors of their own.
    struct TextBlock {
        uint32_t languageId = 0;
        uint32_t codePage = 0;
        std::deque<std::pair<std::size_t, uint32_t>> items;  // offset in textBytes_ and size
    };
    uint32_t append(Section s, std::span<const uint8_t> item);
    std::size_t textSectionSize() const;
    std::vector<uint8_t> textSectionBytes() const;

    bool scrambled_ = false;
    uint32_t headerWord_ = kDefaultHeaderWord;
    std::array<SectionData, kSectionCount> sections_{};
    std::vector<TextBlock> textBlocks_;
    std::vector<uint8_t> textBytes_;
    uint32_t textCount_ = 0;
};

}  // namespace kesto::container
