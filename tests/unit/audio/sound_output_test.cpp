// The sound output on the headless device: what the mixer writes into the
// buffers for balance, speed, repeats and the sample shapes, clamping at
// every addition, channel choice, direct mode for compressed sounds, pause,
// position, the end of playing and the back-off of a failed open.
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "audio/sound_output.h"
#include "platform/headless/headless_backend.h"
#include "unit/audio/sound_samples.h"

namespace kesto::audio {
namespace {

Sound pcm16(const std::vector<int16_t>& w, int32_t rate = 22050, int32_t channels = 1) {
    return testing::pcm(w, rate, channels);
}

// The samples climb by `seed` from -1000 and wrap below 1000, so with seed 7 they run -1000, -993,
// -986 and so on. Neighbours differ, which makes a shift of a single frame show up, and the range
// is small enough that gains up to 1 never reach the clamp.
std::vector<int16_t> pattern(size_t n, int seed = 7) {
    std::vector<int16_t> w(n);
    for (size_t i = 0; i < n; ++i) w[i] = int16_t(int(i * size_t(seed) % 2000) - 1000);
    return w;
}

// Rounds to nearest, ties to even in the default rounding mode. There is no clamp here, so gain
// times sample must fit 16 bits.
int16_t scaled(double gain, double sample) { return int16_t(std::nearbyint(gain * sample)); }

// The backend and the output are shared by the whole process, so each test resets both before and
// after itself; otherwise playing channels, an open device or a running back-off would carry over
// into the next test.
struct Output : ::testing::Test {
    platform::headless::HeadlessBackend& backend = platform::headless::headlessBackend();
    SoundOutput& out = soundOutput();

    void SetUp() override {
        out.reset();
        platform::setBackend(nullptr);
        backend.reset();
    }
    void TearDown() override {
        out.reset();
        backend.reset();
    }
    void configure(const platform::RunOptions& o) {
        std::string error;
        // A fatal assertion inside a helper leaves only the helper, so the calling test still goes
        // on after a failed configure.
        ASSERT_TRUE(backend.configure(o, error)) << error;
    }
    // One tick is 60 ms, or 1323 frames at 22050 Hz. The clock moves before the refill, so buffers
    // queued by the first tick have played nothing yet, and n ticks after a start account for n -
    // 1 ticks of sound.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            backend.headlessEvents().advance();
            out.refill();
        }
    }
    // The frames of buffer k as its header holds them.
    std::vector<int16_t> buffer(int k) const {
        // Samples are interleaved: frame j has its left side at 2j and its right side at 2j + 1.
        // The result is a copy, so later refills do not change it.
        const auto* p = reinterpret_cast<const int16_t*>(out.header(k).data);
        return {p, p + kMixFrames * 2};
    }
};

// Positions, steps and delays are in bytes of the sound, two per frame here. The delay is the gain
// difference times 20 steps: (1.0 - 0.6) x 2 x 20 = 16. The left side reads at position - delay
// and the right at position + delay, so from -16 the right side starts at once and the left needs
// 32 bytes, or 16 output frames, to reach the first sample.
TEST_F(Output, BalanceOneScalesTheSidesAndPutsTheRightSixteenFramesAhead) {
    const std::vector<int16_t> s = pattern(10000);
    out.playSound(pcm16(s), 1, 1, 1, 1, true);
    const MixChannel& ch = out.channel(0);
    EXPECT_DOUBLE_EQ(ch.leftGain, 0.6);
    EXPECT_DOUBLE_EQ(ch.rightGain, 1.0);
    EXPECT_DOUBLE_EQ(ch.step, 2);
    EXPECT_DOUBLE_EQ(ch.delay, 16);  // 8 steps each way
    EXPECT_DOUBLE_EQ(ch.position, -16);
    tick();
    // One tick fills all three buffers. Together they reach past frame 10016, so the silence after
    // both sides have ended is checked too.
    for (int k = 0; k < 3; ++k) {
        const std::vector<int16_t> b = buffer(k);
        for (int j = 0; j < kMixFrames; ++j) {
            const int f = k * kMixFrames + j;
            const int16_t left = f >= 16 && f - 16 < 10000 ? scaled(0.6, s[size_t(f - 16)]) : 0;
            const int16_t right = f < 10000 ? s[size_t(f)] : 0;
            ASSERT_EQ(b[size_t(2 * j)], left) << f;
            ASSERT_EQ(b[size_t(2 * j + 1)], right) << f;
        }
    }
}

