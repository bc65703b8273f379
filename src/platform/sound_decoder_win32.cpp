// The decoder of compressed sound on Windows is the system's audio
// compression manager (platform/win32/acm_decoder.cpp); the name the
// backends ask for is the one of the Linux decoder it stands in for.
#include "platform/audio_decoder.h"
#include "platform/win32/acm_decoder.h"

namespace kesto::platform {

void setSndfileDecoderFactory(AudioDecoder& (*)()) {}  // nothing to load on Windows

AudioDecoder& sndfileDecoder() { return win32::acmDecoder(); }

}  // namespace kesto::platform
