// Builds small standard MIDI files for tests, and computes their length
// from the tempo map independently of the reader under test.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kesto::test {

class MidiTrack {
public:
    // Appends an event `delta` ticks after the previous one.
    MidiTrack& event(uint32_t delta, std::vector<uint8_t> bytes) {
        quantity(delta);
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    MidiTrack& tempo(uint32_t delta, uint32_t microsPerQuarter) {
        return event(delta, {0xFF, 0x51, 0x03, uint8_t(microsPerQuarter >> 16), uint8_t(microsPerQuarter >> 8),
                             uint8_t(microsPerQuarter)});
    }
    MidiTrack& note(uint32_t delta, uint8_t key, uint32_t duration, uint8_t channel = 0) {
        event(delta, {uint8_t(0x90 | channel), key, 100});
        return event(duration, {uint8_t(0x80 | channel), key, 0});
    }
    MidiTrack& end(uint32_t delta = 0) { return event(delta, {0xFF, 0x2F, 0x00}); }
    std::vector<uint8_t> chunk() const {
        const uint32_t n = uint32_t(bytes_.size());
        std::vector<uint8_t> c = {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
        c.insert(c.end(), bytes_.begin(), bytes_.end());
        return c;
    }

private:
    void quantity(uint32_t v) {
        uint8_t groups[5];
        int n = 0;
        do groups[n++] = v & 0x7F, v >>= 7;
        while (v);
        while (n-- > 0) bytes_.push_back(uint8_t(groups[n] | (n ? 0x80 : 0)));
    }
    std::vector<uint8_t> bytes_;
};

inline std::vector<uint8_t> midiFile(uint16_t format, uint16_t division, const std::vector<MidiTrack>& tracks) {
    std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, uint8_t(format), uint8_t(tracks.size() >> 8),
                              uint8_t(tracks.size()), uint8_t(division >> 8), uint8_t(division)};
    for (const MidiTrack& t : tracks) {
        const std::vector<uint8_t> c = t.chunk();
        f.insert(f.end(), c.begin(), c.end());
    }
    return f;
}

// A short tune with a tempo change halfway: 4 quarter notes at 120 bpm,
// then 4 at 200 bpm, 480 ticks per quarter: 2000 + 1200 = 3200 ms.
inline std::vector<uint8_t> tuneWithTempoChange() {
    MidiTrack t;
    t.tempo(0, 500000).event(0, {0xC0, 73});
    const uint8_t keys[] = {67, 69, 71, 72, 74, 72, 71, 67};
    for (int i = 0; i < 8; ++i) {
        if (i == 4) t.tempo(0, 300000);
        t.note(0, keys[i], 480);
    }
    t.end();
    return midiFile(0, 480, {t});
}
inline constexpr int32_t kTuneLengthMs = 3200;

}  // namespace kesto::test
