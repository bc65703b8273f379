// Wave output through the multimedia system's waveOut calls.
#include "platform/win32/win32_audio.h"

#include <algorithm>

namespace kesto::platform::win32 {
namespace {

constexpr uint32_t kFrameBytes = 4;

}  // namespace

bool WaveOutStream::open(uint32_t rate) {
    close();
    if (rate == 0) return false;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(kStreamChannels);
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = WORD(kFrameBytes);
    format.nAvgBytesPerSec = rate * kFrameBytes;
    if (waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        device_ = nullptr;
        return false;
    }
    rate_ = rate;
    written_ = base_ = played_ = 0;
    paused_ = false;
    return true;
}

void WaveOutStream::close() {
    if (!device_) return;
    waveOutReset(device_);  // every block comes back done
    releaseDone();
    waveOutClose(device_);
    device_ = nullptr;
    blocks_.clear();
}

void WaveOutStream::releaseDone() {
    while (!blocks_.empty() && (blocks_.front().header.dwFlags & WHDR_DONE)) {
        waveOutUnprepareHeader(device_, &blocks_.front().header, sizeof(WAVEHDR));
        blocks_.pop_front();
    }
}

void WaveOutStream::write(const int16_t* frames, uint32_t n) {
    if (!device_ || n == 0) return;
    releaseDone();
    blocks_.emplace_back();
    Block& b = blocks_.back();
    b.samples.assign(frames, frames + size_t(n) * kStreamChannels);
    b.header.lpData = reinterpret_cast<LPSTR>(b.samples.data());
    b.header.dwBufferLength = n * kFrameBytes;
    if (waveOutPrepareHeader(device_, &b.header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
        waveOutWrite(device_, &b.header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        waveOutUnprepareHeader(device_, &b.header, sizeof(WAVEHDR));
        blocks_.pop_back();
        return;
    }
    written_ += n;
}

uint64_t WaveOutStream::playedFrames() {
    if (!device_) return written_;
    releaseDone();
    MMTIME time{};
    time.wType = TIME_SAMPLES;
    uint64_t position = 0;
    if (waveOutGetPosition(device_, &time, sizeof time) == MMSYSERR_NOERROR && time.wType == TIME_SAMPLES)
        position = time.u.sample;
    else if (time.wType == TIME_BYTES)
        position = time.u.cb / kFrameBytes;
    // Once every block is back, all that was written has played.
    const uint64_t estimate = blocks_.empty() ? written_ : std::min(written_, base_ + position);
    played_ = std::max(played_, estimate);
    return played_;
}

void WaveOutStream::setPaused(bool on) {
    if (!device_) return;
    paused_ = on;
    if (on) waveOutPause(device_);
    else waveOutRestart(device_);
}

void WaveOutStream::clear() {
    if (!device_) return;
    waveOutReset(device_);  // the position goes back to 0
    releaseDone();
    base_ = played_ = written_;  // dropped counts as played
    if (paused_) waveOutPause(device_);  // a reset device plays again; keep the pause
}

}  // namespace kesto::platform::win32
