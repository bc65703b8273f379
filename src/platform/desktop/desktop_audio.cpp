// SDL2 audio output for the desktop backend.
#include "platform/desktop/desktop_audio.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace kesto::platform::desktop {
namespace {

// Queues 16-bit PCM frames on an SDL device and works out how many of them have been heard.
// write(), setPaused() and clear() do nothing until open() has succeeded; write() then advances
// written_, from which playedFrames() derives the position. When a paced clock is set, a headless
// stream is fed alongside SDL and supplies the position instead.
constexpr uint32_t kFrameBytes = 4;

bool audioStarted() {
    static int state = 0;  // 0 untried, 1 started, -1 failed
    // The result is kept for both streams and later opens, so a failed start is not tried again.
    if (state == 0) state = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 ? 1 : -1;
    return state > 0;
}

}  // namespace

bool SdlPcmStream::open(uint32_t rate) {
    close();
    if (rate == 0 || !audioStarted()) return false;
    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_S16LSB;
    want.channels = uint8_t(kStreamChannels);
    want.samples = 1024;
    want.callback = nullptr;  // queued audio: no callback of ours
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to what the device takes
    if (device_ == 0) return false;
    rate_ = rate;
    written_ = played_ = 0;
    deviceFrames_ = have.samples;
    drainedSince_ = 0;
    paused_ = false;
    SDL_PauseAudioDevice(device_, 0);
    if (paced_) paced_->open(rate);
    return true;
}

void SdlPcmStream::setPacedClock(std::function<int64_t()> clock) {
    paced_ = clock ? std::make_unique<headless::HeadlessPcmStream>(std::move(clock)) : nullptr;
}

void SdlPcmStream::close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void SdlPcmStream::write(const int16_t* frames, uint32_t n) {
    if (device_ == 0 || n == 0) return;
    // Frames SDL refuses are not counted, so playedFrames() does not wait for them.
    if (SDL_QueueAudio(device_, frames, n * kFrameBytes) == 0) written_ += n;
    if (paced_) paced_->write(frames, n);
}

uint64_t SdlPcmStream::playedFrames() {
    if (device_ == 0) return written_;
    if (paced_) return paced_->playedFrames();
    const uint64_t queued = SDL_GetQueuedAudioSize(device_) / kFrameBytes;
    const uint64_t taken = written_ - std::min<uint64_t>(queued, written_);
    // With 44100 frames written and 88200 bytes queued, the device has taken 22050; less a
    // 1024-frame buffer, 21026 have played.
    const uint64_t inDevice = taken - std::min<uint64_t>(taken, deviceFrames_);
    uint64_t estimate = inDevice;
    if (queued > 0 || paused_) {
        drainedSince_ = 0;
    } else {
        // The queue is empty: what the device took has played once its
        // buffer's time has passed.
        const uint64_t now = SDL_GetTicks64();
        if (drainedSince_ == 0) drainedSince_ = now;
        // 1024 frames at 44100 Hz take 23 ms, so the last buffer counts as played from the 24th
        // millisecond on.
        if (now - drainedSince_ > uint64_t(deviceFrames_) * 1000 / rate_) estimate = taken;
    }
    played_ = std::max(played_, estimate);
    return played_;
}

void SdlPcmStream::setPaused(bool on) {
    if (device_ == 0) return;
    paused_ = on;
    SDL_PauseAudioDevice(device_, on ? 1 : 0);
    if (paced_) paced_->setPaused(on);
}

void SdlPcmStream::clear() {
    if (device_ == 0) return;
    SDL_ClearQueuedAudio(device_);
    played_ = written_;  // dropped counts as played
    if (paced_) paced_->clear();
}

}  // namespace kesto::platform::desktop
