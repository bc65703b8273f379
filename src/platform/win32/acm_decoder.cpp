// Conversion of compressed sound by the audio compression manager.
#include "platform/win32/acm_decoder.h"

#include <windows.h>

#include <mmsystem.h>  // before the codec headers: they use its types
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cstring>

#include "platform/wave_output.h"

namespace kesto::platform::win32 {
namespace {

// Turns compressed sound into 16-bit PCM, either a whole sound at once or as a run of buffers.
// Both ways build a wave format header from the source format, let the codec suggest the PCM
// format, open a conversion between the two and hand the converted bytes on as samples. The
// whole-sound path opens a conversion for that one call, while a stream keeps its conversion open
// and holds source bytes that have not been taken yet. A failure at any step comes back as false
// or a null stream.
constexpr uint32_t kMostBytes = 1u << 30;  // a larger conversion is refused, not tried

// The standard 18-byte header followed by the format's extra bytes.
std::vector<uint8_t> headerOf(const WaveFormat& f) {
    // The codec's extra bytes must directly follow the fixed header in one block of memory, so the
    // header is built in a byte vector. With 32 extra bytes the vector holds 18 + 32 = 50 bytes
    // and cbSize is 32.
    std::vector<uint8_t> h(sizeof(WAVEFORMATEX) + f.extra.size(), 0);
    auto* w = reinterpret_cast<WAVEFORMATEX*>(h.data());
    w->wFormatTag = f.formatTag;
    w->nChannels = f.channels;
    w->nSamplesPerSec = f.samplesPerSecond;
    w->nAvgBytesPerSec = f.averageBytesPerSecond;
    w->nBlockAlign = f.blockAlign;
    w->wBitsPerSample = f.bitsPerSample;
    w->cbSize = WORD(f.extra.size());
    std::copy(f.extra.begin(), f.extra.end(), h.begin() + sizeof(WAVEFORMATEX));
    return h;
}

// The PCM the codec suggests (16 bits), else 16 bits of the source's shape.
WAVEFORMATEX pcmFor(WAVEFORMATEX* source) {
    // Only the tag and the sample size are fixed here, and the two flags tell the manager to keep
    // them. Channels and rate are the codec's choice, so they can differ from the source's.
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.wBitsPerSample = 16;
    if (acmFormatSuggest(nullptr, source, &pcm, sizeof pcm, ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_WBITSPERSAMPLE) != 0) {
        pcm.nChannels = source->nChannels;
        pcm.nSamplesPerSec = source->nSamplesPerSec;
    }
    // These fields follow from the channels and rate settled above, whichever branch set them.
    // Stereo at 44100 gives blocks of 4 bytes and 176400 bytes a second.
    pcm.nBlockAlign = WORD(pcm.nChannels * 2);
    pcm.nAvgBytesPerSec = pcm.nSamplesPerSec * pcm.nBlockAlign;
    pcm.cbSize = 0;
    return pcm;
}

// PCM bytes into the sound; more than two channels are mixed to one.
void takePcm(const WAVEFORMATEX& pcm, const uint8_t* bytes, uint32_t n, PcmSound& out) {
    const uint32_t channels = std::max<uint32_t>(pcm.nChannels, 1);
    // A trailing part of a frame is dropped: 10 bytes of stereo give 10 / 4 = 2 frames, and the
    // last 2 bytes are ignored.
    const size_t frames = n / (2 * channels);
    out.rate = pcm.nSamplesPerSec;
    out.channels = uint16_t(channels <= 2 ? channels : 1);
    out.samples.resize(frames * out.channels);
    for (size_t i = 0; i < frames; ++i) {
        if (channels <= 2) {
            std::memcpy(&out.samples[i * channels], bytes + i * 2 * channels, 2 * channels);
            continue;
        }
        // The sum is 32 bits wide because several 16-bit samples can exceed the 16-bit range.
        // Their average fits again, so four channels of 30000 sum to 120000 and give 30000.
        int32_t sum = 0;
        for (uint32_t c = 0; c < channels; ++c) {
            int16_t v;
            std::memcpy(&v, bytes + (i * channels + c) * 2, 2);
            sum += v;
        }
        out.samples[i] = int16_t(sum / int32_t(channels));
    }
}

// One open conversion; each call converts what it is given.
class Conversion {
public:
    explicit Conversion(const WaveFormat& format) : header_(headerOf(format)) {
        auto* source = reinterpret_cast<WAVEFORMATEX*>(header_.data());
        pcm_ = pcmFor(source);
        // The non-real-time flag lets the manager use a codec that could not keep up with
        // playback. A failed open leaves the handle null, which is what ok(), convert() and the
        // destructor test.
        if (acmStreamOpen(&stream_, nullptr, source, &pcm_, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != 0)
            stream_ = nullptr;
    }
    ~Conversion() {
        if (stream_) acmStreamClose(stream_, 0);
    }
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;
    bool ok() const { return stream_ != nullptr; }
    const WAVEFORMATEX& pcm() const { return pcm_; }

    // Converts bytes (whole blocks when `more` follows); false when the codec
    // refused them. `used` tells how many source bytes it took.
    bool convert(const uint8_t* bytes, uint32_t n, DWORD flags, std::vector<uint8_t>& out, uint32_t& used) {
        // Both results are reset before the checks, so a refusal at one of them leaves no output
        // or count from an earlier call.
        out.clear();
        used = 0;
        if (!stream_ || n == 0 || n > kMostBytes) return false;
        DWORD size = 0;
        // The codec estimates the output size for n source bytes. That is an upper estimate to
        // allocate by, and the real length is known only after the conversion.
        if (acmStreamSize(stream_, n, &size, ACM_STREAMSIZEF_SOURCE) != 0 || size == 0 || size > kMostBytes) return false;
        std::vector<uint8_t> source(bytes, bytes + n);  // the header's source is not const
        out.resize(size);
        ACMSTREAMHEADER h{};
        h.cbStruct = sizeof h;
        h.pbSrc = source.data();
        h.cbSrcLength = n;
        h.pbDst = out.data();
        h.cbDstLength = size;
        // The header must be prepared before the conversion and unprepared after it, with the same
        // buffers. For that reason `out` is not resized until the header is unprepared, and
        // unpreparing comes before the result is tested so that a failed conversion releases it
        // too.
        if (acmStreamPrepareHeader(stream_, &h, 0) != 0) return false;
        const bool converted = acmStreamConvert(stream_, &h, flags) == 0;
        acmStreamUnprepareHeader(stream_, &h, 0);
        if (!converted) return false;
        out.resize(std::min<DWORD>(h.cbDstLengthUsed, size));
        used = h.cbSrcLengthUsed;
        return true;
    }

private:
    std::vector<uint8_t> header_;
    WAVEFORMATEX pcm_{};
    // Owned by this object and closed in the destructor, which is why copying is deleted: two
    // copies would close the same handle.
    HACMSTREAM stream_ = nullptr;
};

// Buffer after buffer, keeping what a buffer's end cut from a block.
class AcmStream final : public StreamDecoder {
public:
    explicit AcmStream(const WaveFormat& format) : conversion_(format) {}
    bool ok() const { return conversion_.ok(); }

