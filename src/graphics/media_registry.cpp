// One entry point for everything the media types attach to the engine, the
// compiler and the loader.
#include "graphics/media_registry.h"

#include "audio/music.h"
#include "audio/sounds.h"
#include "container/loader_media.h"
#include "graphics/colour_handlers.h"
#include "graphics/maps.h"
#include "graphics/sprites.h"

namespace kesto::gfx {

void registerMediaHandlers() {
    registerIconHandlers();
    registerMapHandlers();
    registerPictureHandlers();
    registerSpriteHandlers();
    audio::registerSoundHandlers();
    audio::registerMusicHandlers();
    registerColourHandlers();
    registerMediaComparisons();
    loader::installMediaLoader();
}

}  // namespace kesto::gfx
