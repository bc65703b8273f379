// The sequencer device of the web run-time (web_synth.cpp).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/sequencer.h"
#include "platform/wave_output.h"

namespace kesto::platform::web {

// A small synthesizer in place of FluidSynth, which is not built for the
// browser: the songs are sequenced as on the desktop, the notes sound as
// simple waveforms.
std::unique_ptr<Sequencer> makeWebSynthSequencer(std::function<PcmStream*()> stream, int32_t leadMs);

}  // namespace kesto::platform::web