    bool decode(const uint8_t* data, uint32_t length, PcmSound& out) override {
        // New bytes go behind those left over from earlier calls, so the codec sees one unbroken
        // run. If the conversion then fails, they stay queued for the next call.
        pending_.insert(pending_.end(), data, data + length);
        std::vector<uint8_t> pcm;
        uint32_t used = 0;
        // Block alignment makes the codec take whole blocks only. The start flag goes with each
        // attempt until one succeeds, as the codec has to set up its state at the beginning of the
        // stream.
        const DWORD flags = ACM_STREAMCONVERTF_BLOCKALIGN | (started_ ? 0 : ACM_STREAMCONVERTF_START);
        if (!conversion_.convert(pending_.data(), uint32_t(pending_.size()), flags, pcm, used)) return false;
        started_ = true;
        // Only what the codec took is removed. With blocks of 1024 bytes and 1500 pending, 1024
        // are used and 476 wait for the next buffer.
        pending_.erase(pending_.begin(), pending_.begin() + std::min<size_t>(used, pending_.size()));
        takePcm(conversion_.pcm(), pcm.data(), uint32_t(pcm.size()), out);
        return !out.samples.empty();
    }

private:
    Conversion conversion_;
    std::vector<uint8_t> pending_;
    bool started_ = false;
};

class AcmDecoder final : public AudioDecoder {
public:
    bool canDecode(const WaveFormat& format) override {
        if (format.formatTag == WAVE_FORMAT_PCM) return false;
        std::vector<uint8_t> header = headerOf(format);
        auto* source = reinterpret_cast<WAVEFORMATEX*>(header.data());
        WAVEFORMATEX pcm = pcmFor(source);
        // With the query flag the manager only answers whether the conversion is possible; no
        // stream is opened, so there is nothing to close.
        return acmStreamOpen(nullptr, nullptr, source, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_QUERY) == 0;
    }

    bool decode(const WaveFormat& format, const uint8_t* data, uint32_t length, PcmSound& out) override {
        if (format.formatTag == WAVE_FORMAT_PCM || !data || length == 0) return false;
        Conversion conversion(format);
        std::vector<uint8_t> pcm;
        uint32_t used = 0;
        // Start and end are given together because the whole sound passes in this single call, and
        // the codec may flush what it still holds.
        if (!conversion.convert(data, length, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END, pcm, used)) return false;
        takePcm(conversion.pcm(), pcm.data(), uint32_t(pcm.size()), out);
        return !out.samples.empty();
    }

    std::unique_ptr<StreamDecoder> openStream(const WaveFormat& format) override {
        auto stream = std::make_unique<AcmStream>(format);
        return stream->ok() ? std::move(stream) : nullptr;
    }
};

}  // namespace

AudioDecoder& acmDecoder() {
    static AcmDecoder decoder;
    return decoder;
}

}  // namespace kesto::platform::win32
