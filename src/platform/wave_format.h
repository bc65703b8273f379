// Conversions of PCM to the 16-bit stereo frames every PcmStream takes.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/wave_output.h"

namespace kesto::platform {

// The bytes of a WAV file before its data: RIFF header, format chunk (the
// standard 18 bytes and the extra bytes), data chunk header.
std::vector<uint8_t> wavFileHeader(const WaveFormat& format, uint32_t dataBytes);

// PCM with 8 or 16 bits and one or two channels.
bool isStreamablePcm(const WaveFormat& format);

// 8-bit (unsigned) or 16-bit (signed little-endian) PCM, mono or stereo, as
// 16-bit stereo frames; a mono sample goes to both sides. A partial frame at
// the end is dropped.
void pcmToStereo16(const uint8_t* bytes, uint32_t length, uint16_t bits, uint16_t channels, std::vector<int16_t>& out);

// Linear interpolation of stereo frames from one rate to another.
void resampleStereo(const std::vector<int16_t>& in, uint32_t fromRate, uint32_t toRate, std::vector<int16_t>& out);

}  // namespace kesto::platform
