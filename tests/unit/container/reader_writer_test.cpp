// Builder -> reader round trips, the exact byte layout of a tiny container,
// and rejection of malformed containers.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "container/reader.h"
#include "container/writer.h"
#include "container_fixture.h"

namespace kesto::container {
namespace {

using testing::bytesOf;
using testing::descriptorWordAt;
using testing::patchU32;
using testing::sampleBuilder;

// Gives the parser's message for rejected bytes, or the word "accepted" when parsing succeeds. A
// damaged container that slips through then shows as got "accepted" in the failure text instead of
// as an empty string.
std::string parseError(const std::vector<uint8_t>& bytes) {
    ContainerView v;
    std::string error;
    return v.parse(bytes, error) ? std::string("accepted") : error;
}

std::string str(std::span<const uint8_t> s) { return std::string(s.begin(), s.end()); }

// The parameter is the scramble flag handed to setScrambled: false gives the KES magic, true the
// REL magic. Apart from the stored text bytes, the expectations are the same for both.
class RoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(RoundTrip, EverySectionReadsBackAsWritten) {
    ContainerBuilder b = sampleBuilder();
    b.setScrambled(GetParam());
    std::vector<uint8_t> bytes = b.build();
    ContainerView v;
    std::string error;
    // Everything after this reads through the view, so a failed parse has to end the test here.
    ASSERT_TRUE(v.parse(bytes, error)) << error;

    EXPECT_EQ(v.scrambled(), GetParam());
    EXPECT_EQ(v.headerWord(), 0x12345678u);
    EXPECT_EQ(v.containerSize(), bytes.size());
    EXPECT_EQ(str(v.importName(0)), "while");
    EXPECT_EQ(str(v.importName(1)), "if");

    ASSERT_EQ(v.count(Section::Global), 2u);
    // The parentheses around the record keep the commas in its braces from splitting the macro's
    // arguments. The paletteEntry check at the end needs them for the same reason.
    EXPECT_EQ(v.element(Section::Global, 0), (ElementRecord{kFlagHasChildren, 0, 7, 3, 0, -1, 0, 40}));
    EXPECT_EQ(v.element(Section::Program, 0), (ElementRecord{kFlagsSwitchedOff, 2, 1, -1, -1, 5, 1, 300}));
    EXPECT_TRUE(v.element(Section::Program, 0).switchedOff());
    // Exact comparison is right for these doubles: the values go through the container as their
    // eight bytes, with no decimal conversion on the way.
    EXPECT_EQ(v.real(0), 2.5);
    EXPECT_EQ(v.real(1), -1e300);

    ASSERT_EQ(v.textBlockCount(), 2u);
    // For TEXT, extra[1] is the descriptor word at byte 20 and holds the number of language
    // blocks. The descriptor's count is the number of items in a block, so the two must not be
    // mixed up.
    EXPECT_EQ(v.section(Section::Text).extra[1], 2u);
    EXPECT_EQ(v.textBlock(0).languageId, 9u);
    EXPECT_EQ(v.textBlock(1).codePage, 1250u);
    EXPECT_EQ(v.textBlock(0).nonEmptyItems, 2u);
    EXPECT_EQ(v.textBlock(1).nonEmptyItems, 1u);
    EXPECT_EQ(v.textItemString(0, 1), "Hello");
    // The text comes back in the bytes of its own code page: 0x9a is one byte of code page 1250
    // and is not converted to UTF-8. The empty item before it shows that an item left empty in one
    // block still keeps its index there.
    EXPECT_EQ(v.textItemString(1, 1), "Ahoj \x9a");
    EXPECT_EQ(v.textItemString(1, 0), "");
    EXPECT_EQ(v.textItem(0, 2).size, 0u);
    // Stored bytes are scrambled exactly when the magic is REL.
    EXPECT_EQ(str(v.textItemBytes(0, 1)) == "Hello", !GetParam());
    // The stored first byte is the constant minus the character, cut to eight bits. Subtracting
    // the result from the constant again gives the character back, so one operation serves both
    // directions.
    if (GetParam()) {
        EXPECT_EQ(v.textItemBytes(0, 1)[0], static_cast<uint8_t>(kRelScrambleConstant - 'H'));
    }

