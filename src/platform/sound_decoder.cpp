// The decoder of compressed sound as the backends hold it: it loads the
// libsndfile decoder (sndfile_decoder.cpp, linked in or the module
// kesto-sound.so) the first time a format is asked about. Without it no
// compressed format decodes, as with a missing codec.
#include "platform/audio_decoder.h"
#include "platform/modules.h"

namespace kesto::platform {

namespace {

AudioDecoder& (*decoderFactory)() = nullptr;

class LoadingDecoder final : public AudioDecoder {
public:
    bool canDecode(const WaveFormat& format) override {
        AudioDecoder* d = decoder();
        return d && d->canDecode(format);
    }
    bool decode(const WaveFormat& format, const uint8_t* data, uint32_t length, PcmSound& out) override {
        AudioDecoder* d = decoder();
        return d && d->decode(format, data, length, out);
    }
    std::unique_ptr<StreamDecoder> openStream(const WaveFormat& format) override {
        AudioDecoder* d = decoder();
        return d ? d->openStream(format) : nullptr;
    }

private:
    AudioDecoder* decoder() {
        if (!tried_) {
            tried_ = true;
            if (!decoderFactory) loadModule("kesto-sound.so");
            if (decoderFactory) decoder_ = &decoderFactory();
        }
        return decoder_;
    }
    bool tried_ = false;
    AudioDecoder* decoder_ = nullptr;
};

}  // namespace

void setSndfileDecoderFactory(AudioDecoder& (*factory)()) { decoderFactory = factory; }

AudioDecoder& sndfileDecoder() {
    static LoadingDecoder decoder;
    return decoder;
}

}  // namespace kesto::platform