// The expected factors follow 0.8 - 0.2 x balance on the left and 0.8 + 0.2 x balance on the
// right, each clamped to -1..1. Balance 5 gives -0.2 and 1.8, cut to 1. The volume of 2 multiplies
// after that clamp, so a gain may well reach 2.
TEST_F(Output, LargeBalancesInvertAndClampTheSides) {
    struct Case {
        double balance, left, right;
    };
    for (const Case c : {Case{5, -0.2, 1}, Case{9, -1, 1}, Case{-20, 1, -1}, Case{0, 0.8, 0.8}}) {
        out.playSound(pcm16({1000, 1000, 1000}), 2, c.balance, 1, 1, true);
        EXPECT_NEAR(out.channel(0).leftGain, 2 * c.left, 1e-12) << c.balance;
        EXPECT_NEAR(out.channel(0).rightGain, 2 * c.right, 1e-12) << c.balance;
        // Frees channel 0, which the next case reads again.
        out.stopAllSounds();
    }
}

// A negative gain flips the sign of a side but still counts in the delay. The left side starts at
// frame 48 and ends at 3048, so 3100 frames cover its start, its end and the silence after it.
TEST_F(Output, BalanceFiveInvertsTheLeftSide) {
    const std::vector<int16_t> s = pattern(3000, 11);
    out.playSound(pcm16(s), 1, 5, 1, 1, true);
    EXPECT_DOUBLE_EQ(out.channel(0).delay, 48);  // (1 - -0.2) x 2 bytes x 20
    tick();
    const std::vector<int16_t> b = buffer(0);
    for (int j = 0; j < 3100; ++j) {
        const int16_t left = j >= 48 && j - 48 < 3000 ? scaled(-0.2, s[size_t(j - 48)]) : 0;
        ASSERT_EQ(b[size_t(2 * j)], left) << j;
        ASSERT_EQ(b[size_t(2 * j + 1)], j < 3000 ? s[size_t(j)] : 0) << j;
    }
}

TEST_F(Output, SpeedMinusOnePlaysBackwardsFromTheLastFrame) {
    const std::vector<int16_t> s = pattern(100, 13);
    out.playSound(pcm16(s), 1, 0, -1, 1, true);
    // Byte offset of the last of 100 two-byte frames: 99 x 2.
    EXPECT_DOUBLE_EQ(out.channel(0).position, 198);
    tick();
    const std::vector<int16_t> b = buffer(0);
    for (int j = 0; j < 120; ++j) {
        const int16_t want = j < 100 ? scaled(0.8, s[size_t(99 - j)]) : 0;
        ASSERT_EQ(b[size_t(2 * j)], want) << j;
        ASSERT_EQ(b[size_t(2 * j + 1)], want) << j;
    }
    EXPECT_EQ(out.activeCount(), 0);  // its one pass is over
}

TEST_F(Output, RepeatsFollowEachOtherAndZeroMeansForever) {
    const std::vector<int16_t> s = pattern(100, 3);
    // Balance 0 scales both sides by 0.8, so volume 1.25 cancels it and the samples come out
    // unchanged. The three passes must join without a gap: frame 100 is sample 0 again and frame
    // 300 is the first silent one.
    out.playSound(pcm16(s), 1.25, 0, 1, 3, true);  // gain exactly 1
    tick();
    const std::vector<int16_t> b = buffer(0);
    for (int j = 0; j < 400; ++j) ASSERT_EQ(b[size_t(2 * j)], j < 300 ? s[size_t(j % 100)] : 0) << j;
    EXPECT_EQ(out.activeCount(), 0);

    out.playSound(pcm16(s), 1, 0, 1, 0, true);
    EXPECT_EQ(out.channel(0).repeats, kForever);
    // Far more than one pass of 100 frames is mixed in three ticks, so a sound with a finite count
    // of one would be gone.
    tick(3);
    EXPECT_EQ(out.activeCount(), 1);
}

