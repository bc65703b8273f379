// Music from standard MIDI files. The bytes are stored unchanged; they are
// checked first so that a broken file is reported here, not by the sequencer
// at run time.
#include <cstring>

#include "asm/assets_bytes.h"

namespace kesto::assets {

namespace {

// Reads the events of one MTrk chunk. Offsets in messages count from the
// start of the file (`base` is the chunk data's offset).
class TrackChecker {
public:
    // The checker borrows the chunk bytes without copying them, so they must outlive it. Reading
    // starts at the chunk's first byte, and `base` only shifts the offsets shown in messages.
    TrackChecker(const uint8_t* data, std::size_t size, std::size_t base) : p_(data), size_(size), base_(base) {}

    // Returns an empty string for a good track, else the first error found. Each helper moves pos_
    // past what it accepts, so every turn of the loop starts at a delta time. An empty chunk skips
    // the loop and fails for want of an end-of-track event.
    std::string check() {
        bool ended = false;
        // Zero stands for "no running status". It cannot be mistaken for a real one, because every
        // status byte has its high bit set.
        uint8_t running = 0;
        while (pos_ < size_) {
            if (ended) return at("events follow the end-of-track event");
            uint32_t delta;
            if (!vlq(delta)) return at("bad or cut-off delta time");
            if (pos_ >= size_) return at("delta time without an event");
            uint8_t status = p_[pos_];
            // Only a real status byte is consumed here. With running status the byte is left for
            // channelMessage to read as data: in 90 3C 40 00 3E 40 the second event starts at 3E,
            // takes status 0x90 and still has both its data bytes.
            if (status & 0x80) {
                ++pos_;
            } else if (running == 0) {
                return at("data byte without a status byte");
            } else {
                status = running;
            }
            std::string bad;
            if (status == 0xFF) {
                bad = meta(ended);
                // Meta and sysex events cancel running status, so a channel message after one must
                // carry its own status byte.
                running = 0;
            } else if (status == 0xF0 || status == 0xF7) {
                bad = sysex();
                running = 0;
            } else if (status > 0xF0) {
                // F0, F7 and FF were taken above, so what arrives here is F1..F6 or F8..FE.
                return at("system message status not allowed in a MIDI file");
            } else {
                bad = channelMessage(status);
                running = status;
            }
            if (!bad.empty()) return bad;
        }
        if (!ended) return at("track does not end with an end-of-track event");
        return {};
    }

private:
    // The offset is where reading stands at the time of the call, which can be just past the
    // offending byte, as it is for a bad meta type.
    std::string at(const char* what) const { return std::string(what) + " at byte " + std::to_string(base_ + pos_); }

    // Variable-length quantity of at most four bytes.
    bool vlq(uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos_ >= size_) return false;
            uint8_t b = p_[pos_++];
            // Seven bits per byte, most significant first: 81 48 gives 1 * 128 + 72 = 200.
            value = value << 7 | (b & 0x7Fu);
            if (!(b & 0x80)) return true;
        }
        // The fourth byte still asked for another one. Stopping here caps values at 0x0FFFFFFF, so
        // the shift cannot overflow 32 bits.
        return false;
    }

    std::string skipLength() {
        uint32_t len;
        if (!vlq(len)) return at("bad or cut-off length");
        // Compared with the bytes left rather than by adding to pos_, so a huge length cannot wrap
        // round. pos_ never exceeds size_, which keeps the subtraction valid.
        if (len > size_ - pos_) return at("event runs past the end of the track");
        pos_ += len;
        return {};
    }

    std::string meta(bool& ended) {
        if (pos_ >= size_) return at("cut-off meta event");
        uint8_t type = p_[pos_++];
        if (type & 0x80) return at("bad meta event type");
        std::size_t before = pos_;
        std::string bad = skipLength();
        if (bad.empty() && type == 0x2F) {
            // A one-byte length n moves pos_ by 1 + n, so a move of exactly 1 means the length was
            // a single 00 byte. 2F 00 passes, while 2F 01 xx moves by 2 and is refused.
            if (pos_ - before != 1) return at("end-of-track event with data");
            ended = true;
        }
        return bad;
    }

    std::string sysex() { return skipLength(); }

    std::string channelMessage(uint8_t status) {
        // Program change (Cn) and channel pressure (Dn) carry one data byte, the other channel
        // messages two.
        int n = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
        // With running status the first data byte has not been taken yet.
        for (int i = 0; i < n; ++i) {
            if (pos_ >= size_) return at("cut-off channel message");
            if (p_[pos_] & 0x80) return at("channel message with too few data bytes");
            ++pos_;
        }
        return {};
    }

