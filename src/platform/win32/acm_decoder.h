// Compressed sound through the system's audio compression manager: the
// source format as its wave format header, converted to 16-bit PCM of the
// same rate by whichever codec the manager finds.
#pragma once
#include "platform/audio_decoder.h"

namespace kesto::platform::win32 {

AudioDecoder& acmDecoder();

}  // namespace kesto::platform::win32
