// Music import from standard MIDI files: the bytes are kept, the structure
// and the events are checked.
#include <gtest/gtest.h>

#include "asm/assets.h"
#include "assets_test_helpers.h"

namespace kesto::assets {
namespace {

using testing::u32At;

// MIDI files store numbers with the high byte first. Bits above the low 16 are dropped.
void be16(Bytes& b, uint32_t v) { b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)); }
void be32(Bytes& b, uint32_t v) { be16(b, v >> 16), be16(b, v & 0xFFFF); }

// The length counts the body only, not the eight bytes of id and length before it.
Bytes chunk(const char* id, const Bytes& body) {
    Bytes c(id, id + 4);
    be32(c, uint32_t(body.size()));
    c.insert(c.end(), body.begin(), body.end());
    return c;
}

// Gives 14 bytes: id, length 6 and three 16-bit fields. The track count is written as given and
// never compared with the real tracks, so a case can declare 3 and supply 2.
Bytes header(uint16_t format, uint16_t tracks, uint16_t division = 96) {
    Bytes h;
    be16(h, format), be16(h, tracks), be16(h, division);
    return chunk("MThd", h);
}

Bytes smf(const Bytes& head, const std::vector<Bytes>& tracks) {
    Bytes f = head;
    for (const Bytes& t : tracks) {
        Bytes c = chunk("MTrk", t);
        f.insert(f.end(), c.begin(), c.end());
    }
    return f;
}

// Delta time 0, then the end-of-track meta event with no data. It must stay above kTune, whose
// initialiser reads it through track: globals in one file are initialised in the order they are
// defined.
const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

// Completes an event list into a valid track body. Cases about a missing or misplaced end pass
// plain Bytes to smf instead.
Bytes track(Bytes events) {
    events.insert(events.end(), kEnd.begin(), kEnd.end());
    return events;
}

// Tempo, a program change, a note with running status for its release, a
// long delta time, a sysex message.
const Bytes kTune = track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo
                           0x00, 0xC0, 0x05,                          // program change
                           0x00, 0x90, 0x3C, 0x64,                    // note on
                           0x83, 0x60, 0x3C, 0x00,                    // running status, delta 480
                           0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7});      // sysex

TEST(MidiImport, ValidFilesAreStoredByteForByte) {
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes longHeader = header(0, 1);
    // Byte 7 is the low byte of the chunk length, which follows the four-byte id.
    longHeader[7] = 8;  // MThd of 8 bytes: the extra two are skipped
    longHeader.insert(longHeader.end(), {0, 0});
    const Case cases[] = {
        {"format 0", smf(header(0, 1), {kTune})},
        {"format 1 with two tracks", smf(header(1, 2), {kTune, track({})})},
        {"SMPTE division", smf(header(0, 1, 0xE728), {kTune})},  // -25 frames, 40 ticks
        {"unknown chunk skipped", [] {
             Bytes f = smf(header(0, 1), {kTune});
             Bytes extra = chunk("XFIH", {1, 2, 3});
             // Offset 14 is the end of the header chunk, so the unknown chunk sits between the
             // header and the first track.
             f.insert(f.begin() + 14, extra.begin(), extra.end());
             return f;
         }()},
        {"longer header", smf(longHeader, {kTune})},
    };
    for (const Case& c : cases) {
        AssetResult r = musicFromMidi(c.file, "tune.mid");
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error.message;
        // The item is a 32-bit length followed by the file, and the length does not count its own
        // four bytes.
        EXPECT_EQ(u32At(r.item, 0), c.file.size()) << c.what;
        EXPECT_EQ(Bytes(r.item.begin() + 4, r.item.end()), c.file) << c.what;
    }
}

