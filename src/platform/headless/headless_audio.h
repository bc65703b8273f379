// The headless sound device: a stream that plays at the pace of the
// backend's clock. On the virtual clock a tick of 60 ms plays 1323 frames at
// 22050 Hz, so which buffers are done at a tick is the same in every run.
// Time in which nothing is queued is lost, as on a real device.
#pragma once
#include <functional>

#include "platform/wave_output.h"

namespace kesto::platform::headless {

class HeadlessPcmStream final : public PcmStream {
public:
    // The clock gives the time in microseconds.
    explicit HeadlessPcmStream(std::function<int64_t()> clock) : clock_(std::move(clock)) {}

    bool open(uint32_t rate) override;
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    uint32_t rate() const override { return rate_; }
    void write(const int16_t* frames, uint32_t n) override;
    uint64_t writtenFrames() const override { return written_; }
    uint64_t playedFrames() override;
    void setPaused(bool on) override;
    bool paused() const override { return paused_; }
    void clear() override;

    // A device that refuses to open (a machine without sound).
    void setAvailable(bool on) { available_ = on; }

private:
    void catchUp();

    std::function<int64_t()> clock_;
    bool available_ = true;
    bool open_ = false;
    bool paused_ = false;
    uint32_t rate_ = 22050;
    uint64_t written_ = 0, played_ = 0;
    int64_t lastTime_ = 0;  // microseconds: when the device last played
    double credit_ = 0;     // frames of device time not yet played
};

}  // namespace kesto::platform::headless
