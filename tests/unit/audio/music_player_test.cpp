// The music player's state machine over a scripted sequencer: where new
// music starts, pause across songs, the stalled end, repeat, the end
// notification, the retry back-off and the temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/music_player.h"

namespace kesto::audio {
namespace {

// A sequencer whose position only moves when the test says so.
class ScriptedSequencer final : public platform::Sequencer {
public:
    // Every attempt is counted and the file is read before the scripted result is decided. A test
    // can therefore still look at openedFile and bytes after a failed open, or after the player
    // has deleted the file.
    bool open(const std::string& file) override {
        ++opens;
        openedFile = file;
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!openSucceeds) return false;
        isOpen_ = true;
        playing = false;
        positionMs = 0;
        return true;
    }
    void close() override { isOpen_ = false; }
    bool isOpen() const override { return isOpen_; }
    bool play() override {
        ++plays;
        if (!playSucceeds) return false;
        playing = true;
        return true;
    }
    // The assignment yields false and the negation turns that into true, so pausing and stopping
    // always report success while clearing playing.
    bool pause() override { return !(playing = false); }
    bool stop() override { return !(playing = false); }
    // A seek leaves the device stopped, as open does. A test that finds playing true after a seek
    // has therefore proved that the player called play again.
    bool seek(int32_t ms) override {
        seeks.push_back(ms);
        positionMs = ms;
        playing = false;
        return true;
    }
    bool length(int32_t& out) override { return out = lengthMs, true; }
    bool position(int32_t& out) override { return out = positionMs, true; }
    // One notification is delivered for each time a test sets notify. The flag is cleared here, so
    // the next poll finds nothing and an end is not reported twice.
    bool service(int32_t& code) override {
        if (!notify) return false;
        notify = false;
        code = platform::kMusicSuccessful;
        return true;
    }

    bool openSucceeds = true, playSucceeds = true, playing = false, notify = false;
    int32_t lengthMs = 10000, positionMs = 0;
    int opens = 0, plays = 0;
    std::vector<int32_t> seeks;
    std::string openedFile;
    std::vector<uint8_t> bytes;

private:
    bool isOpen_ = false;
};

class MusicPlayerTest : public ::testing::Test {
protected:
    // The seven bytes are no complete MIDI file, only a recognisable start. That is enough because
    // the scripted device copies them without parsing.
    void SetUp() override {
        resetMusicPlayer();
        setSequencerDevice(&device);
        const std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 1, 2, 3};
        song = Music::fromBytes(bytes.data(), int32_t(bytes.size()));
    }
    // The player holds a pointer to device, which is a member of this fixture, so the pointer must
    // be taken back before the fixture is destroyed.
    void TearDown() override {
        resetMusicPlayer();
        setSequencerDevice(nullptr);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) musicTick();
    }
    ScriptedSequencer device;
    Music song;
};

TEST_F(MusicPlayerTest, PositionSetWhileClosedIsWhereTheNextMusicStarts) {
    seekMusic(5000);
    EXPECT_EQ(gMusic.positionMs, 5000);
    playMusic(song, false);
    ASSERT_TRUE(gMusic.open);
    EXPECT_EQ(device.seeks, std::vector<int32_t>{5000});
    EXPECT_TRUE(device.playing);
    EXPECT_FALSE(gMusic.paused);
    closeMusic();
    EXPECT_EQ(gMusic.positionMs, 0);
    EXPECT_EQ(gMusic.lengthMs, kMusicLengthClosed);
}

TEST_F(MusicPlayerTest, LengthIsADayWhileClosedAndTheDevicesLengthClampedWhileOpen) {
    EXPECT_EQ(gMusic.lengthMs, 86400000);
    // Each round plays over the music still open from the round before, so the length has to be
    // read again at every open. A reported 0 becomes 1, and 90000000 is cut to the 86400000 of a
    // day.
    for (const auto& [reported, kept] : std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {3200, 3200}, {90000000, 86400000}}) {
        device.lengthMs = reported;
        playMusic(song, false);
        EXPECT_EQ(gMusic.lengthMs, kept) << reported;
    }
}