TEST(MidiImport, BrokenFilesGiveClearErrors) {
    Bytes cut = smf(header(0, 1), {kTune});
    // Removes the last two bytes of the end-of-track event while the track's length still counts
    // them, so the chunk runs past the end of the file.
    cut.erase(cut.end() - 2, cut.end());
    Bytes stray = smf(header(0, 1), {kTune});
    // Three bytes are too few for another chunk's id and length.
    stray.insert(stray.end(), {0, 0, 0});
    struct Case {
        const char* what;
        Bytes file;
        const char* mentions;
    };
    // Each file has one fault, so the expected text shows which check caught it. Division 0xE028
    // has the high byte -32, which is no SMPTE frame rate, while 0xE728 above means -25. A meta
    // event cancels running status, so the 0x3C after one has no status to use. In the note with
    // one data byte, 0x80 has its top bit set and so is a status where the velocity should be. A
    // delta time may take at most four bytes.
    const Case cases[] = {
        {"empty", {}, "no MThd"},
        {"a WAV file", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0}, "no MThd"},
        {"RIFF MIDI", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 0, 0}, "RMID"},
        {"short header", [] {
             Bytes f = smf(header(0, 1), {kTune});
             f[7] = 4;
             return f;
         }(), "shorter than 6"},
        {"format 3", smf(header(3, 1), {kTune}), "format 3"},
        {"no tracks declared", smf(header(1, 0), {}), "no tracks"},
        {"format 0 with two tracks", smf(header(0, 2), {kTune, kTune}), "one track"},
        {"division 0", smf(header(0, 1, 0), {kTune}), "time division"},
        {"bad SMPTE rate", smf(header(0, 1, 0xE028), {kTune}), "SMPTE"},
        {"fewer tracks than declared", smf(header(1, 3), {kTune, kTune}), "declares 3 tracks but the file has 2"},
        {"track cut off", cut, "file truncated"},
        {"stray bytes at the end", stray, "3 stray bytes"},
        {"no end of track", smf(header(0, 1), {Bytes{0x00, 0x90, 0x3C, 0x64}}), "end-of-track"},
        {"events after the end", smf(header(0, 1), {Bytes{0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 0x3C, 0x64}}),
         "events follow"},
        {"data byte first", smf(header(0, 1), {track({0x00, 0x3C, 0x64})}), "without a status"},
        {"running status after meta", smf(header(0, 1), {track({0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x64})}),
         "without a status"},
        {"note with one data byte", smf(header(0, 1), {track({0x00, 0x90, 0x3C, 0x80, 0x3C, 0x00})}),
         "too few data bytes"},
        {"five-byte delta", smf(header(0, 1), {track({0x81, 0x81, 0x81, 0x81, 0x01, 0xC0, 0x01})}), "delta time"},
        {"meta longer than the track", smf(header(0, 1), {track({0x00, 0xFF, 0x03, 0x40, 'a'})}),
         "past the end of the track"},
        {"system real-time status", smf(header(0, 1), {track({0x00, 0xF8})}), "system message"},
        {"end of track with data", smf(header(0, 1), {Bytes{0x00, 0xFF, 0x2F, 0x01, 0x00}}), "with data"},
    };
    for (const Case& c : cases) {
        AssetResult r = musicFromMidi(c.file, "bad.mid");
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error.message.rfind("bad.mid: ", 0), 0u) << c.what << ": " << r.error.message;
        EXPECT_NE(r.error.message.find(c.mentions), std::string::npos) << c.what << ": " << r.error.message;
    }
    // With two tracks, the prefix that ends exactly after the first one is a well-formed run of
    // chunks, and only the declared track count shows that it is incomplete.
    const Bytes good = smf(header(1, 2), {kTune, track({0x00, 0xB0, 0x07, 0x64})});
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(musicFromMidi(std::span(good.data(), n), "cut.mid").ok()) << "prefix of " << n << " bytes";
}

TEST(MidiImport, ErrorsNameTheTrack) {
    // The second track's note-on has a single data byte, the 0 that begins the end-of-track event,
    // before the next status arrives. The message counts tracks from 1.
    AssetResult r = musicFromMidi(smf(header(1, 2), {kTune, track({0x00, 0x90})}), "two.mid");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.message.rfind("two.mid: track 2: ", 0), 0u) << r.error.message;
}

}  // namespace
}  // namespace kesto::assets
