// The FluidSynth sequencer on a stream that plays whatever the test lets
// it: length from the tempo map, position from the frames played, pause,
// seek, the end notification, and refusing damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/fluid_sequencer.h"
#include "unit/audio/midi_builder.h"
#include "unit/platform/test_streams.h"

namespace kesto::platform {
namespace {

using test::ManualStream;

// Drives a FluidSequencer against a ManualStream that moves on only when a test calls advance, so
// positions and tick counts can be compared exactly. The fixture lends the sequencer its own
// stream and lets it render 130 ms ahead; tests open a tune from memory, play it, and alternate
// advance with service until the end code arrives. Fixture tests are skipped when the SoundFont
// cannot be read. The last test stands outside the fixture because it wants the font to be
// missing.
class FluidSequencerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::ifstream(soundFontPath())) GTEST_SKIP() << "no SoundFont at " << soundFontPath();
    }
    bool openTune() {
        const std::vector<uint8_t> tune = test::tuneWithTempoChange();
        return sequencer.openBytes(tune.data(), tune.size());
    }
    // Ticks of 60 ms until the end notification; -1 when none came.
    int ticksToEnd(int limit) {
        // Advancing comes before service, so the tick returned is the first whose played frames
        // reach the end. An end with any other code also gives -1.
        for (int t = 1; t <= limit; ++t) {
            stream.advance(60);
            int32_t code = 0;
            if (sequencer.service(code)) return code == kMusicSuccessful ? t : -1;
        }
        return -1;
    }
    ManualStream stream;
    // Declared after stream, so the sequencer is destroyed first and never outlives the stream it
    // points to.
    FluidSequencer sequencer{[this] { return &stream; }, 130};
};

TEST_F(FluidSequencerTest, PlaysTheTuneToItsEndAtItsLength) {
    ASSERT_TRUE(openTune());
    int32_t length = 0;
    ASSERT_TRUE(sequencer.length(length));
    EXPECT_EQ(length, test::kTuneLengthMs);
    ASSERT_TRUE(sequencer.play());
    const int end = ticksToEnd(200);
    // Rounds up: a 3200 ms tune gives 3259 / 60 = 54 ticks, and 54 * 60 = 3240 is the first
    // multiple past the end.
    EXPECT_EQ(end, (test::kTuneLengthMs + 59) / 60);  // the first tick at or after the end
    int32_t position = 0;
    EXPECT_TRUE(sequencer.position(position));
    EXPECT_EQ(position, test::kTuneLengthMs);
    // An exact count: rendering must stop at the end and not pad the last block.
    EXPECT_EQ(stream.writtenFrames(), uint64_t(test::kTuneLengthMs) * kMusicRate / 1000);
    const int16_t loudest = *std::max_element(stream.samples.begin(), stream.samples.end());
    EXPECT_GT(loudest, 1000);  // notes sounded
}

TEST_F(FluidSequencerTest, PositionFollowsThePlayedFramesAndStopsWhilePaused) {
    ASSERT_TRUE(openTune());
    ASSERT_TRUE(sequencer.play());
    stream.advance(100);
    int32_t position = 0;
    sequencer.position(position);
    EXPECT_EQ(position, 100);
    // No service call refills the stream here, so after the first 100 ms only 30 are left to play.
    stream.advance(1000);  // only 130 ms were rendered ahead
    sequencer.position(position);
    EXPECT_EQ(position, 130);
    ASSERT_TRUE(sequencer.pause());
    const uint64_t written = stream.writtenFrames();
    int32_t code = 0;
    EXPECT_FALSE(sequencer.service(code));
    EXPECT_EQ(stream.writtenFrames(), written);  // nothing rendered while paused
    sequencer.position(position);
    EXPECT_EQ(position, 130);
    ASSERT_TRUE(sequencer.seek(3000));
    ASSERT_TRUE(sequencer.play());
    EXPECT_EQ(ticksToEnd(10), 4);  // 200 ms left
}

TEST_F(FluidSequencerTest, DamagedOrMissingFilesDoNotOpen) {
    std::vector<uint8_t> tune = test::tuneWithTempoChange();
    tune.resize(tune.size() - 5);
    EXPECT_FALSE(sequencer.openBytes(tune.data(), tune.size()));
    EXPECT_FALSE(sequencer.isOpen());
    EXPECT_FALSE(sequencer.open("/nonexistent/song.mid"));
    int32_t position = 0;
    EXPECT_FALSE(sequencer.position(position));
    EXPECT_FALSE(sequencer.play());
}

TEST(FluidSequencerSoundFont, MissingSoundFontFailsEveryOpenWithOneMessage) {
    const char* before = std::getenv("KESTO_SOUNDFONT");
    // A copy is needed because setenv may invalidate the pointer getenv returned.
    const std::string saved = before ? before : "";
    ::setenv("KESTO_SOUNDFONT", "/nonexistent/gm.sf2", 1);
    ManualStream stream;
    FluidSequencer sequencer{[&] { return &stream; }, 130};
    const std::vector<uint8_t> tune = test::tuneWithTempoChange();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(sequencer.openBytes(tune.data(), tune.size()));
    EXPECT_FALSE(sequencer.openBytes(tune.data(), tune.size()));
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Restored before the checks, since the environment is shared with every later test in the
    // process.
    if (before) ::setenv("KESTO_SOUNDFONT", saved.c_str(), 1);
    else ::unsetenv("KESTO_SOUNDFONT");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("/nonexistent/gm.sf2"), std::string::npos) << err;
}

}  // namespace
}  // namespace kesto::platform