    EXPECT_FALSE(v.boolean(0));
    EXPECT_TRUE(v.boolean(1));
    // boolean() only tells false from true, while boolByte() keeps the stored value, here 7. A
    // reader that reduced the byte to 1 would pass the line above and fail here.
    EXPECT_EQ(v.boolByte(1), 7);

    // A packed image is a 4-byte size word followed directly by that many bytes. Both offsets
    // count from the start of the container, so they index bytes without adding the section's
    // offset. "icon-packed" has 11 characters, hence the 11 in the size word.
    PackedImage icon = v.icon(0);
    EXPECT_EQ(readU32(bytes.data() + icon.sizeWordOffset), 11u);
    EXPECT_EQ(icon.packed.offset, icon.sizeWordOffset + 4);
    EXPECT_EQ(str(std::span(bytes).subspan(icon.packed.offset, icon.packed.size)), "icon-packed");

    EXPECT_EQ(v.map(0).width, 3u);
    EXPECT_EQ(v.map(0).height, 2u);
    EXPECT_EQ(v.mapCell(0, 2).icon, 1u);
    EXPECT_EQ(v.mapCell(0, 2).parameter, 3u);
    // Cell 5 is the last of the 3 x 2 = 6 cells. Its parameter has all bits set, which shows that
    // the full 32 bits survive as an unsigned value.
    EXPECT_EQ(v.mapCell(0, 5).parameter, 0xFFFFFFFFu);

    EXPECT_EQ(v.picture(0).width, 64u);
    EXPECT_EQ(v.picture(0).height, 48u);
    EXPECT_EQ(v.picture(0).image.packed.size, 3u);

    const SpriteInfo& sp = v.sprite(0);
    EXPECT_EQ(sp.header.phases, 2u);
    EXPECT_EQ(sp.header.directions, 3u);
    EXPECT_EQ(sp.header.restPhases, 1u);
    EXPECT_EQ(sp.header.width, 32);
    EXPECT_EQ(sp.header.height, 40);
    EXPECT_EQ(sp.header.delayMs, 150u);
    EXPECT_EQ(sp.header.level, 4u);
    EXPECT_EQ(sp.header.stepsPerCell, 2.5);
    // One image is stored for each phase of each direction: 2 phases * 3 directions = 6. The rest
    // phase adds none to the count. The loop below depends on this number, so a mismatch stops the
    // test.
    ASSERT_EQ(sp.phaseCount, 6u);
    // Phase j of the sample is j bytes long and starts with the byte j, so a wrong offset or a
    // swapped phase shows up. Phase 0 is empty and has no first byte to compare.
    for (uint32_t j = 0; j < 6; ++j) {
        PackedImage ph = v.spritePhase(0, j);
        EXPECT_EQ(ph.packed.size, j);
        if (j > 0) {
            EXPECT_EQ(bytes[ph.packed.offset], j);
        }
    }

    // A PCM sound reports no format header, so its data are the samples alone. The second sound
    // has format tag 2 and carries a header of 20 bytes.
    EXPECT_EQ(v.sound(0).formatTag, kFormatPcm);
    EXPECT_EQ(v.sound(0).formatHeaderSize, 0u);
    EXPECT_EQ(v.sound(0).rate, 22050u);
    EXPECT_EQ(str(std::span(bytes).subspan(v.sound(0).data.offset, v.sound(0).data.size)), "pcm-bytes");
    EXPECT_EQ(v.sound(1).formatTag, 2);
    EXPECT_EQ(v.sound(1).channels, 2);
    EXPECT_EQ(v.sound(1).bits, 4);
    EXPECT_EQ(v.sound(1).formatHeaderSize, 20u);
    EXPECT_EQ(v.music(0).size, 8u);
    // The four bytes come back in stored order. As the layout test below shows, addPaletteEntry
    // stores its three arguments in reverse and adds a zero, so 30, 20, 10, 0 belongs to the entry
    // 10, 20, 30.
    EXPECT_EQ((v.paletteEntry(0)), (std::array<uint8_t, 4>{30, 20, 10, 0}));
}

INSTANTIATE_TEST_SUITE_P(KesAndRel, RoundTrip, ::testing::Values(false, true));

// Hand-computed layout of a small container: one identifier, one global
// record, one number, two texts in one block (one empty), one bool, one
// palette entry. Sections: IMPORT 528+3, GLOBAL 531+32, REAL 563+8,
// TEXT 571+18, BOOL 589+1, PALETTE 590+4; total 594.
TEST(ContainerLayout, TinyContainerBytes) {
    ContainerBuilder b;
    b.addImport("if");
    // The eight values become eight little-endian 32-bit words, 32 bytes in all. The -1 among them
    // is written as four 0xff bytes.
    b.addElement(Section::Global, {3, 2, 1, 6, 0, -1, 1, 43});
    b.addReal(1.0);
    // The returned index picks the block a text goes to. The addText call without arguments adds
    // an item with no text, which still takes a length word in the block.
    uint32_t en = b.addTextBlock(9, 1252);
    b.addText(en, "ab");
    b.addText();
    b.addBool(1);
    b.addPaletteEntry(0x11, 0x22, 0x33);
    std::vector<uint8_t> out = b.build();
    // The checks below read the descriptors and the data through raw pointers, so the size must be
    // right before they run.
    ASSERT_EQ(out.size(), 594u);

    // The header is four words: the magic, a word left at 0 here, the data offset and the
    // descriptor count. The offset is 0x0210 = 528, which is 16 header bytes plus 16 descriptors
    // of 32 bytes.
    const uint8_t header[16] = {'K', 'E', 'S', 1, 0, 0, 0, 0, 0x10, 0x02, 0, 0, 16, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 16), std::vector<uint8_t>(header, header + 16));

