// The audio services behind the tick's work word: after a stretch of idle
// ticks the tick no longer calls them, and what then gives them work again
// (a failed play, a failed refresh) runs its back-off through the tick to
// the tick, as when every tick called them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/cd_player.h"
#include "audio/music_player.h"
#include "audio/sound_output.h"
#include "graphics/redraw.h"
#include "host/tick_work.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/simulated_cd.h"
#include "unit/audio/sound_samples.h"

namespace kesto::audio {
namespace {

// A sequencer that never opens.
class AbsentSequencer final : public platform::Sequencer {
public:
    bool open(const std::string&) override { return ++opens, false; }
    void close() override {}
    bool isOpen() const override { return false; }
    bool play() override { return false; }
    bool pause() override { return false; }
    bool stop() override { return false; }
    bool seek(int32_t) override { return false; }
    bool length(int32_t&) override { return false; }
    bool position(int32_t&) override { return false; }
    bool service(int32_t&) override { return false; }
    int opens = 0;
};

void refillTheOutput() { soundOutput().refill(); }

constexpr uint32_t kAudioWork = host::kSoundWork | host::kMusicWork | host::kCdWork;

class AudioTickWork : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setBackend(nullptr);
        backend.reset();
        platform::RunOptions o;
        o.noAudioDevice = true;
        std::string error;
        ASSERT_TRUE(backend.configure(o, error)) << error;
        soundOutput().reset();
        resetMusicPlayer();
        setSequencerDevice(&sequencer);
        resetCdPlayer();
        setCdDevice(&drive);
        saved = gfx::tickHooks;
        gfx::tickHooks = {};
        gfx::tickHooks.sound = &refillTheOutput;
        gfx::tickHooks.music = &musicTick;
        gfx::tickHooks.cdAudio = &cdTick;
        gfx::tickHooks.gated = kAudioWork;
        gfx::setPaused(true);  // the services only: no sprites, no redraw
    }
    void TearDown() override {
        gfx::setPaused(false);
        gfx::tickHooks = saved;
        host::tickWork = host::kAllTickWork;
        soundOutput().reset();
        resetMusicPlayer();
        setSequencerDevice(nullptr);
        resetCdPlayer();
        setCdDevice(nullptr);
        backend.reset();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            nowMicros += 60000;
            gfx::tick();
        }
    }
    // A run's first ticks find every audio service idle (the CD's refresh
    // counter runs down to its floor first).
    void idleStretch() {
        ticks(1100);
        ASSERT_EQ(host::tickWork & kAudioWork, 0u) << "idle services are still called";
    }

    platform::headless::HeadlessBackend& backend = platform::headless::headlessBackend();
    gfx::TickHooks saved;
    AbsentSequencer sequencer;
    int64_t nowMicros = 0;
    platform::headless::SimulatedCd drive{[this] { return nowMicros; }};
};

TEST_F(AudioTickWork, TheSoundBackOffRunsThirtySixTicksAfterAnIdleStretch) {
    idleStretch();
    const Sound s = testing::pcm(std::vector<int16_t>(1000, 100));
    SoundOutput& out = soundOutput();
    out.playSound(s, 1, 0, 1, 1, true);  // no device: backs off
    ASSERT_EQ(out.backOff(), kBackOffTicks);
    ticks(35);
    out.playSound(s, 1, 0, 1, 1, true);  // ignored
    EXPECT_EQ(out.backOff(), 1);
    ticks(1);
    out.playSound(s, 1, 0, 1, 1, true);  // tried again
    EXPECT_EQ(out.backOff(), kBackOffTicks);
    ticks(kBackOffTicks);
    EXPECT_EQ(out.backOff(), 0);
    ticks(3);
    EXPECT_EQ(host::tickWork & host::kSoundWork, 0u);
}

TEST_F(AudioTickWork, TheMusicRetryRunsNinetyOneTicksAfterAnIdleStretch) {
    idleStretch();
    const std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 1, 2, 3};
    const Music song = Music::fromBytes(bytes.data(), int32_t(bytes.size()));
    playMusic(song, false);
    ASSERT_EQ(sequencer.opens, 1);
    ticks(90);
    playMusic(song, false);  // still backing off
    EXPECT_EQ(sequencer.opens, 1);
    ticks(1);
    playMusic(song, false);
    EXPECT_EQ(sequencer.opens, 2);
}

TEST_F(AudioTickWork, TheCdBackOffRunsFiftyFourTicksAfterAnIdleStretch) {
    idleStretch();
    drive.insert({});
    EXPECT_FALSE(refreshCd());
    ASSERT_EQ(gCd.openBackOff, 54);
    drive.insert({60000});
    ticks(53);
    EXPECT_FALSE(refreshCd());
    ticks(1);
    EXPECT_TRUE(refreshCd());
    EXPECT_EQ(gCd.discLength, 60000);
}

}  // namespace
}  // namespace kesto::audio
