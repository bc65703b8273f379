// Sound records: the empty sound, new sounds, records over container bytes,
// copy on write; the sound table and the sound type's variable handlers.
#include "audio/sounds.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/sound_handlers.h"
#include "engine/type_handlers.h"
#include "host/memory.h"

namespace kesto::values {
// Defined before the registration object below: objects in one file are constructed in order, so
// the store exists when it is registered.
ValueStore<audio::Sound> soundStore;
namespace {
struct Registration {
    // The same type number indexes engine::typeHandlers in registerSoundHandlers.
    Registration() { soundStore.registerAs(7); }
} registration;
}  // namespace
}  // namespace kesto::values

namespace kesto::audio {

namespace {

SoundData* newRecord(int32_t n) {
    if (n < 0) n = 0;
    // Placement new into memory from mem::allocate, matched by the explicit destructor call and
    // mem::release in destroy.
    SoundData* d = new (mem::allocate(sizeof(SoundData))) SoundData();
    d->size = n;
    d->owned = static_cast<uint8_t*>(mem::allocate(n));
    d->data = d->owned;
    return d;
}

void emptySound(Sound& out) { out.setEmpty(); }

}  // namespace

SoundData* SoundData::emptyRecord() {
    // Gives the empty sound a data pointer that is not null although its size is 0.
    static const uint8_t none[1] = {};
    static SoundData empty = [] {
        SoundData d;
        d.data = none;
        return d;
    }();
    return &empty;
}

void SoundData::destroy(SoundData* d) {
    // The bytes go first, because the pointer to them is lost with the record.
    mem::release(d->owned);
    d->~SoundData();
    mem::release(d);
}

Sound Sound::create(int32_t n) {
    Sound s;
    // A new handle already refers to a record, so that reference is given up before rec_ is
    // replaced.
    s.drop();
    s.rec_ = newRecord(n);
    return s;
}

Sound Sound::create(const SoundFormat& format, int32_t n) {
    Sound s = create(n);
    SoundData& d = *s.rec_;
    d.rate = format.rate;
    d.formatTag = format.formatTag;
    d.channels = format.channels;
    d.bits = format.bits;
    d.headerSize = format.headerSize;
    return s;
}

SoundFormat Sound::format() const {
    return {rec_->rate, rec_->formatTag, rec_->channels, rec_->bits, rec_->headerSize};
}

Sound Sound::fromContainer(const SoundFormat& format, const uint8_t* data, int32_t size) {
    SoundData* d = new (mem::allocate(sizeof(SoundData))) SoundData();
    // The bias keeps the count from falling to zero, so neither the record nor the container bytes
    // it points to are freed. owned stays null.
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
    // A sole holder keeps its record. The biased count of a container record fails this test, so
    // its bytes are copied before anything writes to them.
    if (rec_->refs < 2) return;
    const SoundData& old = *rec_;
    SoundData* copy = newRecord(old.size);
    copy->rate = old.rate;
    copy->formatTag = old.formatTag;
    copy->channels = old.channels;
    copy->bits = old.bits;
    copy->headerSize = old.headerSize;
    if (old.size > 0) std::memcpy(copy->owned, old.data, size_t(old.size));
    // Only after the copying, since dropping the handle may free the record that old refers to.
    drop();
    rec_ = copy;
}

void Sound::resize(int32_t n) {
    if (n < 0) n = 0;
    makeUnique();
    // The empty record is one static object behind many handles and must not be changed, so the
    // handle gets a record of its own.
    if (rec_ == SoundData::emptyRecord()) *this = create(format(), 0);
    SoundData& d = *rec_;
    uint8_t* mine = static_cast<uint8_t*>(mem::allocate(n));
    // Cutting 100 bytes to 40 keeps the first 40; growing copies all 100. The old bytes are
    // released only after this.
    if (n > 0 && d.size > 0) std::memcpy(mine, d.data, size_t(std::min(n, d.size)));
    mem::release(d.owned);
    d.owned = mine;
    d.data = mine;
    d.size = n;
}

void Sound::copySound() {
    // The margin below the bias lets a loader record still be recognised after its count has
    // dropped somewhat.
    constexpr int32_t kLoaderRecord = values::packedBias - 999;
    if (rec_->refs < kLoaderRecord) {
        makeUnique();
        return;
    }
    const SoundData& old = *rec_;
    SoundData* d = new (mem::allocate(sizeof(SoundData))) SoundData();
    d->refs = values::packedBias + 1;  // never freed, like the record it copies
    d->size = old.size;
    d->rate = old.rate;
    d->formatTag = old.formatTag;
    d->channels = old.channels;
    d->bits = old.bits;
    d->headerSize = old.headerSize;
    // Only the record is new; both point to the same container bytes until a write makes one
    // unique.
    d->data = old.data;
    drop();
    rec_ = d;
}

// A pointer taken here must be fetched again after resize, which replaces the bytes.
uint8_t* Sound::writableData() {
    makeUnique();
    return rec_->owned;
}

void registerSoundHandlers() {
    engine::typeHandlers[7] = engine::makeTypeHandlers<Sound>(engine::Handler(&emptySound));
    registerSoundElementHandlers();
    registerSoundOutputHandlers();
}

}  // namespace kesto::audio