TEST_F(MusicPlayerTest, PausedMusicMakesTheNextMusicLoadPausedAtItsStart) {
    playMusic(song, false);
    device.positionMs = 3000;
    ticks(1);
    toggleMusicPause();
    EXPECT_TRUE(gMusic.paused);
    EXPECT_FALSE(device.playing);
    // The count is compared, not just the playing flag, because a start followed at once by a
    // pause would leave the flag false as well.
    const int playsBefore = device.plays;
    playMusic(song, false);
    EXPECT_TRUE(gMusic.open);
    EXPECT_TRUE(gMusic.paused);
    EXPECT_EQ(device.plays, playsBefore);  // not started
    EXPECT_EQ(gMusic.positionMs, 0);
    // Opening already puts the device at 0, so no seek is needed. One here would mean that the old
    // position of 3000 had been carried over to the new music.
    EXPECT_TRUE(device.seeks.empty());
    toggleMusicPause();
    EXPECT_TRUE(device.playing);
}

TEST_F(MusicPlayerTest, MusicStalledInItsLast20MsEndsAfter72FurtherTicks) {
    playMusic(song, false);
    // With a length of 10000 this is 9985, inside the last 20 ms. The first tick records the
    // position, the next 72 see it unchanged with the music still open, and the one after that
    // closes it.
    device.positionMs = device.lengthMs - 15;  // never gets further, never notifies
    ticks(1);                                  // first seen there
    ticks(72);
    EXPECT_TRUE(gMusic.open);
    ticks(1);
    EXPECT_FALSE(gMusic.open);
    EXPECT_EQ(gMusic.positionMs, 0);
}

TEST_F(MusicPlayerTest, MusicStoppedEarlierThanItsLast20MsNeverEndsByItself) {
    playMusic(song, false);
    // This is 9979, one millisecond outside the final stretch. The 200 ticks are far more than the
    // 74 that end the music in the stalled case.
    device.positionMs = device.lengthMs - 21;
    ticks(200);
    EXPECT_TRUE(gMusic.open);
}

TEST_F(MusicPlayerTest, EndNotificationEndsTheMusicOnTheSameTick) {
    playMusic(song, false);
    device.notify = true;
    ticks(1);
    EXPECT_FALSE(gMusic.open);
    EXPECT_FALSE(gMusic.endPending);
    EXPECT_FALSE(gMusic.paused);  // ended, not paused: the next music plays at once
}

// Calling musicNotified directly lets two notifications arrive with no tick between them. The
// first only sets endPending; the second finds it set and ends the music there and then. Clearing
// seeks in between leaves just the restart's seek to compare.
TEST_F(MusicPlayerTest, SecondNotificationBeforeAPollEndsAtOnce) {
    playMusic(song, true);
    musicNotified(platform::kMusicSuccessful);
    EXPECT_TRUE(gMusic.endPending);
    device.seeks.clear();
    musicNotified(platform::kMusicSuccessful);
    EXPECT_EQ(device.seeks, std::vector<int32_t>{0});  // musicEnded ran: repeat from 0
    musicNotified(platform::kMusicAborted);              // only a successful end counts
    EXPECT_TRUE(gMusic.endPending);
}

TEST_F(MusicPlayerTest, RepeatingMusicRestartsFromZeroAtItsEnd) {
    playMusic(song, true);
    device.positionMs = 9000;
    ticks(1);
    EXPECT_EQ(gMusic.positionMs, 9000);
    device.notify = true;
    ticks(1);
    EXPECT_TRUE(gMusic.open);
    EXPECT_FALSE(gMusic.paused);
    EXPECT_TRUE(device.playing);
    EXPECT_EQ(device.seeks.back(), 0);
    EXPECT_EQ(gMusic.positionMs, 0);
}