    const uint8_t* p_;
    std::size_t size_;
    std::size_t base_;
    std::size_t pos_ = 0;
};

// Fills `headerLen` and `tracks` for checkMidi, which uses them only when the returned message is
// empty. The test for 14 bytes covers all the fixed fields read below, whatever length the header
// declares.
std::string checkHeader(std::span<const uint8_t> m, uint32_t& headerLen, uint16_t& tracks) {
    if (m.size() >= 12 && std::memcmp(m.data(), "RIFF", 4) == 0 && std::memcmp(m.data() + 8, "RMID", 4) == 0)
        return "a RIFF MIDI (RMID) file, not a standard MIDI file";
    if (m.size() < 14 || std::memcmp(m.data(), "MThd", 4) != 0) return "not a standard MIDI file (no MThd header)";
    headerLen = detail::getU32be(m.data() + 4);
    if (headerLen < 6) return "MThd header of " + std::to_string(headerLen) + " bytes is shorter than 6";
    // Headers longer than 6 bytes are accepted; checkMidi uses this length to step over the extra
    // bytes.
    if (headerLen > m.size() - 8) return "MThd header runs past the end of the file";
    uint16_t format = detail::getU16be(m.data() + 8);
    tracks = detail::getU16be(m.data() + 10);
    uint16_t division = detail::getU16be(m.data() + 12);
    if (format > 2) return "unknown MIDI file format " + std::to_string(format);
    if (tracks == 0) return "the header declares no tracks";
    if (format == 0 && tracks != 1)
        return "a format 0 file must have one track, the header declares " + std::to_string(tracks);
    // With the high bit set, the high byte is the negated frame rate and the low byte the ticks
    // per frame: 0xE728 is -25, so 25 frames of 40 ticks.
    if (division & 0x8000) {
        int fps = -static_cast<int8_t>(division >> 8);
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || (division & 0xFF) == 0)
            return "bad SMPTE time division";
    } else if (division == 0) {
        return "time division of 0 ticks per quarter note";
    }
    return {};
}

std::string checkMidi(std::span<const uint8_t> m) {
    uint32_t headerLen = 0;
    uint16_t declared = 0;
    std::string bad = checkHeader(m, headerLen, declared);
    if (!bad.empty()) return bad;
    std::size_t pos = 8 + std::size_t(headerLen);
    int tracks = 0;
    while (pos < m.size()) {
        if (m.size() - pos < 8)
            return std::to_string(m.size() - pos) + " stray bytes after the last chunk at byte " + std::to_string(pos);
        const uint8_t* id = m.data() + pos;
        uint32_t len = detail::getU32be(id + 4);
        pos += 8;
        // `pos` is already past the 8-byte chunk header, so this compares the length with the
        // bytes that really follow and keeps `pos` within the file.
        if (len > m.size() - pos)
            return "chunk " + detail::chunkName(id) + " at byte " + std::to_string(pos - 8) + " declares " +
                   std::to_string(len) + " bytes but only " + std::to_string(m.size() - pos) +
                   " follow (file truncated?)";
        if (std::memcmp(id, "MTrk", 4) == 0) {
            ++tracks;
            bad = TrackChecker(m.data() + pos, len, pos).check();
            if (!bad.empty()) return "track " + std::to_string(tracks) + ": " + bad;
        }
        pos += len;  // unknown chunks are skipped, as the format allows
    }
    // Compared only after the whole file is walked, and only MTrk chunks count, so skipped chunks
    // do not disturb the total.
    if (tracks != declared)
        return "the header declares " + std::to_string(declared) + " tracks but the file has " +
               std::to_string(tracks);
    return {};
}

}  // namespace

// The item is a 32-bit byte count followed by the file as it stands. The size limit makes sure
// that the count fits.
AssetResult musicFromMidi(std::span<const uint8_t> midi, std::string_view name) {
    std::string bad = checkMidi(midi);
    if (!bad.empty()) return detail::failed(name, bad);
    if (midi.size() > 0x7FFFFFFF) return detail::failed(name, "file is larger than 2 GB");
    AssetResult r;
    r.item.reserve(4 + midi.size());
    detail::putU32(r.item, static_cast<uint32_t>(midi.size()));
    detail::putBytes(r.item, midi);
    return r;
}

AssetResult importMusic(const std::filesystem::path& sourceFile, std::string_view path) {
    Bytes file;
    AssetError error;
    if (!readAssetFile(resolveAssetPath(sourceFile, path), path, file, error)) return detail::failed(error);
    return musicFromMidi(file, path);
}

}  // namespace kesto::assets
