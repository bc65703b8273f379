// Reading MIDI files: lengths from the tempo map in every time division,
// event order across tracks, running status, and the damaged files that
// must be refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/midi_song.h"
#include "unit/audio/midi_builder.h"

namespace kesto::platform {
namespace {

using test::MidiTrack;
using test::midiFile;

// A failed parse is reported without stopping the test, so the length returned after one means
// nothing.
double lengthOf(const std::vector<uint8_t>& bytes) {
    MidiSong song;
    std::string error;
    EXPECT_TRUE(song.parse(bytes.data(), bytes.size(), error)) << error;
    return song.lengthMs;
}

TEST(MidiSong, LengthFollowsTheTempoMap) {
    EXPECT_DOUBLE_EQ(lengthOf(test::tuneWithTempoChange()), test::kTuneLengthMs);
    // No tempo event: 120 bpm.
    EXPECT_DOUBLE_EQ(lengthOf(midiFile(0, 96, {MidiTrack().note(0, 60, 96 * 3).end()})), 1500);
    // The tempo of track 0 times the notes of track 1 in a format 1 file.
    MidiTrack tempo, notes;
    // At 96 ticks a quarter, the first 192 ticks are two quarters of 1000 ms. The other 192 ticks
    // up to the note's end take two quarters of 250 ms, and the 96 ticks before the end of the
    // track one more: 2000 + 500 + 250.
    tempo.tempo(0, 1000000).tempo(192, 250000).end();
    notes.note(0, 60, 384).end(96);
    EXPECT_DOUBLE_EQ(lengthOf(midiFile(1, 96, {tempo, notes})), 2000 + 500 + 250);
    // SMPTE: 25 frames of 40 ticks a second; tempo events do not matter.
    MidiTrack smpte;
    // 25 * 40 is 1000 ticks a second, so a tick lasts 1 ms and 1000 + 500 ticks make 1500 ms.
    smpte.tempo(0, 100000).note(0, 60, 1000).end(500);
    // A negative high byte in the division marks SMPTE time: -25 is the frame rate, the low byte
    // 40 the ticks per frame.
    EXPECT_DOUBLE_EQ(lengthOf(midiFile(0, uint16_t(-25 << 8 | 40), {smpte})), 1500);
}

TEST(MidiSong, EventsComeInTimeOrderWithTheirTimes) {
    MidiTrack a, b;
    a.event(0, {0xC0, 5}).event(96, {0x90, 60, 90}).event(0, {62, 91}).end(96);  // running status
    b.event(48, {0x91, 70, 80}).event(96, {0xF0, 2, 0x7E, 0xF7}).end();
    MidiSong song;
    std::string error;
    const std::vector<uint8_t> bytes = midiFile(1, 96, {a, b});
    ASSERT_TRUE(song.parse(bytes.data(), bytes.size(), error)) << error;
    ASSERT_EQ(song.events.size(), 5u);
    // A quarter of 96 ticks lasts 500 ms by default. Track a has events at ticks 0, 96 and 96,
    // track b at 48 and 144, which merge to 0, 250, 500, 500 and 750 ms.
    const double ms[] = {0, 250, 500, 500, 750};
    const uint8_t status[] = {0xC0, 0x91, 0x90, 0x90, 0xF0};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(song.events[i].ms, ms[i]) << i;
        EXPECT_EQ(song.events[i].status, status[i]) << i;
    }
    // Two events share 500 ms, and they must keep the order they have in their track: note 62
    // comes second.
    EXPECT_EQ(song.events[3].data1, 62);
    EXPECT_EQ(song.events[4].sysexLength, 1u);  // 7E without the closing F7
    EXPECT_EQ(song.sysex.at(song.events[4].sysexStart), 0x7E);
    // The length runs to the end of track a at tick 192, past the last event at 750 ms.
    EXPECT_DOUBLE_EQ(song.lengthMs, 1000);
}

TEST(MidiSong, DamagedFilesAreRefused) {
    const std::vector<uint8_t> good = midiFile(0, 96, {MidiTrack().note(0, 60, 96).end()});
    // Patches one byte in a copy of the good file, so each such case has a single cause. An offset
    // outside the file throws.
    auto changed = [&](size_t at, uint8_t v) {
        std::vector<uint8_t> b = good;
        b.at(at) = v;
        return b;
    };
    // The first event has its delta time at this offset, its status byte one further and its first
    // data byte two further.
    const size_t firstEvent = 14 + 8;  // header, track chunk header
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The low offsets lie in the header chunk: the format ends at byte 9, the track count at 11,
    // and the division takes 12 and 13. Byte 21 is the low byte of the track length. 0xE0 is -32
    // as a signed byte, which is not one of the SMPTE frame rates.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"not a header", changed(0, 'X')},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"cut in the track", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"track longer than the file", changed(21, 0xFF)},
        {"format 2", changed(9, 2)},
        {"division 0", [&] { auto b = changed(12, 0); b[13] = 0; return b; }()},
        {"bad frame rate", changed(12, 0xE0)},
        {"data byte over 127", changed(firstEvent + 2, 0x80)},
        {"running status without status", changed(firstEvent + 1, 0x40)},
        {"system message in a track", changed(firstEvent + 1, 0xF2)},
        {"delta time of five bytes", [] {
             MidiTrack t;
             t.event(0, {0x90, 60, 1});
             std::vector<uint8_t> b = midiFile(0, 96, {t});
             b.insert(b.end() - 3, {0x80, 0x80, 0x80, 0x80});
             b[21] += 4;
             return b;
         }()},
        {"two tracks announced, one there", changed(11, 2)},
        {"meta event longer than its track",
         midiFile(0, 96, {MidiTrack().event(0, {0xFF, 0x01, 0x7F, 'a'})})},
    };
    for (const Case& c : cases) {
        MidiSong song;
        std::string error;
        EXPECT_FALSE(song.parse(c.bytes.data(), c.bytes.size(), error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // The unpatched file must parse, or the refusals above would prove nothing about the patched
    // bytes.
    MidiSong song;
    std::string error;
    EXPECT_TRUE(song.parse(good.data(), good.size(), error)) << error;
}

TEST(MidiSong, OtherChunksAndMissingEndOfTrackAreAccepted) {
    std::vector<uint8_t> bytes = midiFile(0, 96, {MidiTrack().note(0, 60, 96)});
    // A chunk of unknown type with a big-endian length of 2 and two data bytes. It goes in at
    // offset 14, between the header and the track, so the reader has to skip it by its length.
    const std::vector<uint8_t> extra = {'X', 'F', 'I', 'H', 0, 0, 0, 2, 7, 7};
    bytes.insert(bytes.begin() + 14, extra.begin(), extra.end());
    EXPECT_DOUBLE_EQ(lengthOf(bytes), 500);
}

}  // namespace
}  // namespace kesto::platform