TEST_F(Output, EightBitStereoAtElevenKilohertzIsInterpolated) {
    const std::vector<uint8_t> bytes = {128, 0, 192, 255, 64, 128};  // frames (L, R)
    Sound s = Sound::create({11025, kFormatPcm, 2, 8, 0}, 6);
    std::memcpy(s.writableData(), bytes.data(), 6);
    out.playSound(s, 1.25, 0, 1, 1, true);
    EXPECT_DOUBLE_EQ(out.channel(0).step, 1);  // half a frame per output frame
    tick();
    const std::vector<int16_t> b = buffer(0);
    // Unsigned bytes centre on 128 and widen by 256: 192 becomes 16384, 255 becomes 32512, and 0
    // becomes -32768, which the output holds at -32767.
    const auto v = [](uint8_t u) { return (int(u) - 128) * 256.0; };
    // Output frame j reads frame j / 2; odd frames lie halfway to the next.
    const std::vector<int16_t> want = {
        0,  -32767 /* clamped */,   int16_t((v(128) + v(192)) / 2), int16_t((v(0) + v(255)) / 2), int16_t(v(192)), int16_t(v(255)),
        int16_t((v(192) + v(64)) / 2), int16_t(std::nearbyint((v(255) + v(128)) / 2)), int16_t(v(64)), int16_t(v(128)),
        int16_t(v(64)), int16_t(v(128)),  // the last frame has no next: it holds
        0,  0};
    EXPECT_EQ(std::vector<int16_t>(b.begin(), b.begin() + 14), want);
}

// The order of the sounds matters. 30000 + 30000 is cut to 32767 before -30000 is added, leaving
// 2767; with the negative sound in the middle no sum would be cut and the result would be 30000.
TEST_F(Output, EveryAdditionIsClamped) {
    out.playSound(pcm16(std::vector<int16_t>(50, 30000)), 1.25, 0, 1, 1, true);
    out.playSound(pcm16(std::vector<int16_t>(50, 30000)), 1.25, 0, 1, 1, true);
    out.playSound(pcm16(std::vector<int16_t>(50, -30000)), 1.25, 0, 1, 1, true);
    tick();
    EXPECT_EQ(buffer(0)[0], 32767 - 30000);  // not 30000: the first sum was clamped
    EXPECT_EQ(buffer(0)[1], 32767 - 30000);
}

// A sound that already has a channel is not given a second one. The last argument decides about
// the position: false keeps it while gain, step and repeats change, true starts again from 0.
TEST_F(Output, PlayingAPlayingSoundUpdatesItsChannel) {
    const Sound s = pcm16(pattern(20000));
    out.playSound(s, 1, 0, 1, 1, true);
    tick();
    const double position = out.channel(0).position;
    // This is how far the mixer has read, three whole buffers ahead, not how much has been heard.
    EXPECT_DOUBLE_EQ(position, 2.0 * 3 * kMixFrames);
    out.playSound(s, 0.5, 0, 2, 4, false);
    EXPECT_EQ(out.activeCount(), 1);
    EXPECT_DOUBLE_EQ(out.channel(0).position, position);
    EXPECT_DOUBLE_EQ(out.channel(0).leftGain, 0.4);
    EXPECT_DOUBLE_EQ(out.channel(0).step, 4);
    EXPECT_EQ(out.channel(0).repeats, 4);
    out.playSound(s, 0.5, 0, 2, 4, true);
    EXPECT_DOUBLE_EQ(out.channel(0).position, 0);
}

TEST_F(Output, TheThirtyThirdSoundReplacesTheChannelNearestItsEnd) {
    std::vector<Sound> sounds;
    for (int i = 0; i < kMixChannels; ++i) {
        // Sounds 7 and 20 hold equal samples yet take a channel each, so sounds are matched by
        // identity and not by content. With no tick run, both have exactly 500 frames left, which
        // makes the tie.
        sounds.push_back(pcm16(pattern(i == 7 || i == 20 ? 500 : 1000 + size_t(i))));
        out.playSound(sounds.back(), 1, 0, 1, 1, true);
    }
    EXPECT_EQ(out.activeCount(), 32);
    const Sound extra = pcm16(pattern(3000));
    out.playSound(extra, 1, 0, 1, 1, true);
    EXPECT_EQ(out.activeCount(), 32);
    EXPECT_TRUE(out.channel(7).sound.sameAs(extra));  // lowest of the two nearest
    EXPECT_TRUE(out.channel(20).sound.sameAs(sounds[20]));
    EXPECT_FALSE(out.playing(sounds[7]));
    EXPECT_TRUE(out.playing(sounds[8]));
    out.stopSound(sounds[8]);
    EXPECT_EQ(out.activeCount(), 31);
    EXPECT_FALSE(out.playing(sounds[8]));
}