    // The expected descriptor of one section. word2 is the word at byte 20, which is 1 for TEXT
    // because there is one language block, and 0 for the others.
    struct Expected { uint32_t size, count; const char* name; uint32_t word2; };
    const Expected table[16] = {
        {3, 1, "IMPORT  ", 0}, {0, 0, "CLASS   ", 0},  {32, 1, "GLOBAL  ", 0}, {0, 0, "LOCAL   ", 0},
        {0, 0, "PROGRAM ", 0}, {0, 0, "STRUC   ", 0},  {8, 1, "REAL    ", 0},  {18, 2, "TEXT    ", 1},
        {1, 1, "BOOL    ", 0}, {0, 0, "PICTURE ", 0},  {0, 0, "MAP     ", 0},  {0, 0, "BACKGRND", 0},
        {0, 0, "SPRITE  ", 0}, {0, 0, "SOUND   ", 0},  {0, 0, "MUSIC   ", 0},  {4, 1, "PALETTE ", 0},
    };
    // The table follows the order of the descriptors in the file, so s serves as index into both.
    // Descriptor s starts at 16 + 32 * s; TEXT, number 7, is at byte 240.
    for (uint32_t s = 0; s < 16; ++s) {
        const uint8_t* d = out.data() + 16 + 32 * s;
        SCOPED_TRACE(table[s].name);
        EXPECT_EQ(readU32(d), table[s].size);
        EXPECT_EQ(readU32(d + 4), table[s].count);
        // The name field is eight characters padded with blanks and has no terminating zero, so
        // the string is built with an explicit length.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 8), 8), table[s].name);
        EXPECT_EQ(readU32(d + 16), 0u);
        EXPECT_EQ(readU32(d + 20), table[s].word2);
        EXPECT_EQ(readU32(d + 24), 0u);
        EXPECT_EQ(readU32(d + 28), 0u);
    }
    // The TEXT row reads: language 9, code page 0x04e4 = 1252, length 2 with "ab", then length 0
    // for the empty item, 18 bytes together. The rows add up to 3 + 32 + 8 + 18 + 1 + 4 = 66,
    // which is 594 - 528.
    const uint8_t data[] = {
        2, 'i', 'f',                                                        // IMPORT @528
        3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0,                     // GLOBAL @531
        0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0, 43, 0, 0, 0,        //
        0, 0, 0, 0, 0, 0, 0xf0, 0x3f,                                       // REAL @563
        9, 0, 0, 0, 0xe4, 0x04, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0,     // TEXT @571
        1,                                                                  // BOOL @589
        0x33, 0x22, 0x11, 0,                                                // PALETTE @590
    };
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 528, out.end()), std::vector<uint8_t>(data, data + sizeof data));
}

