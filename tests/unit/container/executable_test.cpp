// Finding the container in synthetic PE32 / PE32+ / ELF32 / ELF64 files, and
// embedding into ELF files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "container/elf_layout.h"
#include "container/embed.h"
#include "container/executable.h"
#include "container/locator.h"
#include "container/program_file.h"
#include "container/reader.h"
#include "container_fixture.h"

namespace kesto::container {
namespace {

// Builds small PE and ELF images byte by byte, then checks that findProgramSection reports where
// the container lies and that embedContainer puts one into an ELF runtime. makePe and makeElf
// return well-formed images, and the malformed-file tests damage copies at fixed byte offsets, so
// a layout change in either builder must be carried over to those offsets. The ELF tests mostly
// embed first, then search the result and compare the bytes found with the container that went in.
// One test goes through files on disk and holds the outcome against the in-memory path.
struct PeSection {
    const char* name;
    std::vector<uint8_t> data;
    // Kept apart from data.size() so that a test can declare more memory than the section has
    // bytes in the file.
    uint32_t virtualSize;
};

// DOS stub, "PE\0\0", COFF header, an optional header of the given magic and
// size, the section table, then each section's data padded to 512 bytes.
std::vector<uint8_t> makePe(uint16_t magic, const std::vector<PeSection>& sections) {
    const uint32_t lfanew = 0x80;
    const uint16_t optionalSize = magic == 0x20b ? 0xF0 : 0xE0;
    // The section table follows the signature (4 bytes), the COFF header (20) and the optional
    // header. For magic 0x10b that is 128 + 24 + 224 = 376.
    uint32_t table = lfanew + 4 + 20 + optionalSize;
    // Headers are rounded up to 512 like the section data: two sections under 0x10b end at 376 +
    // 80 = 456, so the first data starts at 512.
    uint32_t raw = (table + 40 * static_cast<uint32_t>(sections.size()) + 511) / 512 * 512;
    std::vector<uint8_t> f(raw, 0);
    f[0] = 'M', f[1] = 'Z';
    writeU32(&f[0x3c], lfanew);
    std::memcpy(&f[lfanew], "PE\0\0", 4);
    // The machine field is the same for both magics, so a test that tells PE32 from PE32+ cannot
    // be relying on it.
    writeU16(&f[lfanew + 4], 0x14c);
    writeU16(&f[lfanew + 6], static_cast<uint16_t>(sections.size()));
    writeU16(&f[lfanew + 20], optionalSize);
    writeU16(&f[lfanew + 24], magic);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // This pointer is good only until f grows. The header fields must be written before the
        // insert below, which may move the buffer.
        uint8_t* s = &f[table + 40 * i];
        // Fills the 8-byte name field and zeroes what is left of it; a name of 8 characters would
        // have no NUL.
        std::strncpy(reinterpret_cast<char*>(s), sections[i].name, 8);
        uint32_t padded = (static_cast<uint32_t>(sections[i].data.size()) + 511) / 512 * 512;
        writeU32(s + 8, sections[i].virtualSize);
        writeU32(s + 12, 0x1000 * static_cast<uint32_t>(i + 1));
        writeU32(s + 16, padded);
        // The current end of the file is where this section's data is about to be appended, so
        // this must be read before the insert.
        writeU32(s + 20, static_cast<uint32_t>(f.size()));
        f.insert(f.end(), sections[i].data.begin(), sections[i].data.end());
        f.resize(f.size() + padded - sections[i].data.size(), 0);
    }
    return f;
}

// The result points into file, which must outlive it. Call this after a successful search: subspan
// does not check that offset and size fit.
std::span<const uint8_t> found(const std::vector<uint8_t>& file, const ProgramSection& s) {
    return std::span<const uint8_t>(file).subspan(s.offset, s.size);
}

// The same two sections are wrapped under each magic, with .kesprg second, so the finder has to
// walk past .text and use the right optional header size to reach the table.
TEST(PeFinder, FindsProgramSectionInPe32AndPe32Plus) {
    std::vector<uint8_t> program = testing::sampleBuilder().build();
    struct Case { uint16_t magic; FileKind kind; };
    for (Case c : {Case{0x10b, FileKind::Pe32}, Case{0x20b, FileKind::Pe32Plus}}) {
        auto pe = makePe(c.magic, {{".text", std::vector<uint8_t>(100, 0xC3), 100},
                                   {".kesprg", program, static_cast<uint32_t>(program.size())}});
        ProgramSection s;
        std::string error;
        ASSERT_TRUE(findProgramSection(pe, s, error)) << error;
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.size, program.size());  // virtual size, not the padded raw size
        auto bytes = found(pe, s);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), program.begin()));
        ContainerView v;
        EXPECT_TRUE(v.parse(bytes, error)) << error;
    }
}

