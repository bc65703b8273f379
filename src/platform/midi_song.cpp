// Reading a standard MIDI file: header, track chunks with running status,
// meta and system exclusive events, and the tempo map that turns ticks into
// milliseconds. Every length is checked against the bytes there are.
#include "platform/midi_song.h"

#include <algorithm>

namespace kesto::platform {

namespace {

class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    size_t left() const { return n_ - pos_; }
    size_t pos() const { return pos_; }
    bool byte(uint8_t& out) {
        if (pos_ >= n_) return false;
        out = p_[pos_++];
        return true;
    }
    bool peek(uint8_t& out) const {
        if (pos_ >= n_) return false;
        out = p_[pos_];
        return true;
    }
    // Reads nothing when fewer than `bytes` bytes are left. The bytes 01 E0 give 1 << 8 | 0xE0 =
    // 480.
    bool bigEndian(int bytes, uint32_t& out) {
        if (left() < size_t(bytes)) return false;
        out = 0;
        for (int i = 0; i < bytes; ++i) out = out << 8 | p_[pos_++];
        return true;
    }
    // A variable-length quantity: at most four bytes, seven bits each.
    bool quantity(uint32_t& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!byte(b)) return false;
            // The high bit says that another byte follows: 81 48 gives 1 << 7 | 0x48 = 200.
            out = out << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        // The fourth byte still announced another one, so the quantity is refused.
        return false;
    }
    bool skip(size_t n) {
        if (left() < n) return false;
        pos_ += n;
        return true;
    }
    const uint8_t* here() const { return p_ + pos_; }
    // Moves on only when the tag matches. parse() relies on this: after a mismatch it skips the
    // four bytes of the unknown chunk's name itself.
    bool tag(const char* four) {
        if (left() < 4 || !std::equal(four, four + 4, p_ + pos_)) return false;
        pos_ += 4;
        return true;
    }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
};

// Far beyond any song (a long orchestral file has some 100 000); a file
// from outside with more is refused rather than allowed to take gigabytes.
constexpr size_t kMaxEvents = size_t(1) << 22;

struct TimedEvent {
    uint64_t tick;
    MidiEvent event;
};

struct Tempo {
    uint64_t tick;
    uint32_t microsPerQuarter;
};

struct Timing {
    bool smpte = false;
    double msPerTickSmpte = 0;
    uint32_t ticksPerQuarter = 96;
};

bool readDivision(uint32_t division, Timing& timing, std::string& error) {
    if (division & 0x8000) {
        // With the top bit set, the high byte is the negated frame rate and the low byte the ticks
        // per frame. 0xE728 gives 25 frames of 40 ticks, so 1000 / (25 * 40) = 1 ms per tick,
        // whatever the tempo events say.
        const int fps = -int(int8_t(division >> 8));
        const uint32_t perFrame = division & 0xFF;
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || perFrame == 0)
            return error = "bad time division", false;
        timing.smpte = true;
        // A rate of 29 stands for the 29.97 frames per second of drop-frame time code.
        timing.msPerTickSmpte = 1000.0 / ((fps == 29 ? 29.97 : double(fps)) * perFrame);
        return true;
    }
    if (division == 0) return error = "time division 0", false;
    timing.ticksPerQuarter = division;
    return true;
}

// Reads one track chunk. The lists are references shared by all tracks, so events arrive track
// after track and are in time order only once parse() has sorted them; lastTick belongs to this
// track alone.
struct TrackReader {
    std::vector<TimedEvent>& events;
    std::vector<Tempo>& tempos;
    std::vector<uint8_t>& sysex;
    uint64_t lastTick = 0;

    bool meta(Reader& r, uint64_t tick, bool& end) {
        uint8_t type;
        uint32_t length;
        // The length is checked here, before the tempo bytes are looked at, so here() is read only
        // inside the chunk.
        if (!r.byte(type) || !r.quantity(length) || r.left() < length) return false;
        // Three bytes of microseconds per quarter note: 07 A1 20 is 500000, or 120 quarters a
        // minute. Other meta events are stepped over by their length.
        if (type == 0x51 && length == 3)
            tempos.push_back({tick, uint32_t(r.here()[0]) << 16 | uint32_t(r.here()[1]) << 8 | r.here()[2]});
        end = type == 0x2F;
        return r.skip(length);
    }

    bool systemExclusive(Reader& r, uint8_t status, uint64_t tick) {
        uint32_t length;
        if (!r.quantity(length) || r.left() < length) return false;
        // Only F0 events are stored; the bytes of an F7 event are skipped. The event keeps an
        // offset into sysex instead of a pointer, since the vector may move its bytes as it grows.
        if (status == 0xF0) {
            uint32_t body = length;
            if (body > 0 && r.here()[body - 1] == 0xF7) --body;  // the synthesizer takes it without F7
            MidiEvent e;
            e.status = 0xF0;
            e.sysexStart = uint32_t(sysex.size());
            e.sysexLength = body;
            sysex.insert(sysex.end(), r.here(), r.here() + body);
            events.push_back({tick, e});
        }
        return r.skip(length);
    }

    bool channel(Reader& r, uint8_t status, uint64_t tick) {
        MidiEvent e;
        e.status = status;
        const uint8_t kind = status & 0xF0;
        if (!r.byte(e.data1) || e.data1 >= 0x80) return false;
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
        // messages two. A byte with its top bit set is a status byte, so here it means damage.
        if (kind != 0xC0 && kind != 0xD0 && (!r.byte(e.data2) || e.data2 >= 0x80)) return false;
        events.push_back({tick, e});
        return true;
    }