TEST(ContainerLayout, EmptySectionsOccupyNoBytes) {
    ContainerBuilder b;
    b.addReal(3.0);
    b.addTextBlock(9, 1252);  // no text items: the block is not written
    b.addBool(1);
    std::vector<uint8_t> out = b.build();
    ContainerView v;
    std::string error;
    ASSERT_TRUE(v.parse(out, error)) << error;
    // Section offsets follow from adding up the sizes before them. IMPORT is empty, so REAL starts
    // at the same byte; the 8 bytes of the number put BOOL at +8, and its single byte puts PALETTE
    // at +9, where the container ends.
    EXPECT_EQ(v.section(Section::Import).offset, kDataOffset);
    EXPECT_EQ(v.section(Section::Real).offset, kDataOffset);
    EXPECT_EQ(v.section(Section::Text).size, 0u);
    // The block was added to the builder but has no items, so it must not be counted either. A
    // count of 1 here would promise a block header that has no bytes.
    EXPECT_EQ(v.section(Section::Text).extra[1], 0u);
    EXPECT_EQ(v.section(Section::Bool).offset, kDataOffset + 8);
    EXPECT_EQ(v.section(Section::Palette).offset, kDataOffset + 9);
    EXPECT_EQ(out.size(), kDataOffset + 9u);
}

TEST(ContainerLayout, SmallestItems) {
    ContainerBuilder b;
    MapCell cell{5, 6};
    // A single cell is passed as a span of one, the smallest map that still has a cell to read.
    b.addMap(1, 1, std::span(&cell, 1));
    uint32_t en = b.addTextBlock(9, 1252);
    b.addText(en, "");
    b.addText(en, "x");
    std::vector<uint8_t> out = b.build();
    ContainerView v;
    std::string error;
    ASSERT_TRUE(v.parse(out, error)) << error;
    // A 1x1 map is its two size words and exactly one 8-byte cell.
    EXPECT_EQ(v.section(Section::Map).size, 16u);
    EXPECT_EQ(v.mapCell(0, 0).icon, 5u);
    EXPECT_EQ(v.mapCell(0, 0).parameter, 6u);
    // An empty text item is only its length word; the next one follows.
    EXPECT_EQ(v.textItem(0, 1).offset, v.textItem(0, 0).offset + 4);
    EXPECT_EQ(v.textItemString(0, 1), "x");
}

// The minimum is 500 bytes, with 499 and 500 tested on either side of the limit. The fourth magic
// byte must be exactly 1 and the letters must be upper case.
TEST(ContainerMagic, SizeAndMagicCheck) {
    struct Case { std::size_t size; std::array<uint8_t, 4> magic; Magic want; };
    const Case cases[] = {
        {499, {'K', 'E', 'S', 1}, Magic::Bad}, {500, {'K', 'E', 'S', 1}, Magic::Kes},
        {500, {'R', 'E', 'L', 1}, Magic::Rel}, {500, {'K', 'E', 'S', 2}, Magic::Bad},
        {500, {'R', 'E', 'L', 2}, Magic::Bad}, {500, {'R', 'E', 'L', 0}, Magic::Bad},
        {500, {'k', 'e', 's', 1}, Magic::Bad}, {0, {}, Magic::Bad},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.size, 0);
        // The case of size 0 has no room for the magic, and copying into it would write outside
        // the vector.
        if (c.size >= 4) std::copy(c.magic.begin(), c.magic.end(), bytes.begin());
        std::string message;
        // The cast to int prints the byte as a number; streamed as uint8_t it would come out as an
        // unprintable character.
        EXPECT_EQ(checkMagic(bytes, &message), c.want) << c.size << " bytes, byte 3 = " << int(c.magic[3]);
        if (c.want == Magic::Bad) {
            EXPECT_FALSE(message.empty());
        }
    }
}