TEST(PeFinder, MalformedPeFiles) {
    std::vector<uint8_t> program(600, 0);
    auto base = [&] { return makePe(0x10b, {{".kesprg", program, 600}}); };
    // Repeats makePe's arithmetic for magic 0x10b, giving 376. Within a section header, the name
    // is at +0, the raw size at +16 and the raw offset at +20.
    uint32_t table = 0x80 + 4 + 20 + 0xE0;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        // A part of the expected error text, so that a file refused for another reason does not
        // pass.
        const char* message;
    };
    // The raw offset 0xFFFFFF00 also guards against wrapping: added to the raw size of 1024 in 32
    // bits it would give 768, which lies inside this 1536-byte file.
    const Case cases[] = {
        {"no program section", [&](auto& f) { f[table + 1] = 'x'; }, "no .kesprg section"},
        {"unknown optional magic", [](auto& f) { writeU16(&f[0x80 + 24], 0x107); }, "magic"},
        {"optional header past the end", [](auto& f) { writeU16(&f[0x80 + 20], 0xFFFF); }, "optional header"},
        {"section table past the end", [](auto& f) { writeU16(&f[0x80 + 6], 0xFFFF); }, "section table"},
        {"raw data past the end", [&](auto& f) { writeU32(&f[table + 20], 0xFFFFFF00); }, "past the end of the file"},
        {"raw size past the end", [&](auto& f) { writeU32(&f[table + 16], 0x7FFFFFFF); }, "past the end of the file"},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh image, so the faults do not add up.
        auto f = base();
        c.damage(f);
        ProgramSection s;
        std::string error;
        EXPECT_FALSE(findProgramSection(f, s, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
    // A virtual size beyond the raw data is cut to the raw data.
    auto f = makePe(0x20b, {{".kesprg", program, 5000}});
    ProgramSection s;
    std::string error;
    ASSERT_TRUE(findProgramSection(f, s, error)) << error;
    // The 600 data bytes are padded to two blocks of 512, and the smaller of 5000 and 1024 counts.
    EXPECT_EQ(s.size, 1024u);
}

TEST(PeFinder, NeitherPeNorElfIsRaw) {
    std::vector<uint8_t> program = testing::sampleBuilder().build();
    std::vector<uint8_t> mzOnly = program;
    mzOnly[0] = 'M', mzOnly[1] = 'Z';  // "MZ" without a PE header
    for (const auto* f : {&program, &mzOnly}) {
        ProgramSection s;
        std::string error;
        ASSERT_TRUE(findProgramSection(*f, s, error)) << error;
        EXPECT_EQ(s.kind, FileKind::Raw);
        // A raw file is taken whole as the container.
        EXPECT_EQ(s.size, f->size());
    }
}

// A minimal ELF: header, a .data section holding the locator record, the
// section-name table and the section headers [null, .data, .shstrtab].
std::vector<uint8_t> makeElf(bool is64, int locators = 1) {
    const uint32_t ehsize = is64 ? 64 : 52;
    std::vector<uint8_t> f(ehsize, 0);
    std::memcpy(f.data(), "\x7f" "ELF", 4);
    f[4] = is64 ? 2 : 1;
    f[5] = 1;
    f[6] = 1;
    uint64_t dataOffset = f.size();
    // Room for at most two locators: copies start at 4 and 44, and a third would start at 84, past
    // the section's end.
    const uint32_t dataSize = 80;
    f.resize(f.size() + dataSize, 0xAB);
    uint8_t pattern[kLocatorSize + kLocatorSignatureSize];
    locatorPattern(pattern);
    for (int i = 0; i < locators; ++i) std::memcpy(&f[dataOffset + 4 + 40 * i], pattern, sizeof pattern);
    // The names start at offsets 1 and 7, which the section headers below use. With the closing
    // NUL the table is 17 bytes long.
    const char names[] = "\0.data\0.shstrtab";
    uint64_t namesOffset = f.size();
    f.insert(f.end(), names, names + sizeof names);
    while (f.size() % 8) f.push_back(0);
    // After padding to a multiple of 8, the header table starts at 168 for ELF64 (161 rounded up)
    // and at 152 for ELF32 (149 rounded up).
    uint64_t shoff = f.size();
    uint32_t entsize = elf::sectionHeaderSize(is64);
    // Zero filling already makes entry 0 a proper null section, so just entries 1 and 2 are
    // written.
    f.resize(f.size() + 3 * entsize, 0);
    elf::SectionHeader data{1, elf::kShtProgbits, elf::kShfAlloc | elf::kShfWrite, 0x4000, dataOffset, dataSize, 0, 0, 8, 0};
    elf::SectionHeader str{7, 3, 0, 0, namesOffset, sizeof names, 0, 0, 1, 0};
    elf::writeSection(&f[shoff + entsize], is64, data);
    elf::writeSection(&f[shoff + 2 * entsize], is64, str);
    // Addresses and offsets in the file header are 8 bytes wide in ELF64 and 4 in ELF32, so the
    // same four fields (table offset, entry size, count, name-table index) sit at different
    // places.
    if (is64) {
        writeU64(&f[0x28], shoff);
        writeU16(&f[0x3A], static_cast<uint16_t>(entsize));
        writeU16(&f[0x3C], 3);
        writeU16(&f[0x3E], 2);
    } else {
        writeU32(&f[0x20], static_cast<uint32_t>(shoff));
        writeU16(&f[0x2E], static_cast<uint16_t>(entsize));
        writeU16(&f[0x30], 3);
        writeU16(&f[0x32], 2);
    }
    return f;
}

TEST(ElfEmbed, EmbedsAndFindsInElf32AndElf64) {
    std::vector<uint8_t> program = testing::sampleBuilder().build();
    for (bool is64 : {false, true}) {
        SCOPED_TRACE(is64 ? "ELF64" : "ELF32");
        std::vector<uint8_t> runtime = makeElf(is64);
        ProgramSection s;
        std::string error;
        // The bare runtime has a locator but no program section, and the search must say so
        // instead of treating the ELF file as raw.
        EXPECT_FALSE(findProgramSection(runtime, s, error));
        EXPECT_NE(error.find("no .kesprg"), std::string::npos) << error;

        std::vector<uint8_t> out;
        ASSERT_TRUE(embedContainer(runtime, program, out, error)) << error;
        ASSERT_TRUE(findProgramSection(out, s, error)) << error;
        EXPECT_EQ(s.kind, is64 ? FileKind::Elf64 : FileKind::Elf32);
        auto bytes = found(out, s);
        ASSERT_EQ(bytes.size(), program.size());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), program.begin()));
        // The locator in .data now holds the section's file offset and size.
        uint32_t locator = (is64 ? 64 : 52) + 4;
        // The record keeps the offset at +8 and the size at +12, each as a 32-bit word.
        EXPECT_EQ(readU32(&out[locator + 8]), s.offset);
        EXPECT_EQ(readU32(&out[locator + 12]), program.size());
        // The original bytes are untouched apart from header and locator.
        EXPECT_TRUE(std::equal(runtime.begin() + locator + 16, runtime.end(), out.begin() + locator + 16));
        // Embedding twice is refused.
        std::vector<uint8_t> again;
        EXPECT_FALSE(embedContainer(out, program, again, error));
    }
}

