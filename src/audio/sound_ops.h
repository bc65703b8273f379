// The operations that build and transform sounds. Each takes a sound value
// and replaces it with the result, releasing the record it held; no other
// value holding that record sees a change. Every operation but copySound
// first decodes a compressed sound (ensurePcm) and does nothing when it
// stays compressed.
#pragma once
#include <cstdint>

#include "audio/sounds.h"

namespace kesto::audio {

// Decodes a compressed sound to 16-bit PCM through the platform's decoder;
// a sound nothing decodes stays as it is.
void ensurePcm(Sound& s);

void toBits8(Sound& s);
void toBits16(Sound& s);
void toStereo(Sound& s);
void toMono(Sound& s);

// Resamples keeping duration and pitch; rates below 100 or above 200000
// are ignored.
void setRate(Sound& s, int32_t newRate);
// Resamples by a factor (0.01 to 100), changing duration and pitch.
void changeSpeed(Sound& s, double factor);
// a followed by b, in a format both fit (see the rules in the .cpp).
void appendSound(Sound& a, Sound b);
// A sine tone of 16-bit mono PCM at 22050 Hz.
Sound makeTone(double frequency, double seconds);

// Bytes per second of playing, as the duration counts them.
double soundDuration(const Sound& s);

}  // namespace kesto::audio
