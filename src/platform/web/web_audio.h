// The wave output on Web Audio. The headless sound device keeps the pace on
// the real clock, so what the program sees of its buffers (done, position)
// is what a headless run on the real clock sees; every frame written to it
// also goes to the page, which schedules it on an AudioContext right after
// what it scheduled before (time in which nothing was written is lost, as on
// a real device).
#pragma once
#include <cstdint>

#include "platform/wave_output.h"

namespace kesto::platform::web {

class WebPcmStream final : public PcmStream {
public:
    WebPcmStream(PcmStream& pace, int32_t id) : pace_(pace), id_(id) {}
    bool open(uint32_t rate) override;
    void close() override;
    bool isOpen() const override { return pace_.isOpen(); }
    uint32_t rate() const override { return pace_.rate(); }
    void write(const int16_t* frames, uint32_t frameCount) override;
    uint64_t writtenFrames() const override { return pace_.writtenFrames(); }
    uint64_t playedFrames() override { return pace_.playedFrames(); }
    void setPaused(bool on) override;
    bool paused() const override { return pace_.paused(); }
    void clear() override;

private:
    PcmStream& pace_;
    int32_t id_;  // the page's stream
};

}  // namespace kesto::platform::web
