// Recording what the wave output plays (--record-audio FILE): a tee in front
// of each device stream keeps every frame written to the device, in write
// order, and at the end of the run the tracks of the sound and music
// streams are summed into one WAV file in the mixer's output format (PCM,
// 16 bits, stereo, 22050 Hz). A stream at another rate is resampled.
//
// AudioOutputs is what a backend holds: its two device streams, the tees
// when recording, and the wave output over the sound stream.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/wave_output.h"

namespace kesto::platform {

class WaveRecorder {
public:
    static constexpr uint32_t kRate = 22050;
    enum Track { kSoundTrack = 0, kMusicTrack = 1 };

    void clear();
    void append(Track track, const int16_t* frames, uint32_t frameCount, uint32_t rate);
    // The two tracks summed, clamped to 16 bits.
    std::vector<int16_t> mixed() const;
    bool writeFile(const std::string& path, std::string& error) const;

private:
    struct TrackData {
        std::vector<int16_t> samples;  // stereo at kRate
        double phase = 0;              // resampling: next output time, in input frames
        int16_t last[2] = {0, 0};      // the input frame before the current write
        uint32_t rate = 0;
    };
    TrackData tracks_[2];
};

// A stream that records what is written to the stream it wraps.
class RecordingStream final : public PcmStream {
public:
    RecordingStream(PcmStream& device, WaveRecorder& recorder, WaveRecorder::Track track)
        : device_(device), recorder_(recorder), track_(track) {}
    bool open(uint32_t rate) override { return device_.open(rate); }
    void close() override { device_.close(); }
    bool isOpen() const override { return device_.isOpen(); }
    uint32_t rate() const override { return device_.rate(); }
    void write(const int16_t* frames, uint32_t n) override;
    uint64_t writtenFrames() const override { return device_.writtenFrames(); }
    uint64_t playedFrames() override { return device_.playedFrames(); }
    void setPaused(bool on) override { device_.setPaused(on); }
    bool paused() const override { return device_.paused(); }
    void clear() override { device_.clear(); }

private:
    PcmStream& device_;
    WaveRecorder& recorder_;
    WaveRecorder::Track track_;
};

class AudioDecoder;

class AudioOutputs {
public:
    AudioOutputs(PcmStream& soundDevice, PcmStream& musicDevice, AudioDecoder* decoder);

    // Starts a run: recording into `path` when it is not empty. Closes what
    // an earlier run left open.
    void configure(const std::string& recordPath);
    // The end of the run: writes the recording; false with a message when
    // it could not be written.
    bool finish(std::string& error);

    WaveOutput& waveOutput() { return recording() ? *recordedOutput_ : *deviceOutput_; }
    PcmStream& musicStream() { return recording() ? musicTee_ : musicDevice_; }
    const WaveRecorder& recorder() const { return recorder_; }

private:
    bool recording() const { return !recordPath_.empty(); }

    PcmStream& soundDevice_;
    PcmStream& musicDevice_;
    AudioDecoder* decoder_;
    WaveRecorder recorder_;
    RecordingStream soundTee_{soundDevice_, recorder_, WaveRecorder::kSoundTrack};
    RecordingStream musicTee_{musicDevice_, recorder_, WaveRecorder::kMusicTrack};
    // Made once, so that a wave output handed out stays valid for the process.
    std::unique_ptr<WaveOutput> deviceOutput_, recordedOutput_;
    std::string recordPath_;
};

}  // namespace kesto::platform
