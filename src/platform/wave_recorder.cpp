// The audio recorder of --record-audio and the audio outputs of a backend.
#include "platform/wave_recorder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/atomic_file.h"
#include "platform/audio_decoder.h"
#include "platform/wave_format.h"

namespace kesto::platform {
// Drops the resampling state along with the samples, so a new run does not interpolate from the
// previous one's last frame.
void WaveRecorder::clear() {
    for (TrackData& t : tracks_) t = TrackData{};
}

void WaveRecorder::append(Track track, const int16_t* frames, uint32_t n, uint32_t rate) {
    TrackData& t = tracks_[track];
    if (rate == 0 || n == 0) return;
    if (rate == kRate) {
        t.samples.insert(t.samples.end(), frames, frames + size_t(n) * 2);
        return;
    }
    // The old last frame may stay: from phase 0 this write never asks for frame -1, and the end of
    // the write replaces it.
    if (t.rate != rate) t.phase = 0, t.rate = rate;
    // The phase is the next output time in input frames of this write;
    // frame -1 is the last frame of the previous write, so interpolation
    // carries across writes.
    const double step = double(rate) / kRate;
    const auto at = [&](int64_t i, int c) -> double { return i < 0 ? t.last[c] : frames[size_t(i) * 2 + c]; };
    double p = t.phase;
    // At 11025 the step is 0.5: a first write of 4 frames yields outputs at 0 to 3.0 and stops at
    // 3.5, leaving a phase of -0.5. The next write then starts halfway between the saved frame and
    // its own frame 0.
    while (p <= double(n - 1)) {
        // Floor, not a plain cast, which would turn -0.5 into 0 instead of -1.
        const int64_t i = int64_t(std::floor(p));
        const double f = p - double(i);
        for (int c = 0; c < 2; ++c) {
            // When p falls exactly on the last frame, i + 1 would lie past the input, so it is
            // read only for a fractional position.
            const double a = at(i, c), b = f > 0 ? at(i + 1, c) : a;
            t.samples.push_back(int16_t(std::lround(a + (b - a) * f)));
        }
        p += step;
    }
    t.phase = p - double(n);
    t.last[0] = frames[size_t(n - 1) * 2];
    t.last[1] = frames[size_t(n - 1) * 2 + 1];
}

std::vector<int16_t> WaveRecorder::mixed() const {
    const std::vector<int16_t>& a = tracks_[0].samples;
    const std::vector<int16_t>& b = tracks_[1].samples;
    std::vector<int16_t> out(std::max(a.size(), b.size()));
    for (size_t i = 0; i < out.size(); ++i) {
        // Both tracks are aligned at their first sample, and the shorter one counts as silence
        // past its end. The sum is wider than 16 bits, so 30000 + 10000 reaches the clamp as 40000
        // and becomes 32767.
        const int32_t s = (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
        out[i] = int16_t(std::clamp(s, -32768, 32767));
    }
    return out;
}

bool WaveRecorder::writeFile(const std::string& path, std::string& error) const {
    const std::vector<int16_t> samples = mixed();
    const uint64_t bytes = uint64_t(samples.size()) * 2;
    // WAV sizes are 32-bit fields; the limit leaves room for the header bytes that the RIFF size
    // also counts.
    if (bytes > 0xFFFFFFF0u - 36) return error = "recording too long for a WAV file: " + path, false;
    std::vector<uint8_t> file = wavFileHeader(mixerFormat(), uint32_t(bytes));
    const size_t at = file.size();
    file.resize(at + static_cast<size_t>(bytes));
    for (size_t i = 0; i < samples.size(); ++i) {
        file[at + 2 * i] = uint8_t(uint16_t(samples[i]));
        file[at + 2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    return host::writeFileAtomically(path, file, error);  // never a truncated recording
}

// Frames sent to a closed device are neither played nor recorded.
void RecordingStream::write(const int16_t* frames, uint32_t n) {
    if (!device_.isOpen()) return;
    device_.write(frames, n);
    recorder_.append(track_, frames, n, device_.rate());
}

// The tees are built by their member initialisers before recordedOutput_ binds to one, so the
// declaration order in the class matters.
AudioOutputs::AudioOutputs(PcmStream& soundDevice, PcmStream& musicDevice, AudioDecoder* decoder)
    : soundDevice_(soundDevice),
      musicDevice_(musicDevice),
      decoder_(decoder),
      deviceOutput_(makeWaveOutput(soundDevice_, decoder_)),
      recordedOutput_(makeWaveOutput(soundTee_, decoder_)) {}

// Either output may have the sound device open, so both are closed. The path then decides whether
// waveOutput() and musicStream() hand out the recording side, so fetch them after this call.
void AudioOutputs::configure(const std::string& recordPath) {
    deviceOutput_->close();
    recordedOutput_->close();
    musicDevice_.close();
    recordPath_ = recordPath;
    recorder_.clear();
}

bool AudioOutputs::finish(std::string& error) {
    if (!recording()) return true;
    return recorder_.writeFile(recordPath_, error);
}

}  // namespace kesto::platform