// Every item the sample holds, read through the view: two views that read
// the same program give the same text.
std::string everything(const ContainerView& v) {
    std::string out;
    // The comma after each value keeps neighbours apart: 1 and 23 give "1,23,", which differs from
    // 12 and 3.
    auto add = [&](auto x) { out += std::to_string(x) + ","; };
    for (Section f : {Section::Global, Section::Local, Section::Program})
        for (uint32_t i = 0; i < v.count(f); ++i) add(v.element(f, i).typeId);
    for (uint32_t k = 0; k < v.count(Section::Real); ++k) add(v.real(k));
    // The item count holds for each block, so every block is read over the same range. IMPORT and
    // PALETTE are left out of the whole dump because the cases below change them without changing
    // the program.
    for (uint32_t b = 0; b < v.textBlockCount(); ++b)
        for (uint32_t k = 0; k < v.count(Section::Text); ++k) out += v.textItemString(b, k) + ",";
    for (uint32_t k = 0; k < v.count(Section::Bool); ++k) add(v.boolByte(k));
    // The names cross over: icon() reads the PICTURE section, and picture() a few lines down reads
    // BACKGRND.
    for (uint32_t k = 0; k < v.count(Section::Picture); ++k) add(v.icon(k).packed.size);
    // Reads cell 0 of each map, so a map in the container must have at least one cell.
    for (uint32_t k = 0; k < v.count(Section::Map); ++k) add(v.mapCell(k, 0).parameter);
    for (uint32_t k = 0; k < v.count(Section::Backgrnd); ++k) add(v.picture(k).width);
    for (uint32_t k = 0; k < v.count(Section::Sprite); ++k) add(v.sprite(k).phaseCount);
    for (uint32_t k = 0; k < v.count(Section::Sound); ++k) add(v.sound(k).formatHeaderSize);
    for (uint32_t k = 0; k < v.count(Section::Music); ++k) add(v.music(k).size);
    return out;
}

