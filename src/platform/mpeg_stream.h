// A streaming decoder of MPEG audio (layers 1 to 3) through mpg123.
#pragma once
#include <memory>

#include "platform/audio_decoder.h"

namespace kesto::platform {

// Null when mpg123 cannot be started.
std::unique_ptr<StreamDecoder> openMpegStream();

}  // namespace kesto::platform