// A section whose name offset points just past the name table has no name;
// extending the table must not give it the name ".kesprg".
TEST(ElfEmbed, NameOffsetAtEndOfNameTableStaysNameless) {
    std::vector<uint8_t> runtime = makeElf(true);
    uint64_t shoff = readU64(&runtime[0x28]);
    // The header is spelled out by hand: 64-byte entries, three of them, names in section 2.
    elf::SectionHeader str = elf::readSection(runtime, elf::Header{true, shoff, 64, 3, 2}, 2);
    elf::SectionHeader nul = elf::readSection(runtime, elf::Header{true, shoff, 64, 3, 2}, 0);
    // The table holds bytes 0 to 16, so offset 17 is the first byte behind it, exactly where a
    // name appended without a separator would begin.
    nul.name = static_cast<uint32_t>(str.size);
    elf::writeSection(&runtime[shoff], true, nul);
    std::vector<uint8_t> program = testing::sampleBuilder().build(), out;
    std::string error;
    ASSERT_TRUE(embedContainer(runtime, program, out, error)) << error;
    ProgramSection s;
    ASSERT_TRUE(findProgramSection(out, s, error)) << error;
    EXPECT_EQ(s.size, program.size());
    elf::Header h;
    ASSERT_TRUE(elf::parseHeader(out, h, error)) << error;
    // Index 3 is the header added behind the original 0 to 2. An answer of 0 would mean that the
    // null section had picked up the name.
    EXPECT_EQ(elf::findSection(out, h, kProgramSectionName), 3);
}