TEST_F(MusicPlayerTest, SeekClampsIntoTheMusicAndKeepsPlaying) {
    playMusic(song, false);
    // The length is 10000, so the last position that can be reached is 9999, one below the length,
    // and negative requests land on 0.
    for (const auto& [asked, got] : std::vector<std::pair<int32_t, int32_t>>{{-5, 0}, {4000, 4000}, {10000, 9999}}) {
        seekMusic(asked);
        EXPECT_EQ(device.seeks.back(), got);
        EXPECT_EQ(gMusic.positionMs, got);
        EXPECT_TRUE(device.playing);
        EXPECT_FALSE(gMusic.paused);
    }
    toggleMusicPause();
    seekMusic(2000);
    EXPECT_FALSE(device.playing);
    EXPECT_TRUE(gMusic.paused);
}

TEST_F(MusicPlayerTest, FailedOpenIgnoresPlayRequestsFor91Ticks) {
    device.openSucceeds = false;
    playMusic(song, false);
    EXPECT_FALSE(gMusic.open);
    EXPECT_EQ(gMusic.retry, 90);
    EXPECT_FALSE(std::filesystem::exists(device.openedFile));  // the file went with the failure
    EXPECT_TRUE(gMusic.tempFile.empty());
    device.openSucceeds = true;
    // Play requests are still refused when the counter stands at 0; it has to fall to -1 first.
    // That is why the second open needs 91 ticks and not 90.
    ticks(90);  // retry 90 -> 0
    playMusic(song, false);
    EXPECT_EQ(device.opens, 1);
    ticks(1);  // -1
    playMusic(song, false);
    EXPECT_EQ(device.opens, 2);
    EXPECT_TRUE(gMusic.open);
}

TEST_F(MusicPlayerTest, FailedStartIsRetriedWhenTheBackOffRunsOut) {
    device.playSucceeds = false;
    playMusic(song, false);
    EXPECT_TRUE(gMusic.open);
    EXPECT_TRUE(gMusic.paused);
    EXPECT_EQ(gMusic.retry, 90);
    device.playSucceeds = true;
    // Unlike a failed open, a failed start keeps the music open and paused. After 89 ticks the
    // counter is 1, and the tick that brings it to 0 starts the device without a new request.
    ticks(89);
    EXPECT_FALSE(device.playing);
    ticks(1);
    EXPECT_TRUE(device.playing);
    EXPECT_FALSE(gMusic.paused);
}

TEST_F(MusicPlayerTest, TheMusicLivesInAKesTemporaryFileUntilClosed) {
    ::setenv("TMPDIR", ::testing::TempDir().c_str(), 1);
    playMusic(song, false);
    ::unsetenv("TMPDIR");
    // The path is copied because gMusic.tempFile changes with the next music and is emptied on
    // closing, while the test still has to ask whether this file exists.
    const std::filesystem::path file = gMusic.tempFile;
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.filename().string().substr(0, 3), "KES");
    EXPECT_EQ(std::filesystem::path(::testing::TempDir()) / file.filename(), file);
    EXPECT_EQ(device.bytes, std::vector<uint8_t>(song.data(), song.data() + song.size()));
    EXPECT_TRUE(std::filesystem::exists(file));
    playMusic(song, false);  // the next music has a file of its own
    EXPECT_FALSE(std::filesystem::exists(file));
    const std::filesystem::path second = gMusic.tempFile;
    closeMusic();
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_TRUE(gMusic.tempFile.empty());
}

TEST_F(MusicPlayerTest, NoTemporaryDirectoryIsAFailedStart) {
    ::setenv("TMPDIR", "/nonexistent/kesto", 1);
    playMusic(song, false);
    ::unsetenv("TMPDIR");
    EXPECT_FALSE(gMusic.open);
    // The failure comes before the sequencer is reached, as there is no file to hand it, yet the
    // back-off is the same 90 ticks as for a failed open.
    EXPECT_EQ(device.opens, 0);
    EXPECT_EQ(gMusic.retry, 90);
}

}  // namespace
}  // namespace kesto::audio
