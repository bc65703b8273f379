// Sound operations, sample by sample: format conversions, resampling,
// concatenation, tones, copies, durations, decoding, and value semantics.
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

#include "audio/sound_ops.h"
#include "unit/audio/sound_samples.h"

namespace kesto::audio {
namespace {

using testing::bytes;
using testing::pcm;
using testing::pcm8;
using testing::words;

TEST(Conversions, ToBits8TakesTheNearestByteWithTheTopRangeKeptAt255) {
    // The byte is the sample plus 32768, divided by 256 and rounded with halves going up: 0x0080
    // gives 128.5 and so 129, while 0x007F stays at 128. 0x7F80 would round to 256, which does not
    // fit a byte, so it is held at 255.
    Sound s = pcm({0x7FFF, 0x7F7F, 0x7F80, -32768, 0, 0x0080, -1, 0x007F}, 11025, 2);
    toBits8(s);
    EXPECT_EQ(bytes(s), (std::vector<uint8_t>{255, 255, 255, 0, 128, 129, 128, 128}));
    EXPECT_EQ(s->bits, 8);
    EXPECT_EQ(s->channels, 2);
    EXPECT_EQ(s->rate, 11025);
}

TEST(Conversions, ToBits16ToStereoToMono) {
    // Eight-bit samples are unsigned with silence at 128, so each becomes (byte - 128) x 256. The
    // top byte 255 therefore reaches only 32512, not 32767.
    Sound b = pcm8({0, 128, 255});
    toBits16(b);
    EXPECT_EQ(words(b), (std::vector<int16_t>{-32768, 0, 32512}));

    Sound st = pcm8({1, 200});
    toStereo(st);
    EXPECT_EQ(bytes(st), (std::vector<uint8_t>{1, 1, 200, 200}));
    Sound st16 = pcm({-5, 7});
    toStereo(st16);
    EXPECT_EQ(words(st16), (std::vector<int16_t>{-5, -5, 7, 7}));

    // Both frames average 1.5. The first output gives 1 and the second 2, so the rounding
    // direction depends on the output's index.
    Sound m8 = pcm8({1, 2, 1, 2}, 22050, 2);  // odd outputs round up, even ones down
    toMono(m8);
    EXPECT_EQ(bytes(m8), (std::vector<uint8_t>{1, 2}));
    // The averages are -1.5, 3.5 and -32767.5. The last pair adds up to -65535, so the sum has to
    // be formed in more than 16 bits.
    Sound m16 = pcm({-3, 0, 3, 4, -32768, -32767}, 22050, 2);  // toward zero
    toMono(m16);
    EXPECT_EQ(words(m16), (std::vector<int16_t>{-1, 3, -32767}));
    EXPECT_EQ(m16->channels, 1);
}

// Sharing the record, not just equal samples, is what is checked: a conversion that has nothing to
// change must not make a private copy.
TEST(Conversions, NothingToDoKeepsTheVeryRecord) {
    const Sound s = pcm({1, 2});
    Sound a = s, b = s, c = s;
    toBits16(a);
    toMono(b);
    setRate(c, 22050);
    EXPECT_TRUE(a.sameAs(s));
    EXPECT_TRUE(b.sameAs(s));
    EXPECT_TRUE(c.sameAs(s));
}

TEST(Resampling, SetRateDoublesAnElevenKilohertzSound) {
    // A thousand frames become 2000, which is 4000 bytes. Output j reads input j / 2, so odd
    // outputs fall halfway between neighbours 3 apart. Only the interpolated part is rounded: w[3]
    // is 3 + 2 = 5, whereas rounding the sum 4.5 to even would give 4.
    std::vector<int16_t> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i * 3);
    Sound s = pcm(ramp, 11025);
    setRate(s, 22050);
    EXPECT_EQ(s.size(), 4000);
    EXPECT_EQ(s->rate, 22050);
    const std::vector<int16_t> w = words(s);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 2);     // 0 + round(1.5): ties to even
    EXPECT_EQ(w[3], 5);     // 3 + round(1.5)
    EXPECT_EQ(w[5], 8);     // 6 + round(1.5)
    EXPECT_EQ(w[1998], 2997);
    EXPECT_EQ(w[1999], 2997);  // the last frame holds
}