// The last name of the table runs off its end as ".kesprg" without a NUL:
// it is no name now and must not become one when the table grows.
TEST(ElfEmbed, UnterminatedLastNameIsNotCompleted) {
    std::vector<uint8_t> runtime = makeElf(false);
    elf::Header h;
    std::string error;
    ASSERT_TRUE(elf::parseHeader(runtime, h, error)) << error;
    elf::SectionHeader str = elf::readSection(runtime, h, 2);
    // Offset 7 is the name of section 2 itself, so the name table is the section that could
    // wrongly turn into .kesprg.
    std::memcpy(&runtime[str.offset + 7], ".kesprg", 7);
    // Cuts the table right after the "g" at offset 13; the old bytes behind it are no longer part
    // of it.
    str.size = 14;
    elf::writeSection(&runtime[h.shoff + 2 * h.shentsize], false, str);
    ProgramSection s;
    EXPECT_FALSE(findProgramSection(runtime, s, error));
    std::vector<uint8_t> program = testing::sampleBuilder().build(), out;
    // Both outcomes are accepted: a refusal that names the table, or an embedding whose search
    // leads to the new section. The size check tells that section from the name table.
    if (embedContainer(runtime, program, out, error)) {
        ASSERT_TRUE(findProgramSection(out, s, error)) << error;
        EXPECT_EQ(s.size, program.size());
    } else {
        EXPECT_NE(error.find("section-name table"), std::string::npos) << error;
    }
}

TEST(ElfEmbed, RefusesRuntimeWithoutOneLocator) {
    std::vector<uint8_t> program(600, 0);
    std::vector<uint8_t> none = makeElf(true);
    // Byte 84 is 64 for the ELF header, 4 for the locator's place in .data and 16 to get past the
    // offset and size words.
    none[64 + 4 + 16] ^= 1;  // signature broken
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(embedContainer(none, program, out, error));
    EXPECT_NE(error.find("no container locator"), std::string::npos) << error;
    EXPECT_FALSE(embedContainer(makeElf(true, 0), program, out, error));
    // The message checked next comes from this call, since error is shared by the calls here.
    EXPECT_FALSE(embedContainer(makeElf(true, 2), program, out, error));
    EXPECT_NE(error.find("more than one"), std::string::npos) << error;
    // A well-formed PE file is refused too: embedding works on ELF runtimes.
    std::vector<uint8_t> pe = makePe(0x10b, {});
    EXPECT_FALSE(embedContainer(pe, program, out, error));
}