    bool read(Reader& r, std::string& error) {
        uint64_t tick = 0;
        uint8_t running = 0;
        while (r.left() > 0) {
            uint32_t delta;
            if (!r.quantity(delta)) return error = "bad delta time", false;
            tick += delta;
            // Set before the event is decoded, so the delta time ahead of an end-of-track event
            // counts towards the song's length.
            lastTick = tick;
            uint8_t status;
            if (!r.peek(status)) return error = "event missing", false;
            // Only looked at, not taken: below 0x80 it is the first data byte of an event that
            // reuses the running status, and channel() must still read it.
            if (status >= 0x80) {
                r.skip(1);
            } else {
                if (!running) return error = "data byte without status", false;
                status = running;
            }
            bool ok = true, end = false;
            if (status == 0xFF) {
                ok = meta(r, tick, end);
            } else if (status == 0xF0 || status == 0xF7) {
                ok = systemExclusive(r, status, tick);
                // System exclusive events cancel the running status, so the next channel event
                // must bring its own. Meta events leave it as it was.
                running = 0;
            } else if (status > 0xF0) {
                return error = "system message in a track", false;
            } else {
                ok = channel(r, status, tick);
                running = status;
            }
            if (!ok) return error = "damaged event", false;
            // The list is shared, so the limit holds for the tracks together.
            if (events.size() > kMaxEvents) return error = "too many events", false;
            // Bytes after the end-of-track event are ignored. A track that simply runs out of
            // bytes is accepted too.
            if (end) break;
        }
        return true;
    }
};

// Milliseconds of every tick in `events` (sorted by tick) and of `last`.
void applyTempoMap(const Timing& timing, std::vector<Tempo>& tempos, std::vector<TimedEvent>& events,
                   uint64_t last, double& lastMs) {
    if (timing.smpte) {
        for (TimedEvent& t : events) t.event.ms = double(t.tick) * timing.msPerTickSmpte;
        lastMs = double(last) * timing.msPerTickSmpte;
        return;
    }
    // Tempo events may come from different tracks. The stable sort keeps file order within a tick,
    // so the last tempo there is the one that holds.
    std::stable_sort(tempos.begin(), tempos.end(), [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
    size_t next = 0;
    uint64_t segmentTick = 0;
    // Until the first tempo event a quarter lasts 500000 microseconds, the standard's default.
    double segmentMs = 0, msPerTick = 500000.0 / 1000.0 / timing.ticksPerQuarter;
    // Works only for ticks that never decrease, as `next` does not go back; the events are sorted
    // and `last` is not before them. With 480 ticks per quarter and a tempo of 1000000 at tick
    // 960, tick 1440 gives 1000 ms for the first segment plus 480 * 1000 / 480 = 1000 ms, so 2000
    // ms.
    auto at = [&](uint64_t tick) {
        while (next < tempos.size() && tempos[next].tick <= tick) {
            segmentMs += double(tempos[next].tick - segmentTick) * msPerTick;
            segmentTick = tempos[next].tick;
            msPerTick = tempos[next].microsPerQuarter / 1000.0 / timing.ticksPerQuarter;
            ++next;
        }
        return segmentMs + double(tick - segmentTick) * msPerTick;
    };
    for (TimedEvent& t : events) t.event.ms = at(t.tick);
    lastMs = at(last);
}

}  // namespace

bool MidiSong::parse(const uint8_t* bytes, size_t size, std::string& error) {
    // events is filled only at the very end, so after a failure it is empty.
    events.clear();
    sysex.clear();
    lengthMs = 0;
    Reader r(bytes, size);
    uint32_t headerLength, format, trackCount, division;
    if (!r.tag("MThd") || !r.bigEndian(4, headerLength) || headerLength < 6 || r.left() < headerLength)
        return error = "not a MIDI file", false;
    r.bigEndian(2, format);
    r.bigEndian(2, trackCount);
    r.bigEndian(2, division);
    // The header may be longer than the six bytes known here; the rest is stepped over.
    r.skip(headerLength - 6);
    if (format > 1) return error = "MIDI format " + std::to_string(format) + " is not played", false;
    Timing timing;
    if (!readDivision(division, timing, error)) return false;

    std::vector<TimedEvent> timed;
    std::vector<Tempo> tempos;
    uint64_t last = 0;
    // Only track chunks count towards trackCount; chunks of other kinds between them are skipped.
    for (uint32_t found = 0; found < trackCount;) {
        uint32_t chunkLength;
        const bool track = r.tag("MTrk");
        if (!track && !r.skip(4)) return error = "track missing", false;
        if (!r.bigEndian(4, chunkLength) || r.left() < chunkLength) return error = "chunk cut short", false;
        if (track) {
            // The track gets a reader of its own, bounded by the chunk, so a damaged event cannot
            // run into the next chunk. The outer reader stays at the chunk's start, and the skip
            // below passes all of it even when the track ended early.
            Reader chunk(r.here(), chunkLength);
            TrackReader reader{timed, tempos, sysex};
            if (!reader.read(chunk, error)) return false;
            last = std::max(last, reader.lastTick);
            ++found;
        }
        r.skip(chunkLength);
    }
    // Stable, so events at the same tick keep file order: an earlier track's come before a later
    // one's.
    std::stable_sort(timed.begin(), timed.end(), [](const TimedEvent& a, const TimedEvent& b) { return a.tick < b.tick; });
    applyTempoMap(timing, tempos, timed, last, lengthMs);
    events.reserve(timed.size());
    for (const TimedEvent& t : timed) events.push_back(t.event);
    return true;
}

}  // namespace kesto::platform
