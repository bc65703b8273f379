// Sound values as records: a shared, reference-counted SoundData holding the
// sample bytes and their format. Records made by the loader point into the
// container (count biased by packedBias) and are never freed. The sound
// operations and the mixer build on these records.
#pragma once
#include <cstdint>

#include "values/shared.h"
#include "values/stores.h"

namespace kesto::audio {

inline constexpr int32_t kFormatPcm = 1;

struct SoundData : values::SharedRecord {
    int32_t size = 0;        // bytes in data, a compressed format's header included
    int32_t rate = 22050;    // samples per second per channel
    int32_t formatTag = kFormatPcm;
    int32_t channels = 1;
    int32_t bits = 16;
    int32_t headerSize = 0;  // 0 for PCM; else 18 + the header's extra-size field
    const uint8_t* data = nullptr;
    uint8_t* owned = nullptr;  // data when this record allocated it, else null

    // The empty sound: no bytes, 16-bit mono PCM at 22050 Hz.
    static SoundData* emptyRecord();
    static void destroy(SoundData* d);
};

struct SoundFormat {
    int32_t rate = 22050;
    int32_t formatTag = kFormatPcm;
    int32_t channels = 1;
    int32_t bits = 16;
    int32_t headerSize = 0;
};

class Sound : public values::SharedHandle<SoundData> {
public:
    Sound() = default;

    // n bytes (negative gives 0) of uninitialised 16-bit mono PCM at 22050 Hz.
    static Sound create(int32_t n);
    // n bytes (negative gives 0), uninitialised, in this format.
    static Sound create(const SoundFormat& format, int32_t n);
    // Loader: a record over bytes in the container, which stay valid for
    // the whole run.
    static Sound fromContainer(const SoundFormat& format, const uint8_t* data, int32_t size);

    int32_t size() const { return rec_->size; }
    SoundFormat format() const;
    bool isPcm() const { return rec_->formatTag == kFormatPcm; }
    const uint8_t* data() const { return rec_->data; }
    // Bytes for writing: the record is made unique first.
    uint8_t* writableData();

    // Gives this handle a copy of the record and its bytes when another
    // handle shares it.
    void makeUnique();
    // makeUnique, then n bytes (negative gives 0); the bytes kept are the
    // first ones, new bytes are undefined.
    void resize(int32_t n);
    // The loader's records share their container bytes with a new record
    // that is never freed either; other records: makeUnique.
    void copySound();
};

// The sound type's variable handlers.
void registerSoundHandlers();

}  // namespace kesto::audio

namespace kesto::values {
extern ValueStore<audio::Sound> soundStore;
template <>
inline ValueStore<audio::Sound>& storeOf<audio::Sound>() { return soundStore; }
}  // namespace kesto::values