// The executable written from a container a piece at a time is the one put
// together in memory, whatever the container's length does to the padding
// behind it, and the container's pages are let go of after every piece.
TEST(ElfEmbed, WrittenInPiecesAsPutTogetherInMemory) {
    // The process id keeps test processes running at the same time out of each other's files.
    const std::string dir = ::testing::TempDir() + "kesto_elf_pieces_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    for (bool is64 : {false, true}) {
        const std::string runtimePath = dir + "/runtime";
        const std::vector<uint8_t> runtime = makeElf(is64);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the runtime is read back by path.
        std::ofstream(runtimePath, std::ios::binary).write(reinterpret_cast<const char*>(runtime.data()),
                                                           static_cast<std::streamsize>(runtime.size()));
        // Covers a container far below one piece, one that fills a piece exactly and one that
        // leaves 5 bytes for a third. The odd lengths also vary the padding behind the container.
        for (std::size_t size : {std::size_t(1), std::size_t(13), kEmbedPiece, 2 * kEmbedPiece + 5}) {
            SCOPED_TRACE(std::string(is64 ? "ELF64, " : "ELF32, ") + std::to_string(size) + " bytes");
            std::vector<uint8_t> container(size);
            // i * 7 alone repeats every 256 bytes and would hide misplaced pieces. The second term
            // shifts the pattern: byte 3 is 21, while byte 4099 is 22.
            for (std::size_t i = 0; i < size; ++i) container[i] = static_cast<uint8_t>(i * 7 + i / 4099);
            std::vector<uint8_t> whole, written;
            std::string error;
            ASSERT_TRUE(embedContainer(runtime, container, whole, error)) << error;
            int released = 0;
            ASSERT_TRUE(embedContainerFile(runtimePath, container, dir + "/exe", error, [&] { ++released; })) << error;
            ASSERT_TRUE(readWholeFile(dir + "/exe", written, error)) << error;
            EXPECT_TRUE(written == whole) << written.size() << " bytes written, " << whole.size() << " expected";
            // One call per started piece: 1, 1, 1 and 3 for the four sizes.
            EXPECT_EQ(released, static_cast<int>((size + kEmbedPiece - 1) / kEmbedPiece));
            elf::Header h;
            ASSERT_TRUE(elf::parseHeader(written, h, error)) << error;
            // The section header table must stay 8-byte aligned whatever the container's length.
            EXPECT_EQ(h.shoff % 8, 0u);
            ProgramSection s;
            ASSERT_TRUE(findProgramSection(written, s, error)) << error;
            EXPECT_TRUE(std::equal(container.begin(), container.end(), written.begin() + std::ptrdiff_t(s.offset)));
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(ElfFinder, MalformedElfFiles) {
    // Embedding does not depend on the contents, so 600 zero bytes will do for tests of the ELF
    // structure.
    std::vector<uint8_t> program(600, 0);
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(embedContainer(makeElf(true), program, good, error)) << error;
    uint64_t shoff = readU64(&good[0x28]);
    // The header of .kesprg is the fourth 64-byte entry, behind the runtime's three. Its type is
    // at +4, its file offset at +24 and its size at +32.
    uint64_t kesprg = shoff + 3 * 64;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    };
    // The sizes are picked to break one check each: 0xFF00 entries of 64 bytes need about 4 MB,
    // and offset 0xFFFFFFFFFFFFFF00 plus 600 would wrap to 344 in 64 bits. A name offset outside
    // the table is no error of its own; the section just counts as nameless.
    const Case cases[] = {
        {"big-endian", [](auto& f) { f[5] = 2; }, "little-endian"},
        {"unknown class", [](auto& f) { f[4] = 9; }, "class"},
        {"header table past the end", [](auto& f) { writeU64(&f[0x28], f.size() - 10); }, "section header table"},
        {"too many sections", [](auto& f) { writeU16(&f[0x3C], 0xFF00); }, "runs past the end"},
        {"small entries", [](auto& f) { writeU16(&f[0x3A], 10); }, "too small"},
        {"name table index", [](auto& f) { writeU16(&f[0x3E], 40); }, "out of range"},
        {"section data past the end", [=](auto& f) { writeU64(&f[kesprg + 24], 0xFFFFFFFFFFFFFF00ull); }, "past the end"},
        {"section size past the end", [=](auto& f) { writeU64(&f[kesprg + 32], 1ull << 40); }, "past the end"},
        {"section without data", [=](auto& f) { writeU32(&f[kesprg + 4], elf::kShtNobits); }, "no data"},
        {"name outside the table", [=](auto& f) { writeU32(&f[kesprg], 0xFFFFFF); }, "no .kesprg"},
    };
    for (const Case& c : cases) {
        // Works on a copy, because good is the starting point for the next case as well.
        auto f = good;
        c.damage(f);
        ProgramSection s;
        EXPECT_FALSE(findProgramSection(f, s, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
}  // namespace kesto::container
