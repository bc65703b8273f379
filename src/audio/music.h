// Music values as records: a shared, reference-counted MusicData holding the
// bytes of a standard MIDI file. Music is only copied, assigned and played;
// its bytes never change. Records made by the loader point into the
// container (count biased by packedBias) and are never freed.
#pragma once
#include <cstdint>

#include "values/shared.h"
#include "values/stores.h"

namespace kesto::audio {

struct MusicData : values::SharedRecord {
    int32_t size = 0;
    const uint8_t* data = nullptr;
    uint8_t* owned = nullptr;  // data when this record allocated it, else null

    // The empty music: no bytes.
    static MusicData* emptyRecord();
    static void destroy(MusicData* d);
};

class Music : public values::SharedHandle<MusicData> {
public:
    Music() = default;

    // A copy of the n bytes (negative gives none).
    static Music fromBytes(const uint8_t* bytes, int32_t n);
    // Loader: a record over bytes in the container, valid for the whole run.
    static Music fromContainer(const uint8_t* data, int32_t size);

    int32_t size() const { return rec_->size; }
    const uint8_t* data() const { return rec_->data; }
};

// The music type's variable handlers.
void registerMusicHandlers();

}  // namespace kesto::audio

namespace kesto::values {
extern ValueStore<audio::Music> musicStore;
template <>
inline ValueStore<audio::Music>& storeOf<audio::Music>() { return musicStore; }
}  // namespace kesto::values