TEST_F(Output, PositionSeeksWithinTheSound) {
    const Sound twoSeconds = pcm16(std::vector<int16_t>(44100, 5));
    out.playSound(twoSeconds, 1, 0, 1, 1, true);
    // 44100 frames last two seconds, so 10 is cut to the end, as -3 below is cut to the start.
    // Half a second is 11025 frames, or byte 22050.
    out.setPosition(10);
    EXPECT_DOUBLE_EQ(out.position(), 2.0);
    out.setPosition(0.5);
    EXPECT_DOUBLE_EQ(out.position(), 0.5);
    EXPECT_DOUBLE_EQ(out.channel(0).position, 22050);
    out.setPosition(-3);
    EXPECT_DOUBLE_EQ(out.position(), 0);
}

TEST_F(Output, PauseHoldsTheBuffersAndAPlayResumes) {
    const Sound a = pcm16(pattern(40000)), b = pcm16(pattern(40000, 11));
    out.playSound(a, 1, 0, 1, 1, true);
    tick(5);
    out.setPause(true);
    EXPECT_TRUE(out.paused());
    const double held = out.channel(0).position;
    // Twenty ticks would play 26460 frames, more than the three buffers hold, so without the pause
    // the mixer would have had to read on.
    tick(20);
    EXPECT_DOUBLE_EQ(out.channel(0).position, held);
    out.setPosition(0);  // ignored while paused
    EXPECT_DOUBLE_EQ(out.channel(0).position, held);
    // Starting another sound lifts the pause for the whole output, so the first sound moves on as
    // well.
    out.playSound(b, 1, 0, 1, 1, true);
    EXPECT_FALSE(out.paused());
    tick(5);
    EXPECT_GT(out.channel(0).position, held);
}

TEST_F(Output, TheDeviceClosesOnceTheLastBufferHasPlayed) {
    out.playSound(pcm16(pattern(1000)), 1, 0, 1, 1, true);
    EXPECT_TRUE(out.deviceOpen());
    tick();  // the sound ends in the first buffer: no other is filled
    EXPECT_EQ(out.activeCount(), 0);
    EXPECT_TRUE(out.header(1).flags & WaveHeader::kDone);
    int ticks = 1;
    while (out.deviceOpen() && ticks < 100) tick(), ++ticks;
    // 4096 frames queued at tick 1, 1323 played a tick: done by tick 5.
    EXPECT_EQ(ticks, 5);
}

TEST_F(Output, AFailedOpenBacksOffForThirtySixTicks) {
    platform::RunOptions o;
    o.noAudioDevice = true;
    configure(o);
    const Sound s = pcm16(pattern(1000));
    out.playSound(s, 1, 0, 1, 1, true);
    EXPECT_FALSE(out.deviceOpen());
    EXPECT_EQ(out.backOff(), kBackOffTicks);
    EXPECT_EQ(out.activeCount(), 0);
    EXPECT_FALSE(out.playing(s));
    // The counter drops by one a tick, from 36 to 1. A play at 1 must neither try the device nor
    // touch the counter: another failed open would put it back to 36.
    tick(35);
    out.playSound(s, 1, 0, 1, 1, true);  // ignored
    EXPECT_EQ(out.backOff(), 1);
    tick();
    out.playSound(s, 1, 0, 1, 1, true);  // tried again, fails again
    EXPECT_EQ(out.backOff(), kBackOffTicks);
}

// A long idle run leaves the counter at its floor instead of running it
// down, and the next failure backs off for exactly 36 ticks again.
TEST_F(Output, TheBackOffRestsAtItsFloorAndTheRuleHoldsAfterALongIdle) {
    platform::RunOptions o;
    o.noAudioDevice = true;
    configure(o);
    const Sound s = pcm16(pattern(1000));
    out.playSound(s, 1, 0, 1, 1, true);
    tick(100000);
    EXPECT_EQ(out.backOff(), 0);
    out.playSound(s, 1, 0, 1, 1, true);  // tried again, fails again
    EXPECT_EQ(out.backOff(), kBackOffTicks);
    tick(35);
    out.playSound(s, 1, 0, 1, 1, true);  // ignored
    EXPECT_EQ(out.backOff(), 1);
    tick();
    EXPECT_EQ(out.backOff(), 0);
    out.playSound(s, 1, 0, 1, 1, true);
    EXPECT_EQ(out.backOff(), kBackOffTicks);
}