TEST(Resampling, ChangeSpeedInterpolatesAndClamps) {
    // Half speed doubles the two frames to four. The halfway value 2.5 rounds to the even 2, and
    // the last frame repeats because nothing follows it.
    Sound half = pcm({0, 5});
    changeSpeed(half, 0.5);
    EXPECT_EQ(words(half), (std::vector<int16_t>{0, 2, 5, 5}));

    Sound eight = pcm8({10, 20, 30, 40}, 8000, 2);
    changeSpeed(eight, 2);
    EXPECT_EQ(bytes(eight), (std::vector<uint8_t>{10, 20}));

    // Speeds are limited to 0.01 up to 100. Speed 1000 acts as 100 and leaves 20000 / 100 = 200
    // frames, or 400 bytes. Speed 0 acts as 0.01 and stretches two frames to 200. A NaN gives the
    // same length as 0.
    std::vector<int16_t> many(20000, 9);
    const Sound src = pcm(many);
    Sound a = src, b = src, c = src, d = src;
    changeSpeed(a, 1000);
    changeSpeed(b, 100);
    EXPECT_EQ(a.size(), b.size());
    EXPECT_EQ(a.size(), 400);
    changeSpeed(c, 0);
    changeSpeed(d, NAN);
    const Sound tiny = pcm({1, 2});
    Sound e = tiny, f = tiny;
    changeSpeed(e, 0);
    changeSpeed(f, 0.01);
    EXPECT_EQ(bytes(e), bytes(f));
    EXPECT_EQ(e.size(), 400);
    EXPECT_EQ(c.size(), d.size());
}

TEST(Resampling, OutOfRangeRatesAndTheEmptySound) {
    const Sound s = pcm({1, 2, 3});
    Sound low = s, high = s;
    setRate(low, 50);
    setRate(high, 200001);
    EXPECT_TRUE(low.sameAs(s));
    EXPECT_TRUE(high.sameAs(s));

    // Setting a rate gives the empty sound a record of its own that holds no bytes, which is why
    // isEmpty turns false while the size stays 0. Writing to the common empty record instead would
    // change every other empty sound.
    Sound empty;
    setRate(empty, 8000);
    EXPECT_FALSE(empty.isEmpty());
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(empty->rate, 8000);
    EXPECT_EQ(Sound()->rate, 22050);  // the empty sound itself is untouched
}

TEST(Append, FormatsMeetAtTheWiderOne) {
    // Two stereo frames at 22050 become four at 44100, which is 8 words. The two mono bytes of b
    // become two stereo frames, 4 words, with 128 as 0 and 255 as 32512.
    Sound a = pcm({100, -100, 200, -200}, 22050, 2);
    Sound b = pcm8({128, 255}, 44100, 1);
    appendSound(a, b);
    EXPECT_EQ(a->bits, 16);
    EXPECT_EQ(a->channels, 2);
    EXPECT_EQ(a->rate, 44100);
    // a doubled in length by the rate; b became 16-bit stereo
    const std::vector<int16_t> w = words(a);
    ASSERT_EQ(w.size(), 8u + 4u);
    EXPECT_EQ(std::vector<int16_t>(w.end() - 4, w.end()), (std::vector<int16_t>{0, 0, 32512, 32512}));
    EXPECT_EQ(b->bits, 8);  // the operand's own value is not changed

    Sound x = pcm8({1, 2, 3}, 8000), y = pcm8({4, 5}, 8000);
    appendSound(x, y);
    EXPECT_EQ(x->rate, 8000);
    EXPECT_EQ(bytes(x), (std::vector<uint8_t>{1, 2, 3, 4, 5}));

    // Three bytes hold one 16-bit frame and a stray byte. Were the stray byte kept, the appended 7
    // would start at an odd offset and be split across two samples.
    Sound odd = Sound::create({22050, kFormatPcm, 1, 16, 0}, 3);  // cut to a whole frame first
    std::memset(odd.writableData(), 1, 3);
    appendSound(odd, pcm({7}));
    EXPECT_EQ(words(odd), (std::vector<int16_t>{0x0101, 7}));
}

