// The wave output device over a sound stream. The mixer's own format goes
// to the stream as it is; other PCM shapes are converted, and compressed
// formats are decoded buffer by buffer, as the system's wave mapper does,
// then converted. A buffer is done once the stream has played past its end.
#include <array>
#include <cstring>

#include "platform/audio_decoder.h"
#include "platform/replay/run_tap.h"
#include "platform/wave_format.h"

namespace kesto::platform {
namespace {

constexpr int32_t kSlots = 3;
constexpr uint32_t kStreamRate = 22050;
// The rates a device plays; others fail to open (a damaged header would
// otherwise resample a buffer into gigabytes).
constexpr uint32_t kMinRate = 100, kMaxRate = 200000;

bool playableRate(uint32_t rate) { return rate >= kMinRate && rate <= kMaxRate; }

class MappedWaveOutput final : public WaveOutput {
public:
    MappedWaveOutput(PcmStream& stream, AudioDecoder* decoder) : stream_(stream), decoder_(decoder) {}
    ~MappedWaveOutput() override { close(); }

    bool open(const WaveFormat& format) override {
        close();
        streamDecoder_.reset();
        if (!playableRate(format.samplesPerSecond)) return false;
        if (format.formatTag != 1) {
            if (decoder_ && decoder_->canDecode(format)) streamDecoder_ = decoder_->openStream(format);
            if (!streamDecoder_) return false;
        } else if (!isStreamablePcm(format)) {
            return false;
        }
        if (!stream_.open(kStreamRate)) return false;
        format_ = format;
        open_ = true;
        slots_.fill(Slot{});
        base_ = stream_.playedFrames();
        return true;
    }

    void close() override {
        if (!open_) return;
        stream_.close();
        open_ = false;
    }

    bool isOpen() const override { return open_; }

    bool queue(int32_t slot, const uint8_t* bytes, uint32_t length, uint32_t loops) override {
        if (!open_ || slot < 0 || slot >= kSlots || !bytes) return false;
        const std::vector<int16_t>* frames = toFrames(bytes, length);
        if (!frames) return false;
        if (loops == 0) loops = 1;
        runTap().sound(bytes, length, loops);
        for (uint32_t k = 0; k < loops; ++k) stream_.write(frames->data(), uint32_t(frames->size() / 2));
        slots_[size_t(slot)] = {true, stream_.writtenFrames()};
        return true;
    }

    bool done(int32_t slot) override {
        if (slot < 0 || slot >= kSlots) return true;
        const Slot& s = slots_[size_t(slot)];
        return !open_ || !s.queued || stream_.playedFrames() >= s.end;
    }

    void pause() override {
        if (open_) stream_.setPaused(true);
    }
    void restart() override {
        if (open_) stream_.setPaused(false);
    }

    void reset() override {
        if (!open_) return;
        stream_.clear();
        slots_.fill(Slot{});
        base_ = stream_.playedFrames();
    }

    uint64_t position() override {
        if (!open_) return 0;
        const uint64_t frames = stream_.playedFrames() - base_;
        return frames * format_.samplesPerSecond / kStreamRate;
    }

private:
    struct Slot {
        bool queued = false;
        uint64_t end = 0;  // the stream's written frames after this buffer
    };

    // The buffer as stream frames; null when it cannot be decoded.
    const std::vector<int16_t>* toFrames(const uint8_t* bytes, uint32_t length) {
        uint32_t rate = format_.samplesPerSecond;
        if (format_.formatTag == 1) {
            pcmToStereo16(bytes, length, format_.bitsPerSample, format_.channels, stereo_);
        } else {
            if (!streamDecoder_->decode(bytes, length, decoded_)) return nullptr;
            rate = decoded_.rate;
            if (!playableRate(rate)) return nullptr;
            pcmToStereo16(reinterpret_cast<const uint8_t*>(decoded_.samples.data()),
                          uint32_t(decoded_.samples.size() * 2), 16, decoded_.channels, stereo_);
        }
        if (rate == kStreamRate) return &stereo_;
        resampleStereo(stereo_, rate, kStreamRate, resampled_);
        return &resampled_;
    }

    PcmStream& stream_;
    AudioDecoder* decoder_;
    std::unique_ptr<StreamDecoder> streamDecoder_;  // compressed formats
    WaveFormat format_;
    bool open_ = false;
    std::array<Slot, kSlots> slots_{};
    uint64_t base_ = 0;
    // Scratch buffers, kept so that the mixer's steady stream allocates
    // nothing once they have grown to one buffer.
    std::vector<int16_t> stereo_, resampled_;
    PcmSound decoded_;
};

}  // namespace

std::unique_ptr<WaveOutput> makeWaveOutput(PcmStream& stream, AudioDecoder* decoder) {
    return std::make_unique<MappedWaveOutput>(stream, decoder);
}

}  // namespace kesto::platform
