// Fuzz target: container -> source -> container. Every container the reader
// accepts must disassemble (or be refused for nesting deeper than the source
// format can hold), and the source must assemble into a container that holds
// the same program: every section the run-time reads, byte for byte, and
// the fields the disassembler promises to keep. Disassembling the rebuilt
// container gives the same source again.
//
// An input that starts with a container magic is taken as the container;
// any other input drives the program generator, whose forests are made from
// the catalogue with now and then a field set anywhere.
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

// The bytes of a section's items: what a section leaves unused after them
// is not read, and not written back.
std::string_view sectionBytes(const ContainerView& v, Section s) {
    const auto& info = v.section(s);
    return {reinterpret_cast<const char*>(v.data()) + info.offset, info.used};
}

// CLASS and STRUC are not read by the run-time and are written empty; the
// language blocks of a TEXT section without items are not written; of
// IMPORT and PALETTE only what the data holds is kept.
void compare(const ContainerView& a, const ContainerView& b, const std::string& source) {
    if (a.scrambled() != b.scrambled()) mismatch("magic differs", source);
    if (a.headerWord() != b.headerWord()) mismatch("header word differs", source);
    for (uint32_t s = 0; s < container::kSectionCount; ++s) {
        const auto section = static_cast<Section>(s);
        if (section == Section::Class || section == Section::Struc) continue;
        const bool emptyText = section == Section::Text && a.count(section) == 0;
        if (a.count(section) != b.count(section)) mismatch("item count of section " + std::to_string(s), source);
        if (!emptyText && sectionBytes(a, section) != sectionBytes(b, section))
            mismatch("bytes of section " + std::to_string(s), source);
        for (int w = 0; w < 4; ++w) {
            if (section == Section::Text && w == 1 && emptyText) continue;
            if (a.section(section).extra[w] != b.section(section).extra[w])
                mismatch("extra word " + std::to_string(w + 1) + " of section " + std::to_string(s), source);
        }
    }
}

// The source format reads elements nested at most this deep; the
// disassembler refuses deeper containers with a message that says so.
bool refusedForDepth(const std::string& error) { return error.find("nested deeper") != std::string::npos; }

void roundTrip(const std::vector<uint8_t>& bytes) {
    ContainerView original;
    std::string error;
    if (!original.parse(bytes, error)) return;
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