TEST(Append, ChangingOneValueNeverChangesAnother) {
    const Sound shared = pcm({1, 2});
    Sound mine = shared;
    appendSound(mine, pcm({3}));
    toBits8(mine);
    EXPECT_EQ(words(shared), (std::vector<int16_t>{1, 2}));
    Sound self = shared;
    // Source and destination are the same value here, so the bytes to append must still be
    // readable once the destination has been given its larger record.
    appendSound(self, self);
    EXPECT_EQ(words(self), (std::vector<int16_t>{1, 2, 1, 2}));
    EXPECT_EQ(shared.size(), 4);
}

TEST(Tones, LengthAndSamplesFollowTheRule) {
    const Sound one = makeTone(0, 0);  // one period of 1 Hz
    EXPECT_EQ(one.size(), 2 * 22050);
    const Sound k = makeTone(1000, 1);
    EXPECT_EQ(k.size(), 44100);
    EXPECT_EQ(k->rate, 22050);
    EXPECT_EQ(k->bits, 16);
    EXPECT_EQ(k->channels, 1);
    const Sound t = makeTone(-440, 0.1);  // 44 periods: n = round(44 / 440 * 22050) = 2205
    ASSERT_EQ(t.size(), 2 * 2205);
    const std::vector<int16_t> w = words(t);
    const double step = std::numbers::pi * 440 * (2.0 / 22050);
    // This tone's samples follow the sine from its far end: output j takes the angle of step 2205
    // - j, so the order of the samples matters as well as their size.
    for (int j : {0, 1, 7, 1000, 2204})
        EXPECT_EQ(w[size_t(j)], int16_t(std::nearbyint(std::sin((2205 - j) * step) * 32767))) << j;
    // Frequencies above 11025, half the sample rate, give the length of 11025 itself. Durations
    // are cut to 3600 seconds, which keeps the size at 158760000 bytes, within an int32_t.
    EXPECT_EQ(makeTone(20000, 1).size(), makeTone(11025, 1).size());
    EXPECT_EQ(makeTone(1, 5000).size(), 2 * 22050 * 3600);
}

TEST(Copies, LoaderRecordsShareTheirBytes) {
    const std::vector<uint8_t> stored = {1, 2, 3, 4};
    // The record points straight at the bytes of stored, and copySound makes a new record over the
    // same bytes. The vector must therefore outlive both sounds.
    const Sound loaded = Sound::fromContainer({22050, kFormatPcm, 1, 16, 0}, stored.data(), 4);
    Sound copy = loaded;
    copy.copySound();
    EXPECT_FALSE(copy.sameAs(loaded));
    EXPECT_EQ(copy.data(), stored.data());
    EXPECT_GE(copy->refs, values::packedBias);

    Sound runtime = pcm({5});
    const SoundData* alone = runtime.record();
    runtime.copySound();
    EXPECT_EQ(runtime.record(), alone);  // count 1: left alone
    Sound other = runtime;
    other.copySound();
    EXPECT_FALSE(other.sameAs(runtime));
    EXPECT_EQ(words(other), words(runtime));
}

