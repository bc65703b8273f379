// Registration of the media value types (icons, maps, pictures, sprites,
// sounds, music): their variable handlers, the element handlers of icons,
// maps and colours, and the loader's media steps.
#pragma once

namespace kesto::gfx {

// Idempotent.
void registerMediaHandlers();

// The identity comparisons of icons, maps, sounds and music.
void registerMediaComparisons();

}  // namespace kesto::gfx
