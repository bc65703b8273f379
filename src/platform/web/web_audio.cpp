#include "platform/web/web_audio.h"

#include "platform/web/web_glue.h"

namespace kesto::platform::web {

// The page plays what it can; a page without Web Audio is silent but the
// program runs on as with sound.
bool WebPcmStream::open(uint32_t rate) {
    if (!pace_.open(rate)) return false;
    kesto_web_audio(id_, kAudioOpen, nullptr, int32_t(rate));
    return true;
}

void WebPcmStream::close() {
    pace_.close();
    kesto_web_audio(id_, kAudioClose, nullptr, 0);
}

void WebPcmStream::write(const int16_t* frames, uint32_t frameCount) {
    pace_.write(frames, frameCount);
    if (frameCount) kesto_web_audio(id_, kAudioWrite, frames, int32_t(frameCount));
}

void WebPcmStream::setPaused(bool on) {
    pace_.setPaused(on);
    kesto_web_audio(id_, on ? kAudioPause : kAudioResume, nullptr, 0);
}

void WebPcmStream::clear() {
    pace_.clear();
    kesto_web_audio(id_, kAudioClear, nullptr, 0);
}

}  // namespace kesto::platform::web
