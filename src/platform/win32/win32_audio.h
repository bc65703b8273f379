// The Windows sound device: a waveOut device of the multimedia system, fed
// with one prepared block per write and polled for what it has played (no
// callback). When no device opens (no sound hardware, a refused format)
// open() fails and the sound output backs off, silent, and retries later.
#pragma once
#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <list>
#include <vector>

#include "platform/wave_output.h"

namespace kesto::platform::win32 {

class WaveOutStream final : public PcmStream {
public:
    ~WaveOutStream() override { close(); }

    bool open(uint32_t rate) override;
    void close() override;
    bool isOpen() const override { return device_ != nullptr; }
    uint32_t rate() const override { return rate_; }
    void write(const int16_t* frames, uint32_t n) override;
    uint64_t writtenFrames() const override { return written_; }
    uint64_t playedFrames() override;
    void setPaused(bool on) override;
    bool paused() const override { return paused_; }
    void clear() override;

private:
    struct Block {
        WAVEHDR header{};
        std::vector<int16_t> samples;
    };
    void releaseDone();

    HWAVEOUT device_ = nullptr;
    uint32_t rate_ = 22050;
    bool paused_ = false;
    uint64_t written_ = 0;
    uint64_t base_ = 0;    // frames counted before the device's position last went back to 0
    uint64_t played_ = 0;  // never goes back
    std::list<Block> blocks_;  // queued, in order
};

}  // namespace kesto::platform::win32
