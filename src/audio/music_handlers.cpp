// Handlers of the music and CD elements, and the players' hooks into the
// timer tick and the end of the run. The sequencer's end notification is
// taken in the music step of the tick (see Sequencer::service).
#include "audio/cd_player.h"
#include "audio/music_handlers.h"
#include "audio/music_player.h"
#include "compiler/catalogue.h"
#include "engine/operands.h"
#include "graphics/redraw.h"
#include "host/exit.h"
#include "host/tick_work.h"

namespace kesto::audio {

namespace {

using compiler::Context;
using compiler::slot::kMain;
using compiler::slot::kWithoutOperand;

// --- music ------------------------------------------------------------------

void musicLoadValue(Music& out) { out.setEmpty(); }
// The operand is loaded into a local that is dropped on return, so the player's state stays as it
// was.
void musicLoadCommand() {
    Music m;
    engine::runInto(m);
}

// The operand is evaluated before playMusic decides anything, so it runs even when the play is
// then ignored during a back-off. The local may go afterwards, since playMusic plays from a
// temporary file holding a copy of the bytes.
void playOperand(bool repeat) {
    Music m;
    engine::runInto(m);
    playMusic(m, repeat);
}
void musicPlay() { playOperand(false); }
void musicLoop() { playOperand(true); }

// closeMusic leaves the paused flag alone, and playMusic carries that flag over to the next song.
// Clearing it here lets a play after a stop start sounding at once.
void musicStop() {
    closeMusic();
    gMusic.paused = false;
}

void musicPauseSet() {
    const bool p = engine::runLogic();
    // An explicit choice cancels a pending restart. After a failed start the player is already
    // paused with retry counting, so asking for a pause toggles nothing, and pollMusic would still
    // start the song when the count reached 0. With nothing open the count is kept, because it is
    // then playMusic's back-off.
    if (gMusic.open) gMusic.retry = -1;
    if (p != gMusic.paused) toggleMusicPause();
}
bool musicPausedTest() { return gMusic.paused; }
bool musicPlaying() { return gMusic.open; }
void musicSeek() { seekMusic(engine::readMilliseconds()); }
engine::Number musicPosition() { return engine::Number(gMusic.positionMs) / 1000; }
// Closing a device puts the length back to kMusicLengthClosed, so a large value here does not mean
// that a song is open.
engine::Number musicLength() { return engine::Number(gMusic.lengthMs) / 1000; }

// --- CD -----------------------------------------------------------------------

void cdPlay() { cdPlayTrack(engine::readInteger()); }
void cdPauseWith() { cdPauseSet(engine::runLogic()); }
void cdPosition() { cdSetPosition(engine::readMilliseconds()); }
void cdTrack() { cdSetTrack(engine::readInteger()); }
void cdTrackPositionSet() { cdSetTrackPosition(engine::readMilliseconds()); }
void cdEjectWith() { cdDoor(engine::runLogic()); }

// The field is a template argument, so each instantiation is a plain function without parameters
// that attachHandler can take. The result of refreshCd is not looked at: the field is returned as
// it then stands, for example 3600 seconds from the initial discLength of 3600000.
template <auto Field>
engine::Number cdSeconds() {
    refreshCd();
    return engine::Number(gCd.*Field) / 1000;
}
engine::Number cdTracks() {
    refreshCd();
    return gCd.trackCount;
}
engine::Number cdCurrentTrack() {
    refreshCd();
    return gCd.currentTrack;
}
bool cdPausedTest() {
    refreshCd();
    return gCd.paused;
}
bool cdPlayingTest() {
    refreshCd();
    return gCd.playing;
}
// This tells whether valid disc information is held, not where the door is; the initial state,
// with discInfoValid false, also reads as ejected.
bool cdEjectedTest() {
    refreshCd();
    return !gCd.discInfoValid;
}

void attachMusic() {
    using compiler::attachHandler;
    constexpr Context C = Context::Command, N = Context::Number, L = Context::Logic, M = Context::Music;
    attachHandler(480, M, kMain, &musicLoadValue);
    attachHandler(480, C, kMain, &musicLoadCommand);
    attachHandler(410, C, kMain, &musicPlay);
    attachHandler(411, C, kMain, &musicLoop);
    attachHandler(412, C, kMain, &musicStop);
    attachHandler(413, C, kMain, &musicPauseSet);
    // Element 413 has three forms: with an operand it sets the pause, without one it toggles, and
    // in a logic context it reads the flag.
    attachHandler(413, C, kWithoutOperand, &toggleMusicPause);
    attachHandler(413, L, kMain, &musicPausedTest);
    attachHandler(414, L, kMain, &musicPlaying);
    attachHandler(415, C, kMain, &musicSeek);
    attachHandler(415, N, kMain, &musicPosition);
    attachHandler(416, N, kMain, &musicLength);
}

void attachCd() {
    using compiler::attachHandler;
    constexpr Context C = Context::Command, N = Context::Number, L = Context::Logic;
    attachHandler(427, C, kMain, &cdPlay);
    attachHandler(428, C, kMain, &cdStop);
    attachHandler(429, C, kMain, &cdPauseWith);
    attachHandler(429, C, kWithoutOperand, &cdPauseToggle);
    attachHandler(429, L, kMain, &cdPausedTest);
    attachHandler(430, L, kMain, &cdPlayingTest);
    attachHandler(431, N, kMain, &cdSeconds<&CdPlayer::discLength>);
    attachHandler(432, N, kMain, &cdTracks);
    attachHandler(433, C, kMain, &cdPosition);
    attachHandler(433, N, kMain, &cdSeconds<&CdPlayer::cdPosition>);
    attachHandler(434, C, kMain, &cdTrack);
    attachHandler(434, N, kMain, &cdCurrentTrack);
    attachHandler(435, N, kMain, &cdSeconds<&CdPlayer::currentTrackLength>);
    attachHandler(436, C, kMain, &cdTrackPositionSet);
    attachHandler(436, N, kMain, &cdSeconds<&CdPlayer::trackPosition>);
    attachHandler(529, C, kMain, &cdEjectWith);
    attachHandler(529, C, kWithoutOperand, &cdDoorToggle);
    attachHandler(529, L, kMain, &cdEjectedTest);
}

}  // namespace

void registerMusicPlayerHandlers() {
    attachMusic();
    attachCd();
    gfx::tickHooks.music = &musicTick;
    gfx::tickHooks.cdAudio = &cdTick;
    // The bits are added to those already gated. musicTick signs off when idle, so code that gives
    // the player work must call tickWorkComing, as playMusic and toggleMusicPause do.
    gfx::tickHooks.gated |= host::kMusicWork | host::kCdWork;
    host::addExitHook(host::ExitPhase::BeforeMemory, &closeMusic);
}

}  // namespace kesto::audio
