// Sound records: the empty sound, new sounds, records over container bytes,
// copy on write; the sound table and the sound type's variable handlers.
#include "audio/sounds.h"

#include <cstring>
#include <new>

#include "engine/type_handlers.h"
#include "host/memory.h"

namespace kesto::values {
ValueStore<audio::Sound> soundStore;
namespace {
struct Registration {
    Registration() { soundStore.registerAs(7); }
} registration;
}  // namespace
}  // namespace kesto::values

namespace kesto::audio {

namespace {

SoundData* newRecord(int32_t n) {
    if (n < 0) n = 0;
    SoundData* d = new (mem::allocate(sizeof(SoundData))) SoundData();
    d->size = n;
    d->owned = static_cast<uint8_t*>(mem::allocate(n));
    d->data = d->owned;
    return d;
}

void emptySound(Sound& out) { out.setEmpty(); }

}  // namespace

SoundData* SoundData::emptyRecord() {
    static const uint8_t none[1] = {};
    static SoundData empty = [] {
        SoundData d;
        d.data = none;
        return d;
    }();
    return &empty;
}

void SoundData::destroy(SoundData* d) {
    mem::release(d->owned);
    d->~SoundData();
    mem::release(d);
}

Sound Sound::create(int32_t n) {
    Sound s;
    s.drop();
    s.rec_ = newRecord(n);
    return s;
}

Sound Sound::fromContainer(const SoundFormat& format, const uint8_t* data, int32_t size) {
    SoundData* d = new (mem::allocate(sizeof(SoundData))) SoundData();
    d->refs = values::packedBias + 1;  // this handle's reference
    d->size = size;
    d->rate = format.rate;
    d->formatTag = format.formatTag;
    d->channels = format.channels;
    d->bits = format.bits;
    d->headerSize = format.headerSize;
    d->data = data;
    Sound s;
    s.drop();
    s.rec_ = d;
    return s;
}

void Sound::makeUnique() {
    if (rec_->refs < 2) return;
    const SoundData& old = *rec_;
    SoundData* copy = newRecord(old.size);
    copy->rate = old.rate;
    copy->formatTag = old.formatTag;
    copy->channels = old.channels;
    copy->bits = old.bits;
    copy->headerSize = old.headerSize;
    if (old.size > 0) std::memcpy(copy->owned, old.data, size_t(old.size));
    drop();
    rec_ = copy;
}

uint8_t* Sound::writableData() {
    makeUnique();
    return rec_->owned;
}

void registerSoundHandlers() {
    engine::typeHandlers[7] = engine::makeTypeHandlers<Sound>(engine::Handler(&emptySound));
}

}  // namespace kesto::audio
