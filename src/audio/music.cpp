// Music records: the empty music, copies of MIDI bytes, records over
// container bytes; the music table and the music type's variable handlers.
#include "audio/music.h"

#include <cstring>
#include <new>

#include "engine/type_handlers.h"
#include "host/memory.h"

namespace kesto::values {
ValueStore<audio::Music> musicStore;
namespace {
struct Registration {
    Registration() { musicStore.registerAs(8); }
} registration;
}  // namespace
}  // namespace kesto::values

namespace kesto::audio {

namespace {
void emptyMusic(Music& out) { out.setEmpty(); }
}  // namespace

MusicData* MusicData::emptyRecord() {
    static const uint8_t none[1] = {};
    static MusicData empty = [] {
        MusicData d;
        d.data = none;
        return d;
    }();
    return &empty;
}

void MusicData::destroy(MusicData* d) {
    mem::release(d->owned);
    d->~MusicData();
    mem::release(d);
}

Music Music::fromBytes(const uint8_t* bytes, int32_t n) {
    if (n < 0) n = 0;
    MusicData* d = new (mem::allocate(sizeof(MusicData))) MusicData();
    d->size = n;
    d->owned = static_cast<uint8_t*>(mem::allocate(n));
    if (n > 0) std::memcpy(d->owned, bytes, size_t(n));
    d->data = d->owned;
    Music m;
    m.drop();
    m.rec_ = d;
    return m;
}

Music Music::fromContainer(const uint8_t* data, int32_t size) {
    MusicData* d = new (mem::allocate(sizeof(MusicData))) MusicData();
    d->refs = values::packedBias + 1;  // this handle's reference
    d->size = size;
    d->data = data;
    Music m;
    m.drop();
    m.rec_ = d;
    return m;
}

void registerMusicHandlers() {
    engine::typeHandlers[8] = engine::makeTypeHandlers<Music>(engine::Handler(&emptyMusic));
}

}  // namespace kesto::audio
