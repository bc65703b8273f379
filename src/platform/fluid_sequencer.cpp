// FluidSynth as the sequencer device: the synthesizer is made and its
// SoundFont loaded at the first open and kept for the run; songs are
// sequenced by this class, event by event, between rendered frames.
#include "platform/fluid_sequencer.h"
#include "platform/loading_sequencer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace kesto::platform {

// A variable that is set but empty counts as unset and gives the default.
std::string soundFontPath() {
    const char* chosen = std::getenv("KESTO_SOUNDFONT");
    return chosen && *chosen ? chosen : kDefaultSoundFont;
}

// The sample buffers stay here between renders, so that a block no larger than an earlier one
// needs no new allocation.
struct FluidSequencer::Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    std::vector<float> left, right;
    std::vector<int16_t> frames;

    // Either pointer may be null after a failed setup. The synthesizer goes first because it still
    // refers to its settings.
    ~Synth() {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

namespace {

constexpr uint32_t kChunkFrames = 1024;

void quietLog() {
    // FluidSynth's own messages would go to standard output and error,
    // which belong to the program; the one message about the SoundFont is ours.
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
}

// Full scale 1.0 becomes 32767, and a loud mix of 1.5 is held there too. The clamp comes before
// the cast because converting a float outside the range of int16_t is undefined.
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

FluidSequencer::FluidSequencer(std::function<PcmStream*()> stream, int32_t leadMs)
    : streamSource_(std::move(stream)), leadMs_(leadMs) {}

// Deleted here because Synth is a complete type only in this file.
FluidSequencer::~FluidSequencer() { delete synth_; }

// Tries once per object: synth_ is set only after the SoundFont has loaded, and a failure is
// remembered, so later opens fail at once without repeating the message.
bool FluidSequencer::ensureSynth() {
    if (synth_) return true;
    if (synthFailed_) return false;
    quietLog();
    auto s = new Synth;
    s->settings = new_fluid_settings();
    if (s->settings) {
        fluid_settings_setnum(s->settings, "synth.sample-rate", double(kMusicRate));
        // Turns off the synthesizer's own locking, so calls to it must not overlap between
        // threads.
        fluid_settings_setint(s->settings, "synth.threadsafe-api", 0);
        fluid_settings_setnum(s->settings, "synth.gain", 0.4);
        s->synth = new_fluid_synth(s->settings);
    }
    const std::string path = soundFontPath();
    if (!s->synth || fluid_synth_sfload(s->synth, path.c_str(), 1) == FLUID_FAILED) {
        std::fprintf(stderr, "kesto: no General MIDI SoundFont at %s (install timgm6mb-soundfont or set KESTO_SOUNDFONT); music does not play\n",
                     path.c_str());
        delete s;
        synthFailed_ = true;
        return false;
    }
    synth_ = s;
    return true;
}

bool FluidSequencer::open(const std::string& midiFile) {
    std::vector<uint8_t> bytes;
    return readFile(midiFile, bytes) && openBytes(bytes.data(), bytes.size());
}

// The state leaves Closed only as the last step, so a failure on the way leaves the device closed.
// The song is parsed first, so a malformed one never causes the synthesizer to be made.
bool FluidSequencer::openBytes(const uint8_t* bytes, size_t size) {
    close();
    std::string error;
    if (!song_.parse(bytes, size, error) || !ensureSynth()) return false;
    stream_ = streamSource_ ? streamSource_() : nullptr;
    if (!stream_ || (!stream_->isOpen() && !stream_->open(kMusicRate))) return false;
    state_ = State::Stopped;
    positionMs_ = 0;
    return true;
}

void FluidSequencer::close() {
    if (state_ == State::Closed) return;
    silence();
    state_ = State::Closed;
    song_ = MidiSong{};
}

// Clears what is waiting in the stream as well as the sounding voices; -1 means all channels.
void FluidSequencer::silence() {
    if (stream_) stream_->clear();
    if (synth_) fluid_synth_all_sounds_off(synth_->synth, -1);
}

void FluidSequencer::send(const MidiEvent& e) {
    fluid_synth_t* s = synth_->synth;
    const int ch = e.status & 0x0F;
    switch (e.status & 0xF0) {
        case 0x80: fluid_synth_noteoff(s, ch, e.data1); break;
        case 0x90: fluid_synth_noteon(s, ch, e.data1, e.data2); break;
        case 0xA0: fluid_synth_key_pressure(s, ch, e.data1, e.data2); break;
        case 0xB0: fluid_synth_cc(s, ch, e.data1, e.data2); break;
        case 0xC0: fluid_synth_program_change(s, ch, e.data1); break;
        case 0xD0: fluid_synth_channel_pressure(s, ch, e.data1); break;
        // The two data bytes are the low and high seven bits: 0 and 64 give 8192, the centre
        // position.
        case 0xE0: fluid_synth_pitch_bend(s, ch, e.data1 | e.data2 << 7); break;
        case 0xF0:
            if (e.sysexLength > 0)
                fluid_synth_sysex(s, reinterpret_cast<const char*>(song_.sysex.data() + e.sysexStart),
                                  int(e.sysexLength), nullptr, nullptr, nullptr, 0);
            break;
    }
}

// Starts the synthesizer afresh at `ms`: every controller, program and
// bend before it applies, no note sounds.
void FluidSequencer::chaseTo(double ms) {
    fluid_synth_system_reset(synth_->synth);
    nextEvent_ = 0;
    // Stops before events at exactly `ms`; renderAhead() sends those at the first frame, so a note
    // starting right at the seek position is heard. This relies on the events being in time order.
    for (; nextEvent_ < song_.events.size() && song_.events[nextEvent_].ms < ms; ++nextEvent_) {
        const uint8_t kind = song_.events[nextEvent_].status & 0xF0;
        if (kind != 0x80 && kind != 0x90 && kind != 0xA0) send(song_.events[nextEvent_]);
    }
}

double FluidSequencer::playedMs() {
    const uint64_t played = stream_->playedFrames();
    // With startMs_ 2000, baseFrame_ 10000 and 54100 frames played at 44100 Hz, the position is
    // 3000 ms. While the played count is still below baseFrame_, it stays at startMs_ instead of
    // wrapping round.
    const double ms = startMs_ + double(played > baseFrame_ ? played - baseFrame_ : 0) * 1000.0 / stream_->rate();
    return std::min(ms, song_.lengthMs);
}

// The synthesizer fills separate left and right buffers, and the stream takes them interleaved,
// left first.
void FluidSequencer::renderFrames(uint32_t n) {
    Synth& s = *synth_;
    s.left.resize(n);
    s.right.resize(n);
    s.frames.resize(size_t(n) * 2);
    fluid_synth_write_float(s.synth, int(n), s.left.data(), 0, 1, s.right.data(), 0, 1);
    for (uint32_t i = 0; i < n; ++i) {
        s.frames[2 * i] = toSample(s.left[i]);
        s.frames[2 * i + 1] = toSample(s.right[i]);
    }
    stream_->write(s.frames.data(), n);
}

// Renders until the stream holds leadMs_ beyond what it has played, never
// past the song's last event; each event is sent at its own frame.
void FluidSequencer::renderAhead() {
    const double framesPerMs = stream_->rate() / 1000.0;
    // A song can be longer than any run (ticks of hours each); 1e15 frames is beyond one.
    const double framesLeft = std::clamp(std::ceil((song_.lengthMs - startMs_) * framesPerMs), 0.0, 1e15);
    const uint64_t songEnd = baseFrame_ + uint64_t(framesLeft);
    const uint64_t target = std::min(stream_->playedFrames() + uint64_t(leadMs_ * framesPerMs), songEnd);
    for (uint64_t written = stream_->writtenFrames(); written < target;) {
        // Worked out afresh from the frame count each turn, so rounding errors do not add up over
        // a long song.
        const double nowMs = startMs_ + double(written - baseFrame_) / framesPerMs;
        while (nextEvent_ < song_.events.size() && song_.events[nextEvent_].ms <= nowMs) send(song_.events[nextEvent_++]);
        uint64_t n = std::min<uint64_t>(target - written, kChunkFrames);
        if (nextEvent_ < song_.events.size()) {
            // Rounded up so that the event is due when the next turn starts: 10.5 ms ahead at
            // 44100 Hz is 463.05 frames, so 464 are rendered, unless the chunk or target ends
            // sooner. The minimum of one frame keeps the loop moving.
            const double untilEvent = std::ceil((song_.events[nextEvent_].ms - nowMs) * framesPerMs);
            n = std::clamp<uint64_t>(uint64_t(std::max(untilEvent, 1.0)), 1, n);
        }
        renderFrames(uint32_t(n));
        written += n;
    }
}

// Starting at the song's very end renders nothing, and the next service() reports completion.
bool FluidSequencer::play() {
    if (state_ == State::Closed) return false;
    if (state_ == State::Playing) return true;
    silence();
    chaseTo(positionMs_);
    startMs_ = positionMs_;
    // Ties song time startMs_ to this frame of the stream; it must be set before renderAhead() and
    // playedMs(), which count from it.
    baseFrame_ = stream_->writtenFrames();
    stream_->setPaused(false);
    state_ = State::Playing;
    renderAhead();
    return true;
}

bool FluidSequencer::pause() {
    if (state_ == State::Closed) return false;
    // Read before silence() clears the stream the position is computed from.
    if (state_ == State::Playing) positionMs_ = playedMs();
    silence();
    state_ = State::Stopped;
    return true;
}

// The position is kept, not rewound.
bool FluidSequencer::stop() { return pause(); }

// Leaves the device stopped even if it was playing; play() must follow to go on from the new
// position.
bool FluidSequencer::seek(int32_t ms) {
    if (!pause()) return false;
    positionMs_ = std::clamp(double(ms), 0.0, song_.lengthMs);
    return true;
}

bool FluidSequencer::length(int32_t& outMs) {
    if (state_ == State::Closed) return false;
    // Rounded up so that seeking to the reported length reaches the end: 1000.4 ms is reported as
    // 1001, which seek() clamps back to 1000.4.
    outMs = int32_t(std::min(std::ceil(song_.lengthMs), 2147483647.0));
    return true;
}

bool FluidSequencer::position(int32_t& outMs) {
    if (state_ == State::Closed) return false;
    const double ms = state_ == State::Playing ? playedMs() : positionMs_;
    outMs = int32_t(std::min(std::floor(ms), 2147483647.0));
    return true;
}

// Returns true once per finished playback, and sets notifyCode only then. The end is judged by
// what has been played, not by what has been rendered.
bool FluidSequencer::service(int32_t& notifyCode) {
    if (state_ != State::Playing) return false;
    if (playedMs() >= song_.lengthMs) {
        positionMs_ = song_.lengthMs;
        state_ = State::Stopped;
        notifyCode = kMusicSuccessful;
        return true;
    }
    // Calls must come more often than leadMs_, or the stream runs out of rendered sound.
    renderAhead();
    return false;
}

namespace {
// Constructing the sequencer loads nothing; the synthesizer waits for the first song that parses.
std::unique_ptr<Sequencer> makeFluidSequencer(std::function<PcmStream*()> stream, int32_t leadMs) {
    return std::make_unique<FluidSequencer>(std::move(stream), leadMs);
}
// The backends' sequencers learn of this one as the program starts or as
// this module is loaded.
[[maybe_unused]] const bool registered = [] {
    setFluidSequencerFactory(&makeFluidSequencer);
    return true;
}();
}  // namespace

}  // namespace kesto::platform
