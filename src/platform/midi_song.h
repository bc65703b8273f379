// A standard MIDI file read into one time-ordered list of channel events
// with their times in milliseconds from the file's tempo map. The sequencer
// plays from it; a file it cannot read completely (a damaged or truncated
// chunk, a bad event, format 2) is refused, as the system's sequencer
// refuses to open it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kesto::platform {

struct MidiEvent {
    double ms = 0;         // from the start of the song
    uint8_t status = 0;    // 0x80-0xEF: a channel message; 0xF0/0xF7: system exclusive
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint32_t sysexStart = 0;  // system exclusive: bytes in MidiSong::sysex
    uint32_t sysexLength = 0;
};

struct MidiSong {
    std::vector<MidiEvent> events;  // by time; within a time in file order
    std::vector<uint8_t> sysex;
    double lengthMs = 0;            // time of the last event of any track

    // False with a short reason when the bytes are not a playable file.
    bool parse(const uint8_t* bytes, size_t size, std::string& error);
};

}  // namespace kesto::platform
