// MPEG audio streams decoded with mpg123's feed reader: buffers are fed as
// the device takes them, and a frame that one buffer cuts off is finished
// with the next, as the system's wave mapper streams such a sound.
#include "platform/mpeg_stream.h"

#include <mpg123.h>

#include <cstring>

namespace kesto::platform {
namespace {

constexpr size_t kOutputChunk = 16384;
// Decoded bytes per fed byte at most, so damaged data cannot run away.
constexpr size_t kGrowthLimit = 512;

class MpegStream final : public StreamDecoder {
public:
    MpegStream() {
        static const bool initialised = mpg123_init() == MPG123_OK;
        if (!initialised) return;
        handle_ = mpg123_new(nullptr, nullptr);
        if (!handle_) return;
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // 16-bit output at whatever rate and channels the stream has.
        mpg123_format_none(handle_);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i) mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_open_feed(handle_) != MPG123_OK) {
            mpg123_delete(handle_);
            handle_ = nullptr;
        }
    }
    ~MpegStream() override {
        if (handle_) mpg123_delete(handle_);
    }
    bool ready() const { return handle_ != nullptr; }

    bool decode(const uint8_t* data, uint32_t length, PcmSound& out) override {
        out.samples.clear();
        if (!handle_ || mpg123_feed(handle_, data, length) != MPG123_OK) return false;
        std::vector<uint8_t> chunk(kOutputChunk);
        const size_t limit = size_t(length) * kGrowthLimit + kOutputChunk;
        for (;;) {
            size_t got = 0;
            const int rc = mpg123_read(handle_, chunk.data(), chunk.size(), &got);
            if (rc == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(handle_, &rate, &channels, &encoding);
                rate_ = uint32_t(rate);
                channels_ = channels == 2 ? 2 : 1;
            }
            const size_t old = out.samples.size();
            out.samples.resize(old + got / 2);
            if (got >= 2) std::memcpy(out.samples.data() + old, chunk.data(), got / 2 * 2);
            if (out.samples.size() * 2 > limit) break;
            if (rc == MPG123_NEED_MORE || rc == MPG123_DONE || (rc != MPG123_OK && rc != MPG123_NEW_FORMAT)) break;
        }
        out.rate = rate_;
        out.channels = channels_;
        out.samples.resize(out.samples.size() / channels_ * channels_);
        return rate_ > 0;
    }

private:
    mpg123_handle* handle_ = nullptr;
    uint32_t rate_ = 0;
    uint16_t channels_ = 1;
};

}  // namespace

std::unique_ptr<StreamDecoder> openMpegStream() {
    auto stream = std::make_unique<MpegStream>();
    if (!stream->ready()) return nullptr;
    return stream;
}

}  // namespace kesto::platform