// What the run-time reads and runs is accepted, however the authoring tool
// filled the parts the run-time does not read: the descriptor count, the
// names, unused bytes at the end of a section, IMPORT and PALETTE.
TEST(ContainerAccept, WhatTheRunTimeDoesNotReadIsNoError) {
    const std::vector<uint8_t> good = sampleBuilder().build();
    ContainerView ref;
    std::string error;
    ASSERT_TRUE(ref.parse(good, error)) << error;
    const std::string program = everything(ref);
    // Gives the byte position of word w in the descriptor of section s, for use with patchU32.
    // Word 0 is the size, word 1 the count and word 5 the number of text blocks.
    auto desc = [](Section s, uint32_t w) { return descriptorWordAt(index(s), w); };
    // Taken from the undamaged container, so it is valid only for a copy whose earlier bytes have
    // not moved.
    const uint32_t boolEnd = ref.section(Section::Bool).offset + ref.section(Section::Bool).size;

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
    };
    // Each change works on a fresh copy of the sample. The first three touch the header's
    // descriptor count, and the third also makes room for the extra descriptor, moving the data
    // from byte 528 to 560. The last ones put sizes and counts in IMPORT, PALETTE and MUSIC that
    // the data cannot satisfy.
    const Case cases[] = {
        {"15 descriptors", [](auto& b) { patchU32(b, 12, 15); }},
        {"0 descriptors", [](auto& b) { patchU32(b, 12, 0); }},
        {"17 descriptors, the 17th before the data",
         [](auto& b) {
             // The inserted 32 bytes push the data back, so the data offset in the header has to
             // grow by the same amount. Without that the sections would be read 32 bytes too
             // early.
             b.insert(b.begin() + kDataOffset, kDescriptorSize, 0);
             patchU32(b, 12, 17);
             patchU32(b, 8, kDataOffset + kDescriptorSize);
         }},
        {"lower-case and blank names", [](auto& b) {
             // Sections with an even number get their name in lower case, the odd ones eight
             // blanks. Neither may matter, since sections are found by their position in the
             // table.
             for (uint32_t s = 0; s < kSectionCount; ++s) {
                 uint8_t* name = &b[kHeaderSize + s * kDescriptorSize + 8];
                 for (int i = 0; i < 8; ++i) name[i] = s % 2 ? ' ' : uint8_t(std::tolower(name[i]));
             }
         }},
        {"BOOL larger than its items",
         [&](auto& b) {
             // The three filler bytes go in right after the last item and the size grows by 3 with
             // them. Later sections are located by adding up sizes, so they still start at their
             // own bytes.
             b.insert(b.begin() + boolEnd, 3, 0xEE);
             patchU32(b, desc(Section::Bool, 0), ref.section(Section::Bool).size + 3);
         }},
        {"IMPORT identifiers running past the data", [&](auto& b) { patchU32(b, desc(Section::Import, 1), 0xffffffff); }},
        {"IMPORT bytes that are no identifiers",
         [&](auto& b) { b[ref.section(Section::Import).offset] = 0xff; }},
        {"PALETTE size 3", [&](auto& b) { patchU32(b, desc(Section::Palette, 0), 3); }},
        {"PALETTE beyond the data", [&](auto& b) { patchU32(b, desc(Section::Palette, 1), 0x40000000); }},
        {"MUSIC size beyond the data", [&](auto& b) { patchU32(b, desc(Section::Music, 0), 0xfffffff0); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        ContainerView v;
        ASSERT_TRUE(v.parse(bytes, error)) << c.what << ": " << error;
        EXPECT_EQ(everything(v), program) << c.what;
        // used counts the bytes the items take, while size is what the descriptor claims. In the
        // larger BOOL case size is 5 and used stays 2.
        EXPECT_EQ(v.section(Section::Bool).used, 2u) << c.what;  // the two items, whatever the size says
        // The counts must be cut down to what the data can hold, at one byte or more per
        // identifier and four per palette entry. The 64-bit product matters: 0x40000000 * 4 is 2
        // to the power of 32 and would wrap to 0 in 32 bits.
        EXPECT_LE(uint64_t(v.count(Section::Import)) * 1, bytes.size()) << c.what;
        EXPECT_LE(uint64_t(v.count(Section::Palette)) * 4, bytes.size()) << c.what;
        // Reads each entry and identifier the view still admits, so the reduced counts are also
        // put to use. The values themselves are not checked.
        for (uint32_t k = 0; k < v.count(Section::Palette); ++k) (void)v.paletteEntry(k);
        for (uint32_t k = 0; k < v.count(Section::Import); ++k) (void)v.importName(k);
        EXPECT_LE(v.sectionBytes(Section::Music).size(), bytes.size()) << c.what;
    }
    std::vector<uint8_t> seventeen = good;
    // Index 2 is the case with 17 descriptors. Moving that entry in the table means changing this
    // number too.
    cases[2].change(seventeen);
    ContainerView v;
    ASSERT_TRUE(v.parse(seventeen, error));
    EXPECT_EQ(v.descriptorCount(), 17u);
    EXPECT_EQ(v.dataOffset(), kDataOffset + kDescriptorSize);
}

// A container of exactly 500 bytes is read although PALETTE's descriptor
// would end at byte 528; so is one whose empty sections start beyond it.
TEST(ContainerAccept, TheSmallestContainers) {
    // With all other bytes zero, every descriptor that fits has size 0 and count 0. PALETTE's
    // descriptor begins at 16 + 15 * 32 = 496, so only its size word lies inside the 500 bytes and
    // its count has to be taken as 0.
    std::vector<uint8_t> bytes(500, 0);
    std::copy(kMagicKes.begin(), kMagicKes.end(), bytes.begin());
    // The offsets fall inside the header, at its end, at the end of the file and beyond it. None
    // may be refused, because no section has an item to read there.
    for (uint32_t data : {0u, 16u, 500u, 528u, 0xffffffffu}) {
        patchU32(bytes, 8, data);
        ContainerView v;
        std::string error;
        EXPECT_TRUE(v.parse(bytes, error)) << "data offset " << data << ": " << error;
        EXPECT_EQ(v.count(Section::Palette), 0u);
        EXPECT_EQ(v.sectionBytes(Section::Palette).size(), 0u);
    }
}

// Each case damages the sample container so that an item the run-time
// reads would lie outside the data, and names what the error must say.
TEST(ContainerReject, ItemsOutsideTheData) {
    const std::vector<uint8_t> good = sampleBuilder().build();
    ContainerView ref;
    std::string error;
    ASSERT_TRUE(ref.parse(good, error)) << error;
    auto desc = [](Section s, uint32_t w) { return descriptorWordAt(index(s), w); };
    uint32_t mapItem = ref.section(Section::Map).offset;
    uint32_t spriteItem = ref.section(Section::Sprite).offset;
    // textItem gives the offset of the characters; the length word is the four bytes before them.
    uint32_t textItem1 = ref.textItem(0, 1).offset - 4;
    // The 16-bit word at byte 16 of the second sound gives the length of the extra format bytes.
    // The last case sets it to 100, more than the sound holds.
    uint32_t adpcmExtra = ref.sound(1).data.offset + 16;

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    };
    // Several values are picked to wrap in 32 bits. 0x20000002 numbers of 8 bytes would wrap to
    // 16, the true size of two numbers; 0x10000 * 0x10000 cells would wrap to 0; 0xffffffff
    // squared would wrap to 1. A check done in 32 bits would accept them. A bad data offset or
    // IMPORT size is reported for GLOBAL, the first section that is read.
    const Case cases[] = {
        {"499 bytes", [](auto& b) { b.resize(499); }, "at least 500"},
        {"magic KES 2", [](auto& b) { b[3] = 2; }, "wrong magic"},
        {"magic REL 2", [](auto& b) { b[0] = 'R', b[1] = 'E', b[2] = 'L', b[3] = 2; }, "wrong magic"},
        {"data offset beyond file", [](auto& b) { patchU32(b, 8, 0x7fffffff); }, "section GLOBAL: starts beyond"},
        {"IMPORT size beyond file", [&](auto& b) { patchU32(b, desc(Section::Import, 0), 0xfffffff0); },
         "section GLOBAL: starts beyond"},
        {"REAL count * 8 wraps 32 bits",
         [&](auto& b) { patchU32(b, desc(Section::Real, 1), 0x20000002); }, "section REAL: 536870914 items cannot fit"},
        {"GLOBAL count", [&](auto& b) { patchU32(b, desc(Section::Global, 1), 1000); }, "section GLOBAL"},
        {"icon count beyond data",
         [&](auto& b) { patchU32(b, desc(Section::Picture, 1), 0xffffffff); }, "items cannot fit"},
        {"text blocks beyond data",
         [&](auto& b) { patchU32(b, desc(Section::Text, 5), 0x40000000); }, "language blocks"},
        {"text item length", [=](auto& b) { patchU32(b, textItem1, 0x100000); }, "section TEXT: item 1 runs past"},
        {"text item length wraps", [=](auto& b) { patchU32(b, textItem1, 0xfffffffc); }, "item 1 runs past"},
        {"map cells overflow",
         [=](auto& b) { patchU32(b, mapItem, 0x10000), patchU32(b, mapItem + 4, 0x10000); }, "cells run past"},
        {"sprite phases overflow",
         [=](auto& b) { patchU32(b, spriteItem, 0xffffffff), patchU32(b, spriteItem + 4, 0xffffffff); },
         "phases cannot fit"},
        {"sound format header too long", [=](auto& b) { writeU16(&b[adpcmExtra], 100); }, "format header runs past"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        std::string got = parseError(bytes);
        // Only part of the message is compared, so its wording around that part may change.
        EXPECT_NE(got.find(c.message), std::string::npos) << c.what << ": got \"" << got << "\"";
    }
}

// A cut that takes bytes of any section the run-time reads fails, and names
// that section or the first one whose items it removes; a cut inside
// PALETTE, the last section and never read, loses nothing.
TEST(ContainerReject, EveryTruncation) {
    const std::vector<uint8_t> good = sampleBuilder().build();
    ContainerView ref;
    std::string error;
    ASSERT_TRUE(ref.parse(good, error)) << error;
    // PALETTE is last, so its offset is also the number of bytes that must be present for all the
    // sections before it to be complete.
    const uint32_t palette = ref.section(Section::Palette).offset;
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + n);
        ContainerView v;
        // One comparison covers both outcomes: a cut shorter than the palette offset must fail,
        // and a cut at or after it must parse.
        EXPECT_EQ(v.parse(cut, error), n >= palette) << n << " bytes: " << error;
    }
    for (Section s : {Section::Global, Section::Local, Section::Program, Section::Real, Section::Text, Section::Bool,
                      Section::Picture, Section::Map, Section::Backgrnd, Section::Sprite, Section::Sound,
                      Section::Music}) {
        const SectionInfo& info = ref.section(s);
        // Removes the last byte of the section and all that follows. The sample must have at least
        // one byte in each listed section, otherwise the cut would fall into the section before
        // it.
        std::vector<uint8_t> cut(good.begin(), good.begin() + info.offset + info.size - 1);
        std::string got = parseError(cut);
        EXPECT_NE(got.find("section " + std::string(sectionLabel(s))), std::string::npos) << got;
    }
}

