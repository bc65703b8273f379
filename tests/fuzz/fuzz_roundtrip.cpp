// Fuzz target: container -> source -> container. Every container the reader
// accepts must disassemble (or be refused for nesting deeper than the source
// format can hold), and the source must assemble into a container that holds
// the same program: every item the run-time reads, the media sections byte
// for byte, and the fields the disassembler promises to keep (see "Fields
// the round trip may change" in docs/language.md). Disassembling the rebuilt
// container gives the same source again.
//
// An input that starts with a container magic is taken as the container;
// any other input drives the program generator, whose forests are made from
// the catalogue with now and then a field set anywhere.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "asm/assembler.h"
#include "asm/disassembler.h"
#include "container/reader.h"
#include "support/program_generator.h"

using namespace kesto;
using container::ContainerView;
using container::Section;

namespace {

[[noreturn]] void mismatch(const std::string& what, const std::string& source) {
    std::fprintf(stderr, "fuzz_roundtrip: %s\n---- source ----\n%s\n----\n", what.c_str(), source.c_str());
    std::abort();
}

std::string_view bytesAt(const ContainerView& v, uint32_t offset, uint32_t size) {
    return {reinterpret_cast<const char*>(v.data()) + offset, size};
}

std::string_view sectionBytes(const ContainerView& v, Section s) {
    const auto bytes = v.sectionBytes(s);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool sameRecord(const container::ElementRecord& a, const container::ElementRecord& b) {
    return a.flags == b.flags && a.refSection == b.refSection && a.refIndex == b.refIndex &&
           a.dataSection == b.dataSection && a.dataIndex == b.dataIndex && a.iconIndex == b.iconIndex &&
           a.nameIndex == b.nameIndex && a.typeId == b.typeId;
}

// The items of the sections that hold records, numbers, logic values and
// texts, as the run-time reads them: bytes a section's size leaves unused
// after its items are not written back.
void compareItems(const ContainerView& a, const ContainerView& b, Section s, const std::string& source) {
    const std::string where = "item of section " + std::to_string(static_cast<uint32_t>(s));
    for (uint32_t k = 0; k < a.count(s); ++k) {
        switch (s) {
            case Section::Global:
            case Section::Local:
            case Section::Program:
                if (!sameRecord(a.element(s, k), b.element(s, k))) mismatch(where + " #" + std::to_string(k), source);
                break;
            case Section::Real:
                if (bytesAt(a, a.section(s).offset + 8 * k, 8) != bytesAt(b, b.section(s).offset + 8 * k, 8))
                    mismatch(where + " #" + std::to_string(k), source);
                break;
            case Section::Bool:
                if (a.boolByte(k) != b.boolByte(k)) mismatch(where + " #" + std::to_string(k), source);
                break;
            case Section::Import: {
                const auto x = a.importName(k), y = b.importName(k);
                if (!std::equal(x.begin(), x.end(), y.begin(), y.end())) mismatch(where + " #" + std::to_string(k), source);
                break;
            }
            case Section::Palette:
                if (a.paletteEntry(k) != b.paletteEntry(k)) mismatch(where + " #" + std::to_string(k), source);
                break;
            default: break;
        }
    }
}

void compareTexts(const ContainerView& a, const ContainerView& b, const std::string& source) {
    if (a.count(Section::Text) == 0) return;  // its language blocks are not written back
    if (a.textBlockCount() != b.textBlockCount()) mismatch("number of language blocks", source);
    for (uint32_t blk = 0; blk < a.textBlockCount(); ++blk) {
        if (a.textBlock(blk).languageId != b.textBlock(blk).languageId ||
            a.textBlock(blk).codePage != b.textBlock(blk).codePage)
            mismatch("language block " + std::to_string(blk), source);
        for (uint32_t k = 0; k < a.count(Section::Text); ++k)
            if (a.textItemString(blk, k) != b.textItemString(blk, k))
                mismatch("text #" + std::to_string(k) + " of block " + std::to_string(blk), source);
    }
}

// What the run-time reads, and what the disassembler promises to keep:
// CLASS and STRUC are not read and are written empty; media items are kept
// as stored.
void compare(const ContainerView& a, const ContainerView& b, const std::string& source) {
    if (a.scrambled() != b.scrambled()) mismatch("magic differs", source);
    if (a.headerWord() != b.headerWord()) mismatch("header word differs", source);
    for (uint32_t s = 0; s < container::kSectionCount; ++s) {
        const auto section = static_cast<Section>(s);
        if (section == Section::Class || section == Section::Struc) continue;
        if (a.count(section) != b.count(section)) mismatch("item count of section " + std::to_string(s), source);
        // Media items are written as stored, one after the other from the
        // section's start; unused bytes after the last are not.
        const bool media = section >= Section::Picture && section <= Section::Music;
        if (media && sectionBytes(a, section).substr(0, sectionBytes(b, section).size()) != sectionBytes(b, section))
            mismatch("bytes of section " + std::to_string(s), source);
        if (!media) compareItems(a, b, section, source);
        for (int w = 0; w < 4; ++w) {
            if (section == Section::Text && w == 1) continue;  // the block count, compared with the blocks
            if (a.section(section).extra[w] != b.section(section).extra[w])
                mismatch("extra word " + std::to_string(w + 1) + " of section " + std::to_string(s), source);
        }
    }
    compareTexts(a, b, source);
}

// The source format reads elements nested at most this deep; the
// disassembler refuses deeper containers with a message that says so.
bool refusedForDepth(const std::string& error) { return error.find("nested deeper") != std::string::npos; }

// The source holds one line per item. Every section's count is bounded by
// its bytes except TEXT without language blocks, whose items take none: a
// few bytes can claim millions of them, a source of hundreds of megabytes
// that is right but too slow for a fuzzer's run.
constexpr uint32_t kMostTexts = 1u << 16;

void roundTrip(const std::vector<uint8_t>& bytes) {
    ContainerView original;
    std::string error;
    if (!original.parse(bytes, error)) return;
    if (original.count(Section::Text) > kMostTexts) return;
    std::string source;
    if (!kasm::disassemble(bytes, source, error)) {
        if (refusedForDepth(error)) return;
        mismatch("a valid container does not disassemble: " + error, "");
    }
    kasm::AssembleResult rebuilt = kasm::assembleSource(source, "/nonexistent/roundtrip.kes");
    if (!rebuilt.ok()) mismatch("the source does not assemble: " + kasm::formatErrors(rebuilt, "roundtrip.kes", source), source);
    ContainerView again;
    if (!again.parse(rebuilt.container, error)) mismatch("the rebuilt container is invalid: " + error, source);
    compare(original, again, source);
    std::string second;
    if (!kasm::disassemble(rebuilt.container, second, error)) mismatch("the rebuilt container does not disassemble", source);
    if (second != source) mismatch("the rebuilt container disassembles differently:\n" + second, source);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (fuzz::isContainer(data, size)) roundTrip(std::vector<uint8_t>(data, data + size));
    else roundTrip(fuzz::generateProgram(data, size));
    return 0;
}
