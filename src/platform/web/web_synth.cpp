// The web run-time's music: FluidSynth and a SoundFont are not built for the
// browser here, so a General MIDI song is sequenced exactly as on the desktop
// (SongSequencer: the same times, length, position and end) and its notes
// sound through a small synthesizer: one waveform and envelope per family of
// General MIDI programs, noise and a falling tone for the drum channel, and
// the channel's volume, expression, pan and pitch bend. It sounds like a
// tune, not like the SoundFont.
#include "platform/web/web_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/song_sequencer.h"

namespace kesto::platform::web {
namespace {

constexpr int32_t kDrumChannel = 9;
constexpr size_t kMaxVoices = 48;
constexpr double kGain = 0.12;
constexpr double kRate = kMusicRate;

enum class Wave : uint8_t { Sine, Triangle, Square, Saw, Noise };

struct Timbre {
    Wave wave;
    double attack, decay, sustain, release;  // seconds, seconds, level, seconds
};

// The eight-program families of General MIDI.
Timbre timbreOf(int32_t program) {
    switch (program / 8) {
        case 0: return {Wave::Triangle, 0.002, 1.2, 0.0, 0.15};  // pianos
        case 1: return {Wave::Sine, 0.001, 0.6, 0.0, 0.2};       // chromatic percussion
        case 2: return {Wave::Square, 0.01, 0.05, 0.8, 0.05};    // organs
        case 3: return {Wave::Saw, 0.002, 0.9, 0.0, 0.1};        // guitars
        case 4: return {Wave::Triangle, 0.005, 0.5, 0.5, 0.08};  // basses
        case 5: case 6: return {Wave::Saw, 0.08, 0.2, 0.8, 0.3};  // strings, ensembles
        case 7: return {Wave::Square, 0.03, 0.2, 0.7, 0.1};      // brass
        case 8: case 9: return {Wave::Triangle, 0.03, 0.1, 0.8, 0.1};  // reeds, pipes
        case 10: return {Wave::Square, 0.005, 0.1, 0.7, 0.1};    // synth leads
        default: return {Wave::Sine, 0.05, 0.3, 0.6, 0.3};
    }
}

struct Channel {
    int32_t program = 0;
    double volume = 100 / 127.0, expression = 1.0, pan = 0.5, bend = 0.0;  // bend in semitones
};

struct Voice {
    int32_t channel = 0, note = 0;
    double velocity = 0, phase = 0, time = 0, level = 0, releasedAt = -1, releaseLevel = 0;
    bool drumTone = false;
    Timbre timbre{};
    uint32_t noise = 1;
};

class WebSynthSequencer final : public SongSequencer {
public:
    using SongSequencer::SongSequencer;

private:
    bool startSynth() override { return true; }
    void resetSynth() override {
        channels_ = {};
        voices_.clear();
    }
    void soundsOff() override { voices_.clear(); }
    void sendEvent(const MidiEvent& e, const MidiSong&) override;
    void renderFloat(uint32_t n, float* left, float* right) override;

    void noteOn(int32_t channel, int32_t note, int32_t velocity);
    void noteOff(int32_t channel, int32_t note);
    double sample(Voice& v);
    double envelope(Voice& v) const;