TEST(ContainerReject, TrailingBytesAfterContainerAreIgnored) {
    std::vector<uint8_t> bytes = sampleBuilder().build();
    std::size_t size = bytes.size();
    bytes.resize(size + 37, 0xEE);  // padding of an executable section
    ContainerView v;
    std::string error;
    ASSERT_TRUE(v.parse(bytes, error)) << error;
    // The size comes from the container's own descriptors, so the 37 extra bytes are not counted.
    EXPECT_EQ(v.containerSize(), size);
}

// A builder that keeps its element records in temporary files writes the
// same bytes as one that holds them, records read back and changed in place
// included, whether they are still in memory or already in the file, and
// whether the bytes are joined or handed out a piece at a time.
TEST(ContainerSpill, TheRecordsInTemporaryFilesGiveTheSameContainer) {
    // Makes the same calls on whichever builder it gets, so any difference in the output comes
    // from where the records are kept.
    auto fill = [](ContainerBuilder& b) {
        b.setScrambled(true);
        const uint32_t en = b.addTextBlock(9, 1252);
        b.addText(en, "main");
        b.addReal(1.5);
        // Well past the size kept in memory: the first records go to the file.
        constexpr uint32_t kRecords = 3 * 32768 + 17;
        // 98321 records of 32 bytes are about 3 MB. Every fifth step also adds a GLOBAL record, so
        // two sections grow in turns and their records must not get mixed.
        for (uint32_t i = 0; i < kRecords; ++i) {
            const auto k = static_cast<int32_t>(i);
            b.addElement(Section::Program, {0, 2, k, -1, k % 7, -1, -1, 16 + k % 11});
            if (i % 5 == 0) b.addElement(Section::Global, {0, 0, 0, 6, k, -1, -1, 43});
        }
        b.addElement(Section::Local, {0, 0, 1, 4, 0, -1, -1, 41});
        // Changes to early, middle and last records, each read back first.
        for (uint32_t i : {0u, 1u, 40000u, kRecords - 2, kRecords - 1}) {
            ElementRecord r = b.element(Section::Program, i);
            // The third field was filled with the record's own number, so this shows that the
            // right record came back and not a neighbour.
            EXPECT_EQ(r.refIndex, static_cast<int32_t>(i));
            r.flags |= kFlagHasSibling;
            r.typeId += 1000;
            b.replaceElement(Section::Program, i, r);
            EXPECT_EQ(b.element(Section::Program, i), r);
        }
    };
    ContainerBuilder held;
    fill(held);
    const std::vector<uint8_t> expected = held.finish();

    ContainerBuilder spilled;
    // Spilling is turned on before the first record is added, so all of them take that path.
    ASSERT_TRUE(spilled.spillElementSections());
    fill(spilled);
    EXPECT_EQ(spilled.build(), expected);  // build leaves the builder as it was
    std::vector<uint8_t> pieces;
    std::size_t calls = 0;
    // The sink gets the container in order, one piece per call, and returns true to go on. Joining
    // the pieces must give the same bytes as the builder that kept everything in memory.
    ASSERT_TRUE(spilled.finish([&](std::span<const uint8_t> piece) {
        pieces.insert(pieces.end(), piece.begin(), piece.end());
        ++calls;
        return true;
    }));
    EXPECT_EQ(pieces, expected);
    // Guards the test itself: a container handed over in one piece would match as well, but would
    // not exercise the piecewise writing.
    EXPECT_GT(calls, 4u);
    EXPECT_EQ(spilled.count(Section::Program), 0u);  // empty after

    ContainerView v;
    std::string error;
    ASSERT_TRUE(v.parse(pieces, error)) << error;
    // Record 40000 is one of those changed in fill. Its type was 16 + 40000 % 11 = 20 and 1000 was
    // added, so 1020 must be read from the finished container.
    EXPECT_EQ(v.element(Section::Program, 40000).typeId, 16 + 40000 % 11 + 1000);
}

TEST(ContainerSpill, AFailingSinkStopsTheWriting) {
    ContainerBuilder b;
    ASSERT_TRUE(b.spillElementSections());
    for (int32_t i = 0; i < 70000; ++i) b.addElement(Section::Program, {0, 0, i, -1, -1, -1, -1, 16});
    std::size_t calls = 0;
    // The sink accepts the first piece and refuses the second. finish must then return false and
    // make no third call, which the count of 2 confirms.
    EXPECT_FALSE(b.finish([&](std::span<const uint8_t>) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2u);
}

}  // namespace
}  // namespace kesto::container
