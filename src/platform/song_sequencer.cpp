/*
 * Plays a parsed song by rendering it in small pieces into a polled stream, with no thread of its
 * own. An open leaves the song Stopped; play() brings the synthesizer up to the stored position
 * and notes which stream frame that position falls on. From then on renderAhead() writes sound and
 * playedMs() turns the stream's played count back into song time, both through startMs_ and
 * baseFrame_. service() has to be called regularly while playing, since it tops up the stream and
 * detects the end.
 */
#include "platform/song_sequencer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace kesto::platform {
namespace {

constexpr uint32_t kChunkFrames = 1024;

int16_t toSample(float v) {
    const float scaled = std::nearbyint(v * 32767.0f);
    return int16_t(std::clamp(scaled, -32768.0f, 32767.0f));
}

bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

SongSequencer::SongSequencer(std::function<PcmStream*()> stream, int32_t leadMs)
    : streamSource_(std::move(stream)), leadMs_(leadMs) {}

bool SongSequencer::open(const std::string& midiFile) {
    std::vector<uint8_t> bytes;
    return readFile(midiFile, bytes) && openBytes(bytes.data(), bytes.size());
}

bool SongSequencer::openBytes(const uint8_t* bytes, size_t size) {
    close();
    std::string error;
    if (!song_.parse(bytes, size, error)) return false;
    // The synthesizer is started once and kept across songs. A failed start is remembered too, so
    // later opens fail here without trying again.
    if (!synthReady_ && !synthFailed_) {
        synthReady_ = startSynth();
        synthFailed_ = !synthReady_;
    }
    if (!synthReady_) return false;
    stream_ = streamSource_ ? streamSource_() : nullptr;
    if (!stream_ || (!stream_->isOpen() && !stream_->open(kMusicRate))) return false;
    state_ = State::Stopped;
    positionMs_ = 0;
    return true;
}

void SongSequencer::close() {
    if (state_ == State::Closed) return;
    silence();
    state_ = State::Closed;
    song_ = MidiSong{};
}

void SongSequencer::silence() {
    if (stream_) stream_->clear();
    if (synthReady_) soundsOff();
}

// Starts the synthesizer afresh at `ms`: every controller, program and
// bend before it applies, no note sounds.
void SongSequencer::chaseTo(double ms) {
    resetSynth();
    nextEvent_ = 0;
    // Stops short of events exactly at `ms`; renderAhead() sends those before its first frame,
    // notes included.
    for (; nextEvent_ < song_.events.size() && song_.events[nextEvent_].ms < ms; ++nextEvent_) {
        const uint8_t kind = song_.events[nextEvent_].status & 0xF0;
        if (kind != 0x80 && kind != 0x90 && kind != 0xA0) sendEvent(song_.events[nextEvent_], song_);
    }
}

double SongSequencer::playedMs() {
    const uint64_t played = stream_->playedFrames();
    // The played count can still be below baseFrame_, and the unsigned difference would wrap, so
    // it counts as 0. With startMs_ 2000, baseFrame_ 44100 and 66150 frames played at 44100 Hz,
    // the result is 2500 ms.
    const double ms = startMs_ + double(played > baseFrame_ ? played - baseFrame_ : 0) * 1000.0 / stream_->rate();
    return std::min(ms, song_.lengthMs);
}

void SongSequencer::renderFrames(uint32_t n) {
    left_.resize(n);
    right_.resize(n);
    frames_.resize(size_t(n) * 2);
    renderFloat(n, left_.data(), right_.data());
    for (uint32_t i = 0; i < n; ++i) {
        frames_[2 * i] = toSample(left_[i]);
        frames_[2 * i + 1] = toSample(right_[i]);
    }
    stream_->write(frames_.data(), n);
}

// Renders until the stream holds leadMs_ beyond what it has played, never
// past the song's last event; each event is sent at its own frame.
void SongSequencer::renderAhead() {
    const double framesPerMs = stream_->rate() / 1000.0;
    // A song can be longer than any run (ticks of hours each); 1e15 frames is beyond one.
    const double framesLeft = std::clamp(std::ceil((song_.lengthMs - startMs_) * framesPerMs), 0.0, 1e15);
    // The frames left are rounded up so that playedMs() can reach lengthMs; rounded down, it could
    // stay a fraction short and service() would never report the end.
    const uint64_t songEnd = baseFrame_ + uint64_t(framesLeft);
    const uint64_t target = std::min(stream_->playedFrames() + uint64_t(leadMs_ * framesPerMs), songEnd);
    for (uint64_t written = stream_->writtenFrames(); written < target;) {
        const double nowMs = startMs_ + double(written - baseFrame_) / framesPerMs;
        while (nextEvent_ < song_.events.size() && song_.events[nextEvent_].ms <= nowMs)
            sendEvent(song_.events[nextEvent_++], song_);
        uint64_t n = std::min<uint64_t>(target - written, kChunkFrames);
        if (nextEvent_ < song_.events.size()) {
            // Cuts the piece at the first frame not before the next event: 5 ms ahead at 44100 Hz
            // is 220.5, so 221 frames. The minimum of 1 keeps the loop moving.
            const double untilEvent = std::ceil((song_.events[nextEvent_].ms - nowMs) * framesPerMs);
            n = std::clamp<uint64_t>(uint64_t(std::max(untilEvent, 1.0)), 1, n);
        }
        renderFrames(uint32_t(n));
        written += n;
    }
}

bool SongSequencer::play() {
    if (state_ == State::Closed) return false;
    if (state_ == State::Playing) return true;
    silence();
    chaseTo(positionMs_);
    startMs_ = positionMs_;
    // Taken after silence(), whose clear() counts dropped frames as played, so song time starts
    // from an empty queue.
    baseFrame_ = stream_->writtenFrames();
    stream_->setPaused(false);
    state_ = State::Playing;
    renderAhead();
    return true;
}

bool SongSequencer::pause() {
    if (state_ == State::Closed) return false;
    // Must come before silence(): frames dropped by clear() count as played, and the position
    // would jump ahead by what was queued.
    if (state_ == State::Playing) positionMs_ = playedMs();
    silence();
    state_ = State::Stopped;
    return true;
}

bool SongSequencer::stop() { return pause(); }

// Leaves the song Stopped even if it was playing; play() has to be called to go on from the new
// position.
bool SongSequencer::seek(int32_t ms) {
    if (!pause()) return false;
    positionMs_ = std::clamp(double(ms), 0.0, song_.lengthMs);
    return true;
}

bool SongSequencer::length(int32_t& outMs) {
    if (state_ == State::Closed) return false;
    outMs = int32_t(std::min(std::ceil(song_.lengthMs), 2147483647.0));
    return true;
}

bool SongSequencer::position(int32_t& outMs) {
    if (state_ == State::Closed) return false;
    const double ms = state_ == State::Playing ? playedMs() : positionMs_;
    outMs = int32_t(std::min(std::floor(ms), 2147483647.0));
    return true;
}

bool SongSequencer::service(int32_t& notifyCode) {
    if (state_ != State::Playing) return false;
    if (playedMs() >= song_.lengthMs) {
        // Playing again from here ends at the next service() unless seek() moves the position
        // back.
        positionMs_ = song_.lengthMs;
        state_ = State::Stopped;
        notifyCode = kMusicSuccessful;
        return true;
    }
    renderAhead();
    return false;
}

}  // namespace kesto::platform