TEST(Durations, BytesPerSecondByFormat) {
    EXPECT_DOUBLE_EQ(soundDuration(makeTone(1000, 1)), 1.0);
    // The 20 header bytes do not count as sound. Four bits per sample at 22050 Hz in mono make
    // 11025 bytes a second for the remaining 1000.
    std::vector<uint8_t> ima(20 + 1000, 0);
    const Sound imaSound = Sound::fromContainer({22050, 0x11, 1, 4, 20}, ima.data(), int32_t(ima.size()));
    EXPECT_DOUBLE_EQ(soundDuration(imaSound), 1000.0 / 11025);
    std::vector<uint8_t> mp3(30 + 4000, 0);
    const uint32_t average = 2000;
    // Bits per sample is 0 for this format, so the rate comes from the average bytes per second
    // stored at offset 8 of the wave header: 4000 / 2000 = 2 seconds.
    std::memcpy(mp3.data() + 8, &average, 4);
    const Sound mp3Sound = Sound::fromContainer({22050, 85, 2, 0, 30}, mp3.data(), int32_t(mp3.size()));
    EXPECT_DOUBLE_EQ(soundDuration(mp3Sound), 2.0);
    // Rate, channels and bits are all 0, so no byte rate can be worked out. One byte a second is
    // used instead of dividing by zero, and 10 bytes last 10 seconds.
    const Sound broken = Sound::fromContainer({0, 7, 0, 0, 0}, ima.data(), 10);
    EXPECT_DOUBLE_EQ(soundDuration(broken), 10.0);
}

TEST(Decoding, AnImaAdpcmSoundBecomesSixteenBitPcm) {
    std::vector<int16_t> original(4000);
    for (size_t i = 0; i < original.size(); ++i) original[i] = int16_t(8000 * std::sin(double(i) * 0.03));
    const auto wav = kesto::testing::encodeWav(original, 1, 11025, SF_FORMAT_IMA_ADPCM,
                                               ::testing::TempDir() + "kesto_ops_ima.wav");
    ASSERT_GE(wav.header.size(), 20u);
    const testing::Stored s = testing::stored(wav, 11025, 1, original.size());
    Sound value = s.sound;
    ensurePcm(value);
    ASSERT_TRUE(value.isPcm());
    EXPECT_EQ(value->bits, 16);
    EXPECT_EQ(value->channels, 1);
    EXPECT_EQ(value->rate, 11025);
    EXPECT_EQ(value.size(), int32_t(2 * s.frames));
    // ADPCM is lossy, so the decoded sample is only compared within a tolerance, here 1500 against
    // an amplitude of 8000.
    EXPECT_NEAR(words(value)[1234], original[1234], 1500);
    EXPECT_FALSE(s.sound.isPcm());  // the stored value is unchanged

    Sound eight = s.sound;
    toBits8(eight);  // decodes first
    EXPECT_EQ(eight->bits, 8);
    EXPECT_EQ(eight.size(), value.size() / 2);
}

TEST(Decoding, AFormatNothingDecodesStaysCompressed) {
    std::vector<uint8_t> stored(18 + 64, 0x5A);
    // These bytes make the stored header agree with the record: the format tag 0x1234 in
    // little-endian order, and a zero count of extra header bytes at offset 16, which fits a
    // header of 18.
    stored[0] = 0x34, stored[1] = 0x12, stored[16] = 0, stored[17] = 0;
    const Sound unknown = Sound::fromContainer({22050, 0x1234, 1, 4, 18}, stored.data(), int32_t(stored.size()));
    // Each operation needs PCM first. When decoding fails it must leave the value alone, so after
    // all four calls v still shares the original record.
    Sound v = unknown;
    ensurePcm(v);
    toBits16(v);
    changeSpeed(v, 2);
    appendSound(v, pcm({1}));
    EXPECT_TRUE(v.sameAs(unknown));
    const Sound headerless = Sound::fromContainer({22050, 2, 1, 4, 40}, stored.data(), 20);  // header beyond the bytes
    Sound h = headerless;
    ensurePcm(h);
    EXPECT_TRUE(h.sameAs(headerless));
}

}  // namespace
}  // namespace kesto::audio
