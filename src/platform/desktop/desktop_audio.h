// The desktop sound device: an SDL2 audio device (the audio subsystem
// alone) fed with SDL_QueueAudio; how much has played is what the device
// has taken from its queue less what its own buffer still holds (once the
// queue is empty, after the time that buffer takes to play), so closing
// after the last buffer does not cut its end. No callback of ours runs on
// SDL's thread. When no device opens (no sound hardware, a refused open)
// open() fails and the sound output backs off, silent.
#pragma once
#include <functional>
#include <memory>

#include "platform/headless/headless_audio.h"
#include <cstdint>

#include "platform/wave_output.h"

namespace kesto::platform::desktop {

class SdlPcmStream final : public PcmStream {
public:
    ~SdlPcmStream() override { close(); }

    bool open(uint32_t rate) override;
    void close() override;
    bool isOpen() const override { return device_ != 0; }
    uint32_t rate() const override { return rate_; }
    void write(const int16_t* frames, uint32_t n) override;
    uint64_t writtenFrames() const override { return written_; }
    uint64_t playedFrames() override;
    void setPaused(bool on) override;
    bool paused() const override { return paused_; }
    void clear() override;

    // On the paced clock of a recording or replay the position is counted
    // on that clock (microseconds), as the headless device counts it, so that
    // buffers are done at the same ticks; SDL still plays the sound.
    void setPacedClock(std::function<int64_t()> clock);

private:
    std::unique_ptr<headless::HeadlessPcmStream> paced_;
    uint32_t device_ = 0;
    uint32_t rate_ = 22050;
    bool paused_ = false;
    uint64_t written_ = 0;
    uint64_t played_ = 0;         // never goes back
    uint32_t deviceFrames_ = 0;   // the device buffer behind SDL's queue
    uint64_t drainedSince_ = 0;   // SDL ticks (ms) when the queue was seen empty; 0: not empty
};

}  // namespace kesto::platform::desktop
