// Sprite records in data files: what is written reads back as the same
// sprite; raw records map their own palette; a damaged record leaves the
// default sprite, sets fileError and puts the read position back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "../files/files_fixture.h"
#include "graphics/colour_tables.h"
#include "graphics/sprite_engine.h"

namespace kesto::gfx {
namespace {


// Checks that sprite records survive writing and reading and that bad ones are refused as a whole.
// sample() builds a sprite in memory for the round trip through writeSpriteRecord() and
// readSpriteRecord(), while rawRecord() lays out a small unpacked record byte by byte, which the
// other tests read as it is or after changing fields with put16() and put32(). The file names, the
// read position and fileError are shared state in files, so a test names the file first, then sets
// the position, then reads.
SpriteDataHandle sample() {
    SpriteDataHandle h = SpriteDataHandle::create(3, 2);
    SpriteData& d = h.edit();
    d.restPhases = 2;
    d.delay = 110;
    d.level = -3;
    d.stepsPerCell = 6.5;
    for (int32_t i = 0; i < d.pictureCount(); ++i) {
        Picture p = Picture::create(20, 10);
        uint8_t* px = p.makePrivate();
        for (int32_t k = 0; k < 200; ++k) px[k] = uint8_t(k % 7 == 0 ? (k + i) % 224 : 100 + i);  // runs and odd ones
        d.pictures[i] = p;
    }
    return h;
}

// Writes the low byte first, over bytes that must already exist: the string is not lengthened.
void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
}
void put16(std::string& s, size_t at, uint16_t v) {
    s[at] = char(v);
    s[at + 1] = char(v >> 8);
}

// A raw record of one 2 x 2 picture with a palette of 16 entries: entry k
// has red 16 k, green 255 - 16 k, blue 0; pixels 0, 1, 2, 3.
std::string rawRecord() {
    // 40 bytes of header, 16 palette entries of 4 bytes and 2 * 2 pixels, 108 in all; what is not
    // set below stays 0.
    std::string r(40 + 16 * 4 + 4, '\0');
    std::memcpy(r.data(), "KSPR", 4);
    // The header from here: phases at 4, directions at 8, rest phases at 12, width at 16, height
    // at 18, delay at 20, level at 24, steps per cell as a double at 28, palette entries at 36 and
    // the packing word at 38.
    put32(r, 4, 1);
    put32(r, 8, 1);
    put32(r, 12, 1);
    put16(r, 16, 2);
    put16(r, 18, 2);
    put32(r, 20, 55);
    put32(r, 24, 7);
    const double steps = 8;
    std::memcpy(r.data() + 28, &steps, 8);
    put16(r, 36, 16);
    put16(r, 38, 0);
    for (int k = 0; k < 16; ++k) {
        r[40 + 4 * k] = 0;                     // blue
        r[41 + 4 * k] = char(255 - 16 * k);    // green
        r[42 + 4 * k] = char(16 * k);          // red
    }
    // The pixels start right after the palette, at 40 + 16 * 4 = 104.
    for (int k = 0; k < 4; ++k) r[104 + k] = char(k);
    return r;
}

class SpriteRecordTest : public testing::FilesTest {};

TEST_F(SpriteRecordTest, WrittenRecordReadsBackAsTheSameSprite) {
    const SpriteDataHandle original = sample();
    files::setWriteFileName(text("sprite.dat"));
    // Three bytes in front make the record start at 3, so offsets wrongly counted from the start
    // of the file would show.
    files::writeBlock("abc", 3);
    writeSpriteRecord(original);
    const int32_t end = files::writePosition();
    files::closeDataFiles();
    ASSERT_FALSE(files::fileError);

    const std::string bytes = contents("sprite.dat");
    ASSERT_EQ(int32_t(bytes.size()), end);
    uint32_t packed;
    // The packed length follows the header and a palette of 224 entries: 40 + 224 * 4 = 936. The
    // stream starts 4 bytes later, at 940.
    std::memcpy(&packed, bytes.data() + 3 + 936, 4);
    EXPECT_EQ(bytes.size(), 3 + 940 + packed);
    EXPECT_EQ(bytes.substr(3, 4), "KSPR");

    files::setReadFileName(text("sprite.dat"));
    files::setReadPosition(3);
    const SpriteDataHandle back = readSpriteRecord();
    EXPECT_FALSE(files::fileError);
    // A good read leaves the position just behind the record, ready for whatever follows it.
    EXPECT_EQ(files::readPosition(), end);
    const SpriteData& a = *original.record();
    const SpriteData& b = *back.record();
    EXPECT_EQ(b.phases, a.phases);
    EXPECT_EQ(b.directions, a.directions);
    EXPECT_EQ(b.restPhases, a.restPhases);
    EXPECT_EQ(b.delay, a.delay);
    EXPECT_EQ(b.level, a.level);
    EXPECT_EQ(b.stepsPerCell, a.stepsPerCell);
    for (int32_t i = 0; i < a.pictureCount(); ++i) {
        ASSERT_EQ(b.pictures[i].width(), 20);
        ASSERT_EQ(b.pictures[i].height(), 10);
        EXPECT_EQ(std::memcmp(b.pictures[i].pixels(), a.pictures[i].pixels(), 200), 0) << "picture " << i;
    }
}

TEST_F(SpriteRecordTest, RawRecordMapsItsPaletteKeepingTransparency) {
    put("raw.dat", rawRecord());
    files::setReadFileName(text("raw.dat"));
    const SpriteDataHandle s = readSpriteRecord();
    ASSERT_FALSE(files::fileError);
    ASSERT_FALSE(s.isEmpty());
    EXPECT_EQ(s->level, 7);
    const uint8_t* px = s->pictures[0].pixels();
    // The record gives entry 0 a full green, which is ignored; entry 1, with red 16 and green 239,
    // is matched by its colour.
    EXPECT_EQ(px[0], kTransparentIndex);  // entry 0 is always ours
    // Fewer than 224 entries: entry 1 keeps the record's own colour.
    for (int k = 1; k < 4; ++k) EXPECT_EQ(px[k], matchComponents(16 * k, 255 - 16 * k, 0)) << k;
}

TEST_F(SpriteRecordTest, DamagedRecordLeavesTheDefaultSpriteAndThePosition) {
    // Each case spoils one otherwise good record, with offsets counted from the record's own
    // start.
    struct Case {
        const char* what;
        void (*damage)(std::string&);
    } cases[] = {
        {"magic", [](std::string& r) { r[3] = 'X'; }},
        {"no phases", [](std::string& r) { put32(r, 4, 0); }},
        {"too many phases", [](std::string& r) { put32(r, 4, 2049); }},
        {"no directions", [](std::string& r) { put32(r, 8, 0); }},
        {"rest phases above phases", [](std::string& r) { put32(r, 12, 2); }},
        {"width 0", [](std::string& r) { put16(r, 16, 0); }},
        {"delay", [](std::string& r) { put32(r, 20, 3600001); }},
        {"steps negative", [](std::string& r) { const double v = -1; std::memcpy(r.data() + 28, &v, 8); }},
        {"steps NaN", [](std::string& r) { const double v = std::nan(""); std::memcpy(r.data() + 28, &v, 8); }},
        {"palette of 9", [](std::string& r) { put16(r, 36, 9); }},
        {"packing 2", [](std::string& r) { put16(r, 38, 2); }},
        {"header cut short", [](std::string& r) { r.resize(30); }},
        {"pixels cut short", [](std::string& r) { r.resize(r.size() - 1); }},
        {"palette cut short", [](std::string& r) { put16(r, 36, 256); }},
        {"packed stream longer than the file", [](std::string& r) { put16(r, 38, 1); put32(r, 104, 1000); }},
        {"pixels no stream can fill", [](std::string& r) {
             // Both sides are at the largest size a picture may have, so they pass by themselves;
             // it is the 32768 * 32768 pixels against a stream of length 0 that must be refused.
             put16(r, 38, 1);
             put16(r, 16, 32768);
             put16(r, 18, 32768);
             put32(r, 104, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string r = "xy" + rawRecord();
        std::string record = r.substr(2);
        c.damage(record);
        // With two bytes in front, a position put back to 2 can be told from one reset to 0.
        put("bad.dat", "xy" + record);
        // The flag is global and the case before has set it; left alone, it would make the check
        // below pass without a new error.
        files::fileError = false;
        files::setReadFileName(text("bad.dat"));
        files::setReadPosition(2);
        const SpriteDataHandle s = readSpriteRecord();
        EXPECT_TRUE(files::fileError);
        EXPECT_EQ(files::readPosition(), 2);
        EXPECT_TRUE(s.isEmpty());
    }
}

TEST_F(SpriteRecordTest, NegativePackingWordMeansRaw) {
    std::string r = rawRecord();
    // 0xFFFF is -1 as a signed 16-bit number. It reads as raw, whereas a packing word of 2 is
    // refused above.
    put16(r, 38, 0xFFFF);
    put("neg.dat", r);
    files::setReadFileName(text("neg.dat"));
    const SpriteDataHandle s = readSpriteRecord();
    EXPECT_FALSE(files::fileError);
    EXPECT_FALSE(s.isEmpty());
}

}  // namespace
}  // namespace kesto::gfx
