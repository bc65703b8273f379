// The MIDI sequencer as the backends hold it: the FluidSynth one
// (fluid_sequencer.cpp, linked in or the module kesto-music.so), made the
// first time a file is opened. Until then, and without it, every query
// answers as a closed sequencer does.
#pragma once
#include <functional>
#include <memory>

#include "platform/sequencer.h"
#include "platform/wave_output.h"

namespace kesto::platform {

using SequencerFactory = std::unique_ptr<Sequencer> (*)(std::function<PcmStream*()> stream, int32_t leadMs);
// Called by the FluidSynth sequencer's implementation as it is linked in or
// loaded.
void setFluidSequencerFactory(SequencerFactory factory);

class LoadingSequencer final : public Sequencer {
public:
    // The arguments of the FluidSynth sequencer (see fluid_sequencer.h).
    LoadingSequencer(std::function<PcmStream*()> stream, int32_t leadMs);
    ~LoadingSequencer() override;

    bool open(const std::string& midiFile) override;
    void close() override;
    bool isOpen() const override { return real_ && real_->isOpen(); }
    bool play() override { return real_ && real_->play(); }
    bool pause() override { return real_ && real_->pause(); }
    bool stop() override { return real_ && real_->stop(); }
    bool seek(int32_t ms) override { return real_ && real_->seek(ms); }
    bool length(int32_t& outMs) override { return real_ && real_->length(outMs); }
    bool position(int32_t& outMs) override { return real_ && real_->position(outMs); }
    bool service(int32_t& notifyCode) override { return real_ && real_->service(notifyCode); }

private:
    std::function<PcmStream*()> stream_;
    int32_t leadMs_;
    std::unique_ptr<Sequencer> real_;
};

}  // namespace kesto::platform
