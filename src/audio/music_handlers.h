// The music and CD elements' handlers and the players' hooks.
#pragma once

namespace kesto::audio {

// Attaches the handlers; the players join the timer tick and the end of
// the run.
void registerMusicPlayerHandlers();

}  // namespace kesto::audio
