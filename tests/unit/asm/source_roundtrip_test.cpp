// Round trip: build -> disasm -> build gives the same bytes, for every
// program source in tests/programs/ and examples/ (found when the test runs,
// so new programs are covered without an edit here), and for containers
// written directly with the builder that use the odd corners of the format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "asm/assembler.h"
#include "asm/disassembler.h"
#include "asm/parser.h"
#include "container/writer.h"

namespace kesto::kasm {
namespace {

namespace fs = std::filesystem;
using container::ContainerBuilder;
using container::ElementRecord;
using container::Section;

// Disassembles bytes and assembles the text again; the text is returned for
// the failure message.
std::string roundTrip(const std::vector<uint8_t>& bytes, const fs::path& path, std::vector<uint8_t>& again) {
    std::string text, error;
    // On failure the message is returned in place of the text and `again` stays as the caller
    // passed it, empty. The caller's byte comparison then fails and prints the reason.
    if (!disassemble(bytes, text, error)) return "disassembly failed: " + error;
    auto r = assembleSource(text, path);
    if (!r.ok()) return "reassembly failed: " + formatErrors(r, "disasm", text) + text;
    again = r.container;
    return text;
}

TEST(SourceRoundTrip, EveryProgramInTheTree) {
    int seen = 0;
    for (const char* dir : {"tests/programs", "examples"}) {
        fs::path root = fs::path(KESTO_SOURCE_DIR) / dir;
        // A missing directory is skipped, so the count at the end is what keeps the test from
        // passing without having tried any program.
        if (!fs::exists(root)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.path().extension() != ".kes") continue;
            ++seen;
            SCOPED_TRACE(e.path().string());
            auto first = assembleFile(e.path());
            // A program that does not assemble ends the test here, while a difference after the
            // round trip is only recorded and the walk goes on.
            ASSERT_TRUE(first.ok()) << e.path() << ": " << first.errors[0].pos.line << ":" << first.errors[0].message;
            std::vector<uint8_t> again;
            std::string text = roundTrip(first.container, e.path(), again);
            EXPECT_EQ(again, first.container) << text;
        }
    }
    EXPECT_GT(seen, 0) << "no .kes programs found";
}

// Makes an element without a reference. In `flags`, bit 0 says a child follows and bit 1 a
// sibling; the default 0 is a leaf that ends its list. Fields not set here keep the defaults of
// ElementRecord.
ElementRecord rec(int32_t type, uint32_t flags = 0) {
    ElementRecord r;
    r.typeId = type;
    r.flags = flags;
    r.refSection = -1;
    r.refIndex = -1;
    return r;
}

// Takes the bit pattern instead of a double, so that a NaN payload or the sign of a zero reaches
// the container without passing through floating-point code.
uint32_t addReal(ContainerBuilder& b, uint64_t bits) {
    uint8_t raw[8];
    std::memcpy(raw, &bits, 8);
    return b.addItemBytes(Section::Real, raw);
}

// Each case writes a container the assembler would never lay out this way
// on its own; the disassembler has to fall back to the explicit forms.
struct OddCase {
    const char* what;
    // A plain function pointer, so the lambdas below cannot capture anything. Each one fills a
    // fresh builder.
    void (*fill)(ContainerBuilder&);
};

// Indexes in these cases are literal and count the items added to a section, starting at 0.
// Inserting an element or a text in the middle of a case shifts the ones after it, and references
// to them must be changed too. Section numbers follow the order of the section headers: 2 GLOBAL,
// 3 LOCAL, 4 PROGRAM, 6 REAL, 7 TEXT, 9 PICTURE.
const OddCase kOddCases[] = {
    {"top-level sibling bits clear and a child claimed at the end",
     [](ContainerBuilder& b) {
         b.addElement(Section::Global, rec(9));
         b.addElement(Section::Global, rec(73));
         b.addElement(Section::Program, rec(47, 1));
         b.addElement(Section::Program, rec(9, 2));  // says a sibling follows, but the forest ends
         b.addElement(Section::Local, rec(47, 1));   // says a child follows, but nothing does
     }},
    {"texts shared, out of order and unreferenced",
     [](ContainerBuilder& b) {
         b.addTextBlock(9, 1252);
         for (const char* t : {"zero", "one", "two", "three"}) b.addText(0, t);
         // Text 2 is named twice and comes before text 0, while 1 and 3 are not named at all. Both
         // -1 and -7 name no text, yet the two values must stay distinct.
         for (int32_t name : {2, 0, 2, -1, -7}) {
             ElementRecord r = rec(64);
             r.nameIndex = name;
             b.addElement(Section::Program, r);
         }
     }},
    {"numbers: NaN payload, negative zero, infinities, shared constant",
     [](ContainerBuilder& b) {
         addReal(b, 0x7FF8000000000001ull);
         addReal(b, 0x8000000000000000ull);
         addReal(b, 0x7FF0000000000000ull);
         addReal(b, 0xFFF0000000000000ull);
         b.addReal(0.1);
         // Constant 4, the 0.1, is used by two variables, and the order of use differs from the
         // order of storage. Numbering constants by first use would lay them out differently.
         for (int32_t k : {4, 1, 4, 0, 2, 3}) {
             ElementRecord r = rec(43);
             r.dataSection = 6;
             r.dataIndex = k;
             b.addElement(Section::Global, r);
         }
     }},
    {"text bytes the code page leaves undefined, escapes, languages",
     [](ContainerBuilder& b) {
         b.addTextBlock(9, 1252);
         b.addTextBlock(0, 437);
         b.addTextBlock(5, 1250);
         b.addTextBlock(5, 1251);  // a second block of the same language
         b.addTextBlock(7, 67110116);  // no such code page: only printable ASCII is a character
         // The first argument picks the block, and the returned index is then used to fill the
         // same text in the other blocks. Every block has its own code page, so a byte has to be
         // read and written back through the page of its block.
         uint32_t k = b.addText(0, std::string("a\x81\"\\\n\t\x7f\x9d\xe9", 9));
         b.setText(1, k, "\x80\xff");
         b.setText(2, k, "\x8a\xe8");
         b.setText(3, k, "\xc0");
         b.setText(4, k, "\"\\\n\r\t~\x80");
         // Adds text 1 without content. The element below uses it as its name and text 0 as its
         // data.
         b.addText();
         ElementRecord r = rec(51);
         r.dataSection = 7;
         r.dataIndex = 0;
         r.nameIndex = 1;
         b.addElement(Section::Global, r);
     }},
    {"REL magic, header and extra words",
     [](ContainerBuilder& b) {
         b.setScrambled(true);
         // This word and the extra words below are zero in an ordinary build, so they survive only
         // if the disassembly writes them out.
         b.setHeaderWord(0xDEADBEEF);
         b.setExtraWord(Section::Global, 0, 7);
         b.setExtraWord(Section::Text, 3, 9);
         b.setExtraWord(Section::Palette, 1, 1);
         b.addTextBlock(9, 1252);
         b.addText(0, "scrambled");
         ElementRecord r = rec(64);
         r.nameIndex = 0;
         b.addElement(Section::Program, r);
     }},
    {"raw fields: unknown types, references, data sections, icons, flags",
     [](ContainerBuilder& b) {
         b.addImport("while");
         // The length is given explicitly. The name ends in a control byte and a byte outside
         // ASCII, so it cannot be written as a plain name.
         b.addImport(std::string("odd\x01\xff", 5));
         // The flags leave bits 0 and 1 clear, so the element is a leaf whatever the other bits
         // say. Its reference to import 1 is valid, but data section 99 lies beyond the 16
         // sections, and icon 5 does not exist in this container.
         ElementRecord r = rec(30000, 0x90 | 0x100);
         r.refSection = 0;
         r.refIndex = 1;
         r.dataSection = 99;
         r.dataIndex = -3;
         r.iconIndex = 5;
         b.addElement(Section::Program, r);
         // A negative type with a reference to LOCAL 400, which does not exist; the data point
         // into CLASS, which is empty here.
         ElementRecord s = rec(-5, 0x10);
         s.refSection = 3;
         s.refIndex = 400;
         s.dataSection = 1;
         s.dataIndex = 0;
         b.addElement(Section::Program, s);
         ElementRecord u = rec(43);
         u.refSection = 2;
         u.refIndex = 12;  // no such declaration
         b.addElement(Section::Program, u);
     }},
    {"functions whose forests are not in step",
     [](ContainerBuilder& b) {
         // LOCAL 0 (main) has no GLOBAL declaration; GLOBAL 0 declares LOCAL 2.
         ElementRecord g = rec(47);
         g.dataSection = 3;
         g.dataIndex = 2;
         b.addElement(Section::Global, g);
         ElementRecord l0 = rec(47);
         l0.dataSection = 4;
         // LOCAL 0 points at PROGRAM 1 and LOCAL 2 at PROGRAM 0, so the bodies are stored in the
         // opposite order to their definitions. Writing them out in the order of the definitions
         // alone would swap them.
         l0.dataIndex = 1;
         b.addElement(Section::Local, l0);
         // A root of its own that stands between the two function definitions.
         ElementRecord l1 = rec(43, 0);
         l1.dataSection = 6;
         l1.dataIndex = 0;
         b.addElement(Section::Local, l1);
         ElementRecord l2 = rec(47, 1);
         l2.dataSection = 4;
         l2.dataIndex = 0;
         b.addElement(Section::Local, l2);
         b.addElement(Section::Local, rec(54, 1));
         ElementRecord res = rec(43);
         res.dataSection = 6;
         res.dataIndex = 0;
         b.addElement(Section::Local, res);
         b.addReal(1);
         b.addElement(Section::Program, rec(47, 1));
         ElementRecord use = rec(43, 1);
         use.refSection = 3;
         // LOCAL 4 is the fifth record added, `res`, which lies two levels below the definition in
         // LOCAL 2.
         use.refIndex = 4;
         b.addElement(Section::Program, use);
         b.addElement(Section::Program, rec(17));
         b.addElement(Section::Program, rec(47, 1));
         ElementRecord call = rec(47);
         call.refSection = 2;
         call.refIndex = 0;
         b.addElement(Section::Program, call);
     }},
    {"media items kept as stored",
     [](ContainerBuilder& b) {
         const uint8_t icon[] = {3, 0, 0, 0, 1, 2, 3};
         b.addItemBytes(Section::Picture, icon);
         container::MapCell cell{0, 0x12345678};
         b.addMap(1, 1, std::span<const container::MapCell>(&cell, 1));
         const uint8_t pcm[] = {128, 129, 127};
         b.addSound({}, pcm);
         // These four bytes are only the tag that opens a MIDI file, not a complete one. The item
         // must come back as bytes, without being understood as music.
         const uint8_t midi[] = {'M', 'T', 'h', 'd'};
         b.addMusic(midi);
         b.addPaletteEntry(1, 2, 3);
         ElementRecord r = rec(44);
         r.dataSection = 9;
         r.dataIndex = 0;
         b.addElement(Section::Global, r);
         ElementRecord s = rec(45);
         s.dataSection = 9;  // a sound variable pointing into the icons
         s.dataIndex = 0;
         b.addElement(Section::Global, s);
     }},
    {"digits that do not read as one number, odd list parts, odd if shapes",
     [](ContainerBuilder& b) {
         // One root with four children: the three records with flag 2 each announce the next, and
         // the last one ends the list.
         b.addElement(Section::Program, rec(16, 1));
         b.addElement(Section::Program, rec(18, 2));
         b.addElement(Section::Program, rec(10, 2));
         b.addElement(Section::Program, rec(19, 2));
         b.addElement(Section::Program, rec(28));
         b.addElement(Section::Program, rec(2, 1));  // if with else before then
         b.addElement(Section::Program, rec(5, 2));
         b.addElement(Section::Program, rec(4));
         b.addElement(Section::Global, rec(56, 1));
         // Has both bits, so the record after it is its child and `idx` is its sibling. The tree
         // is 56 with the children 255, which holds 27, and 256.
         b.addElement(Section::Global, rec(255, 1 | 2));
         b.addElement(Section::Global, rec(27));
         ElementRecord idx = rec(256);
         idx.dataSection = 6;
         idx.dataIndex = 0;
         idx.nameIndex = 0;
         b.addElement(Section::Global, idx);
         // The number and the text are added after the element that points at them; its indexes
         // already count on them being item 0 of their sections.
         b.addReal(-1);
         b.addTextBlock(9, 1252);
         b.addText(0, "index name");
     }},
    {"a stand-alone else right after an if without one, in a body and in a block",
     [](ContainerBuilder& b) {
         ElementRecord main = rec(47);
         main.dataSection = 3;
         main.dataIndex = 0;
         b.addElement(Section::Global, main);
         ElementRecord local = rec(47);
         local.dataSection = 4;
         local.dataIndex = 0;
         b.addElement(Section::Local, local);
         // Record 4 ends the children of the `if` with flags 0, so the 5 after it is a sibling of
         // the `if` and not its else branch. Written directly behind the `if`, it would be read as
         // that branch and record 4 would gain the sibling bit. The disassembler has to keep the
         // two apart.
         b.addElement(Section::Program, rec(47, 1));
         b.addElement(Section::Program, rec(2, 1 | 2));  // if (true) { } without else
         b.addElement(Section::Program, rec(3, 1 | 2));
         b.addElement(Section::Program, rec(65));
         b.addElement(Section::Program, rec(4));
         b.addElement(Section::Program, rec(5, 1 | 2));  // else { break }: its own statement
         b.addElement(Section::Program, rec(9));
         b.addElement(Section::Program, rec(1, 1));  // group { if (true) { } else-element }: the same in a block
         b.addElement(Section::Program, rec(2, 1 | 2));
         b.addElement(Section::Program, rec(3, 1 | 2));
         b.addElement(Section::Program, rec(65));
         b.addElement(Section::Program, rec(4));
         b.addElement(Section::Program, rec(5));
     }},
    {"a call of a function that is declared only in raw form",
     [](ContainerBuilder& b) {
         // `main` has the sibling bit because the raw declaration follows it as GLOBAL 1.
         ElementRecord main = rec(47, 2);
         main.dataSection = 3;
         main.dataIndex = 0;
         b.addElement(Section::Global, main);
         ElementRecord raw = rec(47);
         raw.dataSection = 3;
         raw.dataIndex = 7;  // no such local definition: not written as `func`
         raw.nameIndex = 0;
         b.addElement(Section::Global, raw);
         b.addTextBlock(9, 1252);
         b.addText(0, "helper");
         ElementRecord local = rec(47);
         local.dataSection = 4;
         local.dataIndex = 0;
         b.addElement(Section::Local, local);
         b.addElement(Section::Program, rec(47, 1));
         ElementRecord call = rec(47);
         call.refSection = 2;
         // Refers to the raw record by its index. The call has to keep this target although no
         // `func` in the text declares it.
         call.refIndex = 1;
         b.addElement(Section::Program, call);
     }},
};

TEST(SourceRoundTrip, OddContainersComeBackByteForByte) {
    for (const auto& c : kOddCases) {
        SCOPED_TRACE(c.what);
        ContainerBuilder b;
        // The case writes straight into the builder, so these bytes are the reference and have not
        // passed through the assembler.
        c.fill(b);
        std::vector<uint8_t> bytes = b.build(), again;
        std::string text = roundTrip(bytes, "odd.kes", again);
        EXPECT_EQ(again, bytes) << text;
    }
}

// A chain of `not` elements below one PROGRAM root; the deepest record
// lies at depth `depth`.
std::vector<uint8_t> nestedChain(int depth) {
    ContainerBuilder b;
    // The root has type 1 and the others type 38, each with only the child bit; the leaf added
    // afterwards ends the chain. A depth of 2 gives the types 1, 38, 65 with flags 1, 1, 0, so
    // there is always one record more than `depth`.
    for (int d = 0; d < depth; ++d) b.addElement(Section::Program, rec(d == 0 ? 1 : 38, 1));
    b.addElement(Section::Program, rec(65));
    return b.build();
}

TEST(SourceRoundTrip, NestingUpToTheParserLimitRoundTripsDeeperIsRefused) {
    // The root is at depth 0, so a deepest record at kMaxNesting - 1 uses exactly kMaxNesting
    // levels. One more level must be refused by the disassembler itself, since the parser could
    // not read the resulting text back.
    std::vector<uint8_t> deepest = nestedChain(kMaxNesting - 1), again;
    std::string text = roundTrip(deepest, "deep.kes", again);
    EXPECT_EQ(again, deepest) << text.substr(0, 400);

    std::string error;
    EXPECT_FALSE(disassemble(nestedChain(kMaxNesting), text, error));
    // The limit is spelled out as 400 here and in the nesting case of the assembler test, so a
    // change of kMaxNesting has to be carried over to both.
    EXPECT_NE(error.find("nested deeper than 400 levels"), std::string::npos) << error;
}

TEST(SourceRoundTrip, DisassemblerRejectsBrokenContainers) {
    ContainerBuilder b;
    b.addElement(Section::Program, rec(9));
    std::vector<uint8_t> bytes = b.build();
    // Skips the 16-byte file header, four section headers and the size word, and so hits the low
    // byte of the PROGRAM count. The size still says 32 bytes, while 33 records would need 1056.
    bytes[16 + 4 * 32 + 4] = 33;  // 33 PROGRAM records: more than the data holds
    std::string text, error;
    EXPECT_FALSE(disassemble(bytes, text, error));
    // The message has to name the section at fault; the rest of its wording is left open.
    EXPECT_NE(error.find("PROGRAM"), std::string::npos) << error;
}

}  // namespace
}  // namespace kesto::kasm
