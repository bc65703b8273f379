// Handlers of the sound output elements (play, stop, pause, position and
// the playing test), and the sound output's place in the timer tick and in
// the end of the run.
#include "audio/sound_handlers.h"
#include "audio/sound_output.h"
#include "compiler/catalogue.h"
#include "engine/items.h"
#include "engine/operands.h"
#include "graphics/redraw.h"
#include "host/exit.h"
#include "host/tick_work.h"

namespace kesto::audio {
namespace {

using compiler::Context;
using compiler::slot::kMain;
using compiler::slot::kWithoutOperand;

// The parameters in the order the catalogue gives them.
void play() {
    // Each parameter is read in a statement of its own because C++ leaves the evaluation order of
    // function arguments open; reading them inside the playSound call could swap them.
    Sound sound;
    engine::runInto(sound);
    const double volume = engine::runNumber();
    const double balance = engine::runNumber();
    const double speed = engine::runNumber();
    const int32_t repeats = engine::readInteger();
    const bool restart = engine::runLogic();
    soundOutput().playSound(sound, volume, balance, speed, repeats, restart);
}

void stopOne() {
    Sound sound;
    engine::runInto(sound);
    soundOutput().stopSound(sound);
}
void stopAll() { soundOutput().stopAllSounds(); }

void setPosition() { soundOutput().setPosition(engine::runNumber()); }
engine::Number position() { return soundOutput().position(); }

void setPause() { soundOutput().setPause(engine::runLogic()); }
// Without an open device setPause returns at once, so toggling then changes nothing and a later
// play is not paused.
void togglePause() { soundOutput().setPause(!soundOutput().paused()); }
bool paused() { return soundOutput().paused(); }

bool playingSound() {
    Sound sound;
    engine::runInto(sound);
    return soundOutput().playing(sound);
}
// Stays true for a while after the last mixed sound has ended, until refill finds all three
// buffers done and closes the device.
bool deviceOpen() { return soundOutput().deviceOpen(); }

void refillSoundOutput() { soundOutput().refill(); }
void stopAtEnd() { soundOutput().stopAllSounds(); }

}  // namespace

void registerSoundOutputHandlers() {
    compiler::attachHandler(299, Context::Command, kMain, &play);
    compiler::attachHandler(300, Context::Command, kMain, &stopOne);
    // The same element without its operand stops everything instead of one sound.
    compiler::attachHandler(300, Context::Command, kWithoutOperand, &stopAll);
    compiler::attachHandler(640, Context::Command, kMain, &setPosition);
    compiler::attachHandler(640, Context::Number, kMain, &position);
    compiler::attachHandler(641, Context::Command, kMain, &setPause);
    compiler::attachHandler(641, Context::Command, kWithoutOperand, &togglePause);
    compiler::attachHandler(641, Context::Logic, kMain, &paused);
    compiler::attachHandler(383, Context::Logic, kMain, &playingSound);
    compiler::attachHandler(383, Context::Logic, kWithoutOperand, &deviceOpen);
    gfx::tickHooks.sound = &refillSoundOutput;
    // Ties the hook to the sound work bit: refill clears the bit when it is idle, and a play,
    // stop, pause or seek sets it again.
    gfx::tickHooks.gated |= host::kSoundWork;
    // Attaching again just sets the same handlers, but an exit hook is added, so this flag keeps a
    // repeated registration from adding it twice.
    static bool hooked = false;
    if (!hooked) {
        host::addExitHook(host::ExitPhase::BeforeMemory, &stopAtEnd);
        hooked = true;
    }
}

}  // namespace kesto::audio
