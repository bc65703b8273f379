// Attaching the handlers of the sound and sound output elements.
#pragma once

namespace kesto::audio {

void registerSoundElementHandlers();
// Also wires the sound output into the timer tick and the end of the run.
void registerSoundOutputHandlers();

}  // namespace kesto::audio
