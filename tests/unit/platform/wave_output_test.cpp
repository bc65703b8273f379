// The wave output layer: the headless device paced by its clock, buffers
// done once played, reset, pause and position; compressed formats decoded
// with libsndfile and trimmed to their true length; damaged data; the
// recorder's WAV file with the sound and music tracks.
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "platform/audio_decoder.h"
#include "platform/headless/headless_audio.h"
#include "platform/wave_format.h"
#include "platform/wave_recorder.h"
#include "unit/platform/compressed_wav.h"

namespace kesto::platform {
namespace {

// Sends sound through the playback chain in small steps and checks frame counts, buffer states and
// samples against values worked out beforehand. Time is a plain variable that the tests advance,
// so what a device has played follows from arithmetic and not from a real clock. Valid compressed
// input is encoded on the spot from generated samples, and the decoded result is judged by those
// samples, by its length or by a decode of the same data in one go. The recorder tests read the
// finished mix back, once from its file and once from memory.
constexpr int64_t kTickUs = 60000;  // one timer period
// 22050 frames a second for 0.06 s are exactly 1323, so the tests can compare for equality. A
// different rate or period must change this number too, and should keep it whole.
constexpr uint64_t kFramesPerTick = 1323;

// The stream asks the lambda for the time, so changing `now` is all that a tick does. `now` stands
// before `stream` because members are initialised in that order. GoogleTest builds a new fixture
// for each test, so the clock starts at 0 each time.
struct Device : ::testing::Test {
    int64_t now = 0;
    headless::HeadlessPcmStream stream{[this] { return now; }};
    // 4096 stereo frames are 8192 samples or 16384 bytes, which is the size of one queued buffer
    // below. No test of this fixture looks at the value 7.
    std::vector<int16_t> frames = std::vector<int16_t>(4096 * 2, 7);
    void tick(int n = 1) { now += n * kTickUs; }
};

TEST_F(Device, PlaysOneTickOfFramesPerTickAndLosesTimeWithNothingQueued) {
    ASSERT_TRUE(stream.open(22050));
    tick(5);  // nothing queued: the time is gone
    // The five periods before this write must not be credited to it: they would allow 5 * 1323 =
    // 6615 frames, and all 4096 would count as played at once.
    stream.write(frames.data(), 4096);
    EXPECT_EQ(stream.playedFrames(), 0u);
    tick();
    EXPECT_EQ(stream.playedFrames(), kFramesPerTick);
    tick(3);
    EXPECT_EQ(stream.playedFrames(), 4096u);  // no more than was written
    stream.write(frames.data(), 100);
    tick();
    // The count is a running total over all writes: 4096 + 100.
    EXPECT_EQ(stream.playedFrames(), 4196u);
}

TEST_F(Device, PauseStopsPlayingAndClearDropsTheQueue) {
    ASSERT_TRUE(stream.open(22050));
    stream.write(frames.data(), 4096);
    stream.setPaused(true);
    tick(2);
    EXPECT_EQ(stream.playedFrames(), 0u);
    stream.setPaused(false);
    // Only this period counts. If the two paused ones were made up for, the result would be 3 *
    // 1323 = 3969.
    tick();
    EXPECT_EQ(stream.playedFrames(), kFramesPerTick);
    stream.clear();
    // Dropped frames count as played, so the total jumps from 1323 to all 4096 written.
    EXPECT_EQ(stream.playedFrames(), 4096u);
}

TEST_F(Device, UnavailableDeviceFailsToOpen) {
    stream.setAvailable(false);
    EXPECT_FALSE(stream.open(22050));
    EXPECT_FALSE(stream.isOpen());
}

TEST_F(Device, BuffersAreDoneOnceTheDeviceHasPlayedThem) {
    auto out = makeWaveOutput(stream, nullptr);
    ASSERT_TRUE(out->open(mixerFormat()));
    const auto* bytes = reinterpret_cast<const uint8_t*>(frames.data());
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(out->done(k));
    // Each buffer holds 4096 frames, so they end at frames 4096, 8192 and 12288. Three ticks fall
    // just short of the first end; the fourth passes it but not the second.
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(out->queue(k, bytes, 16384, 1));
    tick(3);  // 3969 frames
    EXPECT_FALSE(out->done(0));
    tick();  // 5292
    EXPECT_TRUE(out->done(0));
    EXPECT_FALSE(out->done(1));
    EXPECT_EQ(out->position(), 4 * kFramesPerTick);
    // Buffers 1 and 2 come back as done although they have not played to their end, and the
    // position starts again from 0.
    out->reset();
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(out->done(k));
    EXPECT_EQ(out->position(), 0u);
}

// Four one-byte samples played twice are 8 source frames; at double the rate they become 16 stream
// frames. Ten ticks are more than enough to play them, and the position converts the 16 back to 8,
// with both passes counted.
TEST_F(Device, EightBitMonoAtElevenKilohertzBecomesStereoAtTheStreamRate) {
    auto out = makeWaveOutput(stream, nullptr);
    WaveFormat f{1, 1, 11025, 11025, 1, 8, {}};
    ASSERT_TRUE(out->open(f));
    const std::vector<uint8_t> bytes = {128, 255, 0, 128};
    ASSERT_TRUE(out->queue(0, bytes.data(), 4, 2));  // played twice
    EXPECT_EQ(stream.writtenFrames(), 16u);
    tick(10);
    EXPECT_EQ(out->position(), 8u);  // samples at the format's rate
}

TEST_F(Device, CompressedFormatsNeedADecoder) {
    auto out = makeWaveOutput(stream, nullptr);
    // The extra bytes are the samples per block, low byte first: 0x03F9 = 1017. This fits the
    // 512-byte block: a 4-byte header that holds one sample, then 508 bytes of two samples each.
    WaveFormat ima{0x11, 1, 22050, 11100, 512, 4, {0xF9, 0x03}};
    EXPECT_FALSE(out->open(ima));
    auto mapped = makeWaveOutput(stream, &sndfileDecoder());
    EXPECT_TRUE(mapped->open(ima));
    WaveFormat unknown = ima;
    unknown.formatTag = 0x1234;
    EXPECT_FALSE(mapped->open(unknown));
    WaveFormat slow = ima;  // a damaged rate: no device plays it
    slow.samplesPerSecond = 1;
    EXPECT_FALSE(mapped->open(slow));
}

// Returns interleaved samples. The integer division i / channels gives all channels of a frame the
// same value, and the phase moves by 0.05 per frame whatever the channel count. The peak of 12000
// leaves room for coding errors below the 16-bit limit.
std::vector<int16_t> sine(size_t frames, int channels) {
    std::vector<int16_t> s(frames * size_t(channels));
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(std::lround(12000 * std::sin(double(i / size_t(channels)) * 0.05)));
    return s;
}

// `frames` counts per channel: 3001 frames in stereo are 6002 samples.
struct Codec {
    int sndfileFormat;
    int channels;
    size_t frames;
};

class Decoding : public ::testing::TestWithParam<Codec> {};

TEST_P(Decoding, DecodesTheWholeBlocksCloseToTheOriginal) {
    const Codec c = GetParam();
    const std::vector<int16_t> original = sine(c.frames, c.channels);
    // The path contains the format and the channel count, so the four instances name different
    // files.
    const auto wav = testing::encodeWav(original, c.channels, 22050, c.sndfileFormat,
                                        ::testing::TempDir() + "kesto_codec_" + std::to_string(c.sndfileFormat) + "_" +
                                            std::to_string(c.channels) + ".wav");
    ASSERT_FALSE(wav.data.empty());
    WaveFormat f;
    ASSERT_TRUE(WaveFormat::parse(wav.header.data(), uint32_t(wav.header.size()), f));
    PcmSound pcm;
    ASSERT_TRUE(sndfileDecoder().decode(f, wav.data.data(), uint32_t(wav.data.size()), pcm));
    EXPECT_EQ(pcm.rate, 22050u);
    EXPECT_EQ(pcm.channels, c.channels);
    // The container keeps no fact chunk: the data holds whole blocks, as
    // the encoder padded them.
    const uint32_t perBlock = uint32_t(f.extra.at(0) | f.extra.at(1) << 8);
    // Rounds up to whole blocks. With 1017 frames a block, 5000 frames need (5000 + 1016) / 1017 =
    // 5 blocks, which decode to 5085 frames.
    const size_t blocks = (c.frames + perBlock - 1) / perBlock;
    ASSERT_EQ(pcm.samples.size(), blocks * perBlock * size_t(c.channels));
    double worst = 0;
    // Runs over the original's length only, because the rest is padding. The size check above
    // keeps the index in range, as whole blocks never hold fewer frames than were encoded.
    for (size_t i = 0; i < original.size(); ++i) worst = std::max(worst, std::abs(double(pcm.samples[i]) - original[i]));
    EXPECT_LT(worst, 2500);
}

INSTANTIATE_TEST_SUITE_P(Adpcm, Decoding,
                         ::testing::Values(Codec{SF_FORMAT_IMA_ADPCM, 1, 5000}, Codec{SF_FORMAT_IMA_ADPCM, 2, 3001},
                                           Codec{SF_FORMAT_MS_ADPCM, 1, 4444}, Codec{SF_FORMAT_MS_ADPCM, 2, 2000}));

// Floating-point samples (format 3, 32 or 64 bits) keep their loudness:
// full scale is 1.0, and what lies beyond clips.
TEST(FloatingPointSamples, AreScaledToSixteenBitsAndClipped) {
    // The scale is 32768, so 0.5 gives 16384. 1.0 would give 32768, one more than int16_t holds,
    // and becomes 32767, while -1.0 fits exactly. All these values are exact as float too, so one
    // expected list serves both widths.
    const std::vector<double> values{0.0, 0.5, -0.5, 1.0 / 32768, 1.0, -1.0, 1.5, -1.5};
    const std::vector<int16_t> expected{0, 16384, -16384, 1, 32767, -32768, 32767, -32768};
    for (const uint16_t bits : {uint16_t(32), uint16_t(64)}) {
        std::vector<uint8_t> data;
        for (const double v : values) {
            const float f = float(v);
            // Points at a local of this turn of the loop; the insert below copies its 4 or 8 bytes
            // before it goes away.
            const auto* bytes = bits == 32 ? reinterpret_cast<const uint8_t*>(&f) : reinterpret_cast<const uint8_t*>(&v);
            data.insert(data.end(), bytes, bytes + bits / 8);
        }
        const WaveFormat format{3, 1, 22050, 22050u * bits / 8, uint16_t(bits / 8), bits, {}};
        PcmSound pcm;
        ASSERT_TRUE(sndfileDecoder().decode(format, data.data(), uint32_t(data.size()), pcm)) << bits;
        EXPECT_EQ(pcm.samples, expected) << bits << "-bit samples";
    }
}

// A second of a sine (or the given samples) encoded as MPEG layer 3 by
// libsndfile (with lame).
std::vector<uint8_t> layer3(const std::string& name, int channels, std::vector<int16_t> original = {}) {
    const std::string path = testing::ownTempName(::testing::TempDir() + name);
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = channels;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // An empty result is how a failure, such as a libsndfile without MPEG encoding, reaches the
    // tests: they require more than 100 bytes before they decode.
    if (!f) return {};
    if (original.empty()) original = sine(22050, channels);
    // This call counts frames, not samples, hence the division by the channels.
    sf_writef_short(f, original.data(), sf_count_t(original.size()) / channels);
    // Closing flushes what the encoder still holds, so the file may be read only after this.
    sf_close(f);
    std::vector<uint8_t> bytes;
    {
        // The inner block closes the file before it is removed, since Windows does not normally
        // delete an open file.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::remove(path.c_str());
    return bytes;
}

// The MPEG layer 3 wave format: id 1, flags 2, block size, frames per
// block 1, codec delay.
const WaveFormat kLayer3{85, 1, 22050, 2000, 1, 0, {1, 0, 2, 0, 0, 0, 0x68, 0x00, 1, 0, 0x71, 0x05}};

TEST(Mpeg, LayerThreeDecodesThroughMpg123) {
    const std::vector<uint8_t> mp3 = layer3("kesto_layer3.mp3", 1);
    ASSERT_GT(mp3.size(), 100u);
    const WaveFormat& format = kLayer3;
    EXPECT_TRUE(sndfileDecoder().canDecode(format));
    PcmSound pcm;
    ASSERT_TRUE(sndfileDecoder().decode(format, mp3.data(), uint32_t(mp3.size()), pcm));
    EXPECT_EQ(pcm.rate, 22050u);
    EXPECT_EQ(pcm.channels, 1);
    // A second of sound, give or take the encoder's padding and delay.
    EXPECT_NEAR(double(pcm.samples.size()), 22050.0, 2400.0);
}

// The decoder's filters overshoot a full-scale sound a little: those
// samples clip at the 16-bit range instead of wrapping to the other end.
TEST(Mpeg, AFullScaleSoundClipsWhereTheDecoderOvershoots) {
    std::vector<int16_t> loud(22050);
    for (size_t i = 0; i < loud.size(); ++i) loud[i] = int16_t(std::lround(32767 * std::sin(double(i) * 0.03)));
    const std::vector<uint8_t> mp3 = layer3("kesto_layer3_loud.mp3", 1, loud);
    ASSERT_GT(mp3.size(), 100u);
    PcmSound pcm;
    ASSERT_TRUE(sndfileDecoder().decode(kLayer3, mp3.data(), uint32_t(mp3.size()), pcm));
    ASSERT_GT(pcm.samples.size(), 20000u);
    int peaks = 0, jump = 0;
    for (size_t i = 0; i < pcm.samples.size(); ++i) {
        // Counts samples at either end of the range. Without at least one, nothing would have come
        // near clipping and the jump check would prove little.
        peaks += pcm.samples[i] >= 32767 || pcm.samples[i] <= -32767;
        // A sample that wrapped from 32767 to -32768 would show as a step of 65535. The operands
        // are promoted to int, so the difference cannot overflow.
        if (i > 0) jump = std::max(jump, std::abs(pcm.samples[i] - pcm.samples[i - 1]));
    }
    EXPECT_GT(peaks, 0) << "the sound reaches full scale";
    EXPECT_LT(jump, 4000) << "a 105 Hz sine moves at most 983 a sample";
}

TEST(Mpeg, AStreamCutAnywhereDecodesAsAWhole) {
    const std::vector<uint8_t> mp3 = layer3("kesto_layer3_stereo.mp3", 2);
    ASSERT_GT(mp3.size(), 100u);
    WaveFormat format = kLayer3;
    format.channels = 2;
    PcmSound whole;
    // The reference also comes from a stream, so the cuts are the only difference between the two
    // runs.
    auto one = sndfileDecoder().openStream(format);
    ASSERT_NE(one, nullptr);
    ASSERT_TRUE(one->decode(mp3.data(), uint32_t(mp3.size()), whole));
    EXPECT_EQ(whole.channels, 2);
    EXPECT_NEAR(double(whole.samples.size()), 2 * 22050.0, 2 * 2400.0);
    auto pieces = sndfileDecoder().openStream(format);
    std::vector<int16_t> joined;
    for (size_t at = 0; at < mp3.size(); at += 333) {  // cuts through frames
        PcmSound part;
        // A piece may complete no frame and give no samples, so only the joined result is judged.
        pieces->decode(mp3.data() + at, uint32_t(std::min<size_t>(333, mp3.size() - at)), part);
        joined.insert(joined.end(), part.samples.begin(), part.samples.end());
    }
    EXPECT_EQ(joined, whole.samples);
    PcmSound noise;
    std::vector<uint8_t> junk(5000);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = uint8_t(i * 131 + 7);
    // Either result is allowed for noise; the call only has to return. The bytes follow a formula
    // (7, 138, 13, ...), so each run sees the same ones.
    sndfileDecoder().openStream(format)->decode(junk.data(), uint32_t(junk.size()), noise);
}

TEST(BlockStreams, ABlockCutByABufferIsFinishedWithTheNext) {
    const std::vector<int16_t> original = sine(9000, 1);
    const auto wav = testing::encodeWav(original, 1, 22050, SF_FORMAT_IMA_ADPCM, ::testing::TempDir() + "kesto_cut.wav");
    WaveFormat f;
    ASSERT_TRUE(WaveFormat::parse(wav.header.data(), uint32_t(wav.header.size()), f));
    // The buffers must end inside a block, or nothing would be carried from one to the next and
    // the test would pass without trying it. With 512-byte blocks, 1000 % 512 leaves 488 bytes
    // over.
    ASSERT_NE(1000 % f.blockAlign, 0);
    PcmSound whole;
    ASSERT_TRUE(sndfileDecoder().decode(f, wav.data.data(), uint32_t(wav.data.size()), whole));
    auto stream = sndfileDecoder().openStream(f);
    std::vector<int16_t> joined;
    for (size_t at = 0; at < wav.data.size(); at += 1000) {
        PcmSound part;
        stream->decode(wav.data.data() + at, uint32_t(std::min<size_t>(1000, wav.data.size() - at)), part);
        joined.insert(joined.end(), part.samples.begin(), part.samples.end());
    }
    EXPECT_EQ(joined, whole.samples);
}

TEST(ShortLastBlock, GivesTheSamplesItsBytesHold) {
    const auto wav = testing::encodeWav(sine(3000, 1), 1, 22050, SF_FORMAT_IMA_ADPCM,
                                        ::testing::TempDir() + "kesto_short.wav");
    WaveFormat f;
    ASSERT_TRUE(WaveFormat::parse(wav.header.data(), uint32_t(wav.header.size()), f));
    const uint32_t perBlock = uint32_t(f.extra.at(0) | f.extra.at(1) << 8);
    const uint32_t length = f.blockAlign + 4 + 100;  // one block, then a header and 100 bytes
    ASSERT_LT(length, wav.data.size());
    PcmSound pcm;
    ASSERT_TRUE(sndfileDecoder().decode(f, wav.data.data(), length, pcm));
    // The second block's 4-byte header holds one sample itself, and each of the 100 bytes after it
    // holds two of 4 bits.
    EXPECT_EQ(pcm.samples.size(), perBlock + 1 + 200);
}

TEST(DamagedCompressedData, FailsOrDecodesWithoutReadingOutside) {
    const auto wav = testing::encodeWav(sine(3000, 1), 1, 22050, SF_FORMAT_IMA_ADPCM,
                                        ::testing::TempDir() + "kesto_damaged.wav");
    WaveFormat f;
    ASSERT_TRUE(WaveFormat::parse(wav.header.data(), uint32_t(wav.header.size()), f));
    PcmSound pcm;
    // Cut inside the first block, a block align larger than the data, no
    // channels, and noise.
    EXPECT_TRUE(sndfileDecoder().decode(f, wav.data.data(), 3, pcm) || pcm.samples.empty());
    WaveFormat wide = f;
    wide.blockAlign = 60000;
    sndfileDecoder().decode(wide, wav.data.data(), uint32_t(wav.data.size()), pcm);
    WaveFormat none = f;
    none.channels = 0;
    EXPECT_FALSE(sndfileDecoder().decode(none, wav.data.data(), uint32_t(wav.data.size()), pcm));
    std::vector<uint8_t> noise(999);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 37 + 11);
    WaveFormat mp3{85, 2, 22050, 4000, 1, 0, {}};
    sndfileDecoder().decode(mp3, noise.data(), uint32_t(noise.size()), pcm);
    // The fixed fields take 16 bytes and the count of extra bytes two more, so 17 bytes end in the
    // middle of that count.
    EXPECT_FALSE(WaveFormat::parse(wav.header.data(), 17, f));
    std::vector<uint8_t> claims = wav.header;
    // Offset 16 is the low byte of the count of extra bytes.
    claims[16] = 200;  // more extra bytes than there are
    EXPECT_FALSE(WaveFormat::parse(claims.data(), uint32_t(claims.size()), f));
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The empty braces are the end-of-stream iterator. A file that cannot be opened gives an empty
    // vector, which the size check in the test catches.
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Recorder, WritesWhatWasQueuedWithTheMusicTrackMixedIn) {
    // The clock stays at 0, so the recording cannot depend on what the devices have played.
    int64_t now = 0;
    headless::HeadlessPcmStream sound{[&] { return now; }}, music{[&] { return now; }};
    AudioOutputs outputs(sound, music, &sndfileDecoder());
    const std::string path = testing::ownTempName(::testing::TempDir() + "kesto_record.wav");
    outputs.configure(path);
    ASSERT_TRUE(outputs.waveOutput().open(mixerFormat()));
    const std::vector<int16_t> a = {100, -100, 32760, -32000, 5, 6};
    outputs.waveOutput().queue(0, reinterpret_cast<const uint8_t*>(a.data()), 12, 1);
    ASSERT_TRUE(outputs.musicStream().open(44100));
    const std::vector<int16_t> m = {10, 20, 1000, -1000, 30, 40, 50, 60};  // 4 frames at 44100: 2 at 22050
    // Halving the rate keeps the frames 10, 20 and 30, 40. The frame 1000, -1000 between them must
    // leave no trace in the mix.
    outputs.musicStream().write(m.data(), 4);
    std::string error;
    ASSERT_TRUE(outputs.finish(error)) << error;
    const std::vector<uint8_t> file = readFile(path);
    // 12 bytes of RIFF header, 8 + 18 for the format chunk and 8 for the data chunk's header make
    // 46; three stereo frames add 12.
    ASSERT_EQ(file.size(), 46u + 12);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    const auto word = [&](size_t at) { return uint16_t(file[at] | file[at + 1] << 8); };
    const auto dword = [&](size_t at) { return uint32_t(word(at) | uint32_t(word(at + 2)) << 16); };
    EXPECT_EQ(word(20), 1);         // PCM
    EXPECT_EQ(word(22), 2);         // stereo
    EXPECT_EQ(dword(24), 22050u);   // rate
    EXPECT_EQ(word(34), 16);        // bits
    EXPECT_EQ(dword(42), 12u);      // data bytes
    const auto sample = [&](size_t i) { return int16_t(word(46 + 2 * i)); };
    EXPECT_EQ(sample(0), 110);
    EXPECT_EQ(sample(1), -80);
    EXPECT_EQ(sample(2), 32767);  // 32760 + 30, clamped
    EXPECT_EQ(sample(3), -31960);
    // The music ended after two frames, so the third holds the sound alone.
    EXPECT_EQ(sample(4), 5);
}

// Doubling the rate puts a midpoint between neighbouring frames. The 150 lies between the last
// frame of the first write and the first of the second, so the recorder must remember its place
// and last frame across calls. Four frames give seven and not eight, since nothing follows 300 to
// interpolate towards.
TEST(Recorder, ResamplesAcrossWrites) {
    WaveRecorder r;
    const std::vector<int16_t> ramp = {0, 0, 100, 100, 200, 200, 300, 300};
    r.append(WaveRecorder::kMusicTrack, ramp.data(), 2, 11025);
    r.append(WaveRecorder::kMusicTrack, ramp.data() + 4, 2, 11025);
    const std::vector<int16_t> out = r.mixed();
    const std::vector<int16_t> want = {0, 0, 50, 50, 100, 100, 150, 150, 200, 200, 250, 250, 300, 300};
    EXPECT_EQ(out, want);
}

}  // namespace
}  // namespace kesto::platform