// IMA ADPCM is compressed, so the output plays this sound directly instead of mixing it. The sine
// peaks at 9000.
testing::Stored imaSound(size_t frames) {
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i) samples[i] = int16_t(9000 * std::sin(double(i) * 0.02));
    const auto wav = kesto::testing::encodeWav(samples, 1, 22050, SF_FORMAT_IMA_ADPCM,
                                               ::testing::TempDir() + "kesto_out_ima.wav");
    return testing::stored(wav, 22050, 1, frames);
}

TEST_F(Output, ACompressedSoundPlaysDirectlyAndAPcmSoundStopsIt) {
    platform::RunOptions o;
    // Recording is on because the test counts the samples the device received.
    o.recordAudio = kesto::testing::ownTempName(::testing::TempDir() + "kesto_direct.wav");
    configure(o);
    const testing::Stored ima = imaSound(30000);
    const Sound tone = pcm16(pattern(2000));
    out.playSound(tone, 1, 0, 1, 1, true);
    // No tick has run since the tone started, so none of it was queued and the recording holds the
    // compressed sound alone.
    out.playSound(ima.sound, 1, 0, 1, 1, true);
    EXPECT_FALSE(out.mixerMode());
    EXPECT_EQ(out.activeCount(), 0);  // the mixed sound was stopped
    EXPECT_TRUE(out.playing(ima.sound));
    EXPECT_FALSE(out.playing(tone));
    int ticks = 0;
    while (out.deviceOpen() && ticks < 200) tick(), ++ticks;
    EXPECT_LT(ticks, 200);
    // Everything the device got: the whole sound decoded, mono made stereo.
    EXPECT_EQ(backend.audioRecorder().mixed().size(), 2 * ima.frames);

    out.playSound(ima.sound, 1, 0, 1, 1, true);
    tick();
    out.playSound(tone, 1, 0, 1, 1, true);
    EXPECT_TRUE(out.mixerMode());
    EXPECT_FALSE(out.playing(ima.sound));
    EXPECT_TRUE(out.playing(tone));
}

// Seeking in compressed data goes by estimated bytes, so the position reached, about 1.02 s here,
// differs from the one asked for.
TEST_F(Output, DirectModeSeeksMsAdpcmByWholeUnits) {
    std::vector<int16_t> samples(3 * 22050);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(5000 * std::sin(double(i) * 0.01));
    const auto wav = kesto::testing::encodeWav(samples, 1, 22050, SF_FORMAT_MS_ADPCM,
                                               ::testing::TempDir() + "kesto_out_ms.wav");
    const testing::Stored ms = testing::stored(wav, 22050, 1, samples.size());
    out.playSound(ms.sound, 1, 0, 1, 1, true);
    tick(3);
    out.setPosition(1.0);
    // 11025 bytes a second estimated; round(11025 + 512) cut to 1024s: 11264.
    EXPECT_DOUBLE_EQ(out.position(), 11264.0 / 11025);
    EXPECT_TRUE(out.deviceOpen());  // reopened after the seek
    tick(2);
    EXPECT_NEAR(out.position(), 11264.0 / 11025 + 0.06, 1e-9);  // one tick played after the refill
    const testing::Stored ima = imaSound(22050);  // IMA ADPCM does not seek
    out.playSound(ima.sound, 1, 0, 1, 1, true);
    tick(2);
    const double before = out.position();
    out.setPosition(0.9);
    EXPECT_DOUBLE_EQ(out.position(), before);
}

TEST_F(Output, DirectModeRepeatsAndReportsItsPosition) {
    const testing::Stored ima = imaSound(22050);
    out.playSound(ima.sound, 1, 0, 1, 2, true);
    tick(5);
    EXPECT_NEAR(out.position(), 4 * 0.06, 1e-9);  // the first tick only queued
    int ticks = 5;
    while (out.deviceOpen() && ticks < 200) tick(), ++ticks;
    // A second is 22050 / 1323, or about 16.7 ticks, so two passes need more than 32 while a
    // single one would end far sooner.
    EXPECT_GT(ticks, 2 * 16);  // two passes of a second each
}

}  // namespace
}  // namespace kesto::audio