    std::array<Channel, 16> channels_{};
    std::vector<Voice> voices_;
};

void WebSynthSequencer::sendEvent(const MidiEvent& e, const MidiSong&) {
    const int32_t ch = e.status & 0x0F;
    Channel& c = channels_[size_t(ch)];
    switch (e.status & 0xF0) {
        case 0x80: noteOff(ch, e.data1); break;
        case 0x90: e.data2 ? noteOn(ch, e.data1, e.data2) : noteOff(ch, e.data1); break;
        case 0xB0:
            if (e.data1 == 7) c.volume = e.data2 / 127.0;
            else if (e.data1 == 11) c.expression = e.data2 / 127.0;
            else if (e.data1 == 10) c.pan = e.data2 / 127.0;
            else if (e.data1 == 120 || e.data1 == 123) {
                for (Voice& v : voices_)
                    if (v.channel == ch && v.releasedAt < 0) noteOff(ch, v.note);
            }
            break;
        case 0xC0: c.program = e.data1; break;
        case 0xE0: c.bend = ((e.data1 | e.data2 << 7) - 8192) / 8192.0 * 2.0; break;
        default: break;  // pressure and system exclusive change nothing here
    }
}

void WebSynthSequencer::noteOn(int32_t channel, int32_t note, int32_t velocity) {
    if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());  // the oldest gives way
    Voice v;
    v.channel = channel;
    v.note = note;
    v.velocity = velocity / 127.0;
    v.noise = 0x9E3779B9u ^ uint32_t(note * 2654435761u);
    if (channel == kDrumChannel) {
        v.drumTone = note == 35 || note == 36 || (note >= 41 && note <= 50 && note % 2 == 1);  // kicks and toms
        v.timbre = {v.drumTone ? Wave::Sine : Wave::Noise, 0.001, v.drumTone ? 0.25 : 0.12, 0.0, 0.05};
    } else {
        v.timbre = timbreOf(channels_[size_t(channel)].program);
    }
    voices_.push_back(v);
}

void WebSynthSequencer::noteOff(int32_t channel, int32_t note) {
    for (Voice& v : voices_) {
        if (v.channel != channel || v.note != note || v.releasedAt >= 0) continue;
        v.releaseLevel = envelope(v);
        v.releasedAt = v.time;
    }
}

// Attack, decay to the sustain level, and release from wherever it was.
double WebSynthSequencer::envelope(Voice& v) const {
    const Timbre& t = v.timbre;
    if (v.releasedAt >= 0) return v.releaseLevel * std::max(0.0, 1.0 - (v.time - v.releasedAt) / t.release);
    if (v.time < t.attack) return v.time / t.attack;
    const double d = (v.time - t.attack) / t.decay;
    return t.sustain + (1.0 - t.sustain) * std::exp(-3.0 * d);
}

double WebSynthSequencer::sample(Voice& v) {
    const Channel& c = channels_[size_t(v.channel)];
    double freq = 440.0 * std::pow(2.0, (v.note - 69 + (v.channel == kDrumChannel ? 0 : c.bend)) / 12.0);
    if (v.drumTone) freq = 50.0 + 100.0 * std::exp(-v.time * 20.0);
    v.phase += freq / kRate;
    v.phase -= std::floor(v.phase);
    double s = 0;
    switch (v.timbre.wave) {
        case Wave::Sine: s = std::sin(2 * std::numbers::pi * v.phase); break;
        case Wave::Triangle: s = 1.0 - 4.0 * std::abs(v.phase - 0.5); break;
        case Wave::Square: s = v.phase < 0.5 ? 0.6 : -0.6; break;
        case Wave::Saw: s = 0.7 * (2.0 * v.phase - 1.0); break;
        case Wave::Noise:
            v.noise = v.noise * 1664525u + 1013904223u;
            s = double(int32_t(v.noise)) / 2147483648.0 * 0.7;
            break;
    }
    v.level = envelope(v);
    v.time += 1.0 / kRate;
    return s * v.level * v.velocity * c.volume * c.expression * kGain;
}

void WebSynthSequencer::renderFloat(uint32_t n, float* left, float* right) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    for (Voice& v : voices_) {
        const double pan = channels_[size_t(v.channel)].pan;
        const double l = std::cos(pan * std::numbers::pi / 2), r = std::sin(pan * std::numbers::pi / 2);
        for (uint32_t i = 0; i < n; ++i) {
            const double s = sample(v);
            left[i] += float(s * l);
            right[i] += float(s * r);
        }
    }
    // A voice is over once released and faded, or decayed to nothing.
    std::erase_if(voices_, [](const Voice& v) {
        const bool faded = v.releasedAt >= 0 && v.time - v.releasedAt >= v.timbre.release;
        const bool silent = v.timbre.sustain == 0 && v.time > v.timbre.attack + 3 * v.timbre.decay;
        return faded || silent;
    });
}

}  // namespace

std::unique_ptr<Sequencer> makeWebSynthSequencer(std::function<PcmStream*()> stream, int32_t leadMs) {
    return std::make_unique<WebSynthSequencer>(std::move(stream), leadMs);
}

}  // namespace kesto::platform::web
