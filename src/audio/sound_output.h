// Sound output: the 32 mixer channels summed into three 16384-byte buffers
// that the timer tick refills (mixer mode), or one compressed sound streamed
// to the device in its own format (direct mode). The device is the
// platform's wave output; its buffers' done state is polled, no callbacks.
// Nothing is allocated while sounds play: the buffers and channels are part
// of the one SoundOutput.
#pragma once
#include <array>
#include <cstdint>

#include "audio/mixer.h"
#include "platform/wave_output.h"

namespace kesto::audio {

inline constexpr int32_t kBackOffTicks = 36;
inline constexpr int32_t kForever = 0x40000000;

// The standard wave header's fields that the output keeps.
struct WaveHeader {
    static constexpr uint32_t kDone = 1, kPrepared = 2, kBeginLoop = 4, kEndLoop = 8;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t recorded = 0;
    uint32_t user = 0;
    uint32_t flags = kDone;
    uint32_t loops = 0;
};

class SoundOutput {
public:
    SoundOutput();

    void playSound(const Sound& sound, double volume, double balance, double speed, int32_t repeats, bool restart);
    void stopSound(const Sound& sound);
    void stopAllSounds();
    void setPause(bool on);
    void setPosition(double seconds);
    double position();
    // Every timer tick that the output has work for (host::kSoundWork).
    void refill();

    bool deviceOpen() const { return device_ != nullptr; }
    bool playing(const Sound& sound) const;
    bool paused() const { return paused_; }

    // Back to the state at the start of a run (tests).
    void reset();

    // For tests and the benchmark.
    const MixChannel& channel(int32_t i) const { return channels_[size_t(i)]; }
    int32_t activeCount() const { return activeCount_; }
    int32_t backOff() const { return backOff_; }
    bool mixerMode() const { return mixerMode_; }
    const Sound& currentSound() const { return currentSound_; }
    const WaveHeader& header(int32_t k) const { return headers_[size_t(k)]; }

private:
    void startDirect(const Sound& sound, int32_t repeats);
    int32_t chooseChannel(const Sound& sound) const;
    int32_t channelHolding(const Sound& sound) const;
    void freeChannel(MixChannel& ch);
    bool headerDone(int32_t k);
    void unprepare(WaveHeader& h);
    void write(int32_t k);
    void closeDevice();
    bool openDevice(const platform::WaveFormat& format);
    void workComing();
    void refillMixer();
    void mixInto(int16_t* buffer);
    void refillDirect();
    void setDirectPosition(double seconds);

    platform::WaveOutput* device_ = nullptr;
    bool mixerMode_ = true;
    bool paused_ = false;
    int32_t backOff_ = -1;
    Sound currentSound_;
    std::array<WaveHeader, 3> headers_{};
    alignas(16) int16_t mixBuffers_[3][kMixFrames * 2];
    std::array<MixChannel, kMixChannels> channels_{};
    int32_t activeCount_ = 0;
    const uint8_t* directPointer_ = nullptr;
    int32_t directRemaining_ = 0;
    int32_t directRepeats_ = 0;
    int32_t directUnit_ = 1024;
    int32_t directBytesPerSecond_ = 2;
    int32_t directWriteSize_ = 16384;
    double directTimeOffset_ = 0;
};

// The one sound output of the run.
SoundOutput& soundOutput();

}  // namespace kesto::audio
