/*
 * Passes sequencer calls on to a real sequencer made at the first open(), through a factory that
 * is either registered already or registers itself while the module loads.
 */
#include "platform/loading_sequencer.h"

#include "platform/modules.h"

namespace kesto::platform {

namespace {
SequencerFactory sequencerFactory = nullptr;
}  // namespace

void setFluidSequencerFactory(SequencerFactory factory) { sequencerFactory = factory; }

LoadingSequencer::LoadingSequencer(std::function<PcmStream*()> stream, int32_t leadMs)
    : stream_(std::move(stream)), leadMs_(leadMs) {}

LoadingSequencer::~LoadingSequencer() = default;

bool LoadingSequencer::open(const std::string& midiFile) {
    if (!real_) {
        if (!sequencerFactory) loadModule("kesto-music.so");
        if (!sequencerFactory) return false;  // no synthesizer
        // The stream function is copied, not moved, so a later open() can call the factory again
        // if it returned null.
        real_ = sequencerFactory(stream_, leadMs_);
    }
    return real_ && real_->open(midiFile);
}

void LoadingSequencer::close() {
    if (real_) real_->close();
}

}  // namespace kesto::platform
