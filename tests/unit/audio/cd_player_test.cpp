// The CD player over the simulated drive on a clock the test moves: track
// wrapping, positions from the first track and within a track, the 18-tick
// refresh with 55 ms steps between, closing by itself, the open back-off
// and the door.
#include <gtest/gtest.h>

#include <vector>

#include "audio/cd_player.h"
#include "platform/headless/simulated_cd.h"

namespace kesto::audio {
namespace {

using platform::headless::kLeadInMs;

class CdPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetCdPlayer();
        setCdDevice(&drive);
    }
    void TearDown() override {
        resetCdPlayer();
        setCdDevice(nullptr);
    }
    void insert(std::vector<int32_t> tracks) { drive.insert(tracks); }
    // One timer tick of 60 ms.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            nowMicros += 60000;
            cdTick();
        }
    }
    int32_t drivePosition() {
        int32_t ms = -1;
        drive.position(ms);
        return ms;
    }
    int64_t nowMicros = 0;
    platform::headless::SimulatedCd drive{[this] { return nowMicros; }};
};

TEST_F(CdPlayerTest, TrackNumbersWrapIntoTheDisc) {
    insert(std::vector<int32_t>(12, 100000));
    for (const auto& [asked, played] : std::vector<std::pair<int32_t, int32_t>>{{0, 12}, {13, 1}, {-12, 12}, {25, 1}, {7, 7}}) {
        cdPlayTrack(asked);
        ASSERT_TRUE(refreshCd());
        EXPECT_EQ(gCd.currentTrack, played) << asked;
        EXPECT_TRUE(gCd.playing);
    }
    EXPECT_EQ(wrapTrack(INT32_MIN, 12), 4);  // NaN operands come as INT32_MIN
}

TEST_F(CdPlayerTest, DiscInformationIsReadOnceFromTheDrive) {
    insert({180000, 240500, 60000});
    ASSERT_TRUE(refreshCd());
    EXPECT_TRUE(gCd.discInfoValid);
    EXPECT_EQ(gCd.firstTrackStart, kLeadInMs);
    EXPECT_EQ(gCd.discLength, 480500);
    EXPECT_EQ(gCd.trackCount, 3);
    EXPECT_EQ(gCd.currentTrack, 1);
    EXPECT_EQ(gCd.currentTrackLength, 180000);
    EXPECT_FALSE(gCd.playing);
    EXPECT_FALSE(gCd.paused);
    cdSetTrack(2);  // not playing: seeks
    ASSERT_TRUE(refreshCd());
    EXPECT_EQ(gCd.currentTrack, 2);
    EXPECT_EQ(gCd.currentTrackLength, 240500);
    EXPECT_EQ(gCd.cdPosition, 180000);
    EXPECT_TRUE(gCd.paused);  // stopped more than 800 ms into the disc
    EXPECT_FALSE(gCd.playing);
}

TEST_F(CdPlayerTest, PositionFromTheFirstTrackWrapsIntoTheDisc) {
    insert({60000});
    for (const auto& [asked, got] : std::vector<std::pair<int32_t, int32_t>>{
             {-1000, 59000}, {60000, 0}, {61000, 1000}, {-121000, 59000}, {INT32_MIN, 36352}}) {
        cdSetPosition(asked);
        EXPECT_EQ(drivePosition(), kLeadInMs + got) << asked;
        ASSERT_TRUE(refreshCd());
        EXPECT_EQ(gCd.cdPosition, got) << asked;
    }
}

TEST_F(CdPlayerTest, TrackPositionTargetEncoding) {
    EXPECT_EQ(trackPositionTarget(1, 61500), 1u | 1u << 8 | 1u << 16 | 38u << 24);
    EXPECT_EQ(trackPositionTarget(3, 0), 3u);
    EXPECT_EQ(trackPositionTarget(2, 59999) >> 24, 75u);  // beyond the 75 frames of a second
}

TEST_F(CdPlayerTest, TrackPositionGoesWithinTheCurrentTrack) {
    insert({100000, 200000});
    cdSetTrack(2);
    cdSetTrackPosition(61500);
    ASSERT_TRUE(refreshCd());
    EXPECT_EQ(gCd.currentTrack, 2);
    EXPECT_EQ(drivePosition(), kLeadInMs + 100000 + 61506);  // frame 38 is at 506 ms
    EXPECT_EQ(gCd.trackPosition, 61493);                     // read back as frame 37 of the drive
    cdSetTrackPosition(10999);  // frame 75: the drive takes it as the next second
    EXPECT_EQ(drivePosition(), kLeadInMs + 100000 + 11000);
    cdSetTrack(1);
    cdSetTrackPosition(500000);  // clamped to 99999 ms: 1:39 and frame 75, the start of track 2
    EXPECT_EQ(drivePosition(), kLeadInMs + 100000);
    cdSetTrack(2);
    cdSetTrackPosition(500000);  // the same at the end of the disc: the drive refuses, the head stays
    EXPECT_EQ(drivePosition(), kLeadInMs + 100000);
}

TEST_F(CdPlayerTest, PositionsAdvance55MsPerTickBetweenRefreshesOf18Ticks) {
    insert({300000});
    cdPlayTrack(1);
    ASSERT_TRUE(refreshCd());
    EXPECT_EQ(gCd.refreshCountdown, 18);
    const int32_t start = gCd.cdPosition;
    ticks(16);
    EXPECT_TRUE(refreshCd());  // no reading: the countdown is still 2
    EXPECT_EQ(gCd.cdPosition, start + 16 * 55);
    EXPECT_EQ(gCd.trackPosition, start + 16 * 55);
    ticks(1);  // the countdown is 1: no step
    EXPECT_EQ(gCd.cdPosition, start + 16 * 55);
    ticks(1);
    ASSERT_TRUE(refreshCd());  // 0: read from the drive, which played 18 ticks of 60 ms
    EXPECT_EQ(gCd.cdPosition, start + 18 * 60);
    EXPECT_EQ(gCd.refreshCountdown, 18);
}

TEST_F(CdPlayerTest, DeviceClosesItself48TicksAfterTheLastRefresh) {
    insert({300000});
    ASSERT_TRUE(refreshCd());
    ticks(47);
    EXPECT_TRUE(drive.isOpen());
    EXPECT_TRUE(gCd.discInfoValid);
    ticks(1);
    EXPECT_FALSE(drive.isOpen());
    EXPECT_FALSE(gCd.discInfoValid);
    cdStop();  // any element opens it again
    EXPECT_TRUE(drive.isOpen());
}

TEST_F(CdPlayerTest, ACommandWithoutRefreshClosesAfter30Ticks) {
    insert({300000});
    cdPlayTrack(1);
    EXPECT_EQ(gCd.refreshCountdown, 0);
    ticks(29);
    EXPECT_TRUE(drive.isOpen());
    ticks(1);
    EXPECT_FALSE(drive.isOpen());
}

TEST_F(CdPlayerTest, NoDriveBacksOffFor54Ticks) {
    insert({});
    EXPECT_FALSE(refreshCd());
    EXPECT_EQ(gCd.openBackOff, 54);
    EXPECT_EQ(gCd.discLength, 3600000);  // the defaults
    EXPECT_EQ(gCd.trackCount, 1);
    insert({60000});  // a drive appears: not tried until the back-off is over
    ticks(53);
    EXPECT_FALSE(refreshCd());
    EXPECT_FALSE(drive.isOpen());
    ticks(1);
    EXPECT_TRUE(refreshCd());
    EXPECT_EQ(gCd.discLength, 60000);
}

TEST_F(CdPlayerTest, OpenDoorResetsTheDiscInformation) {
    insert({100000, 100000});
    cdPlayTrack(2);
    ASSERT_TRUE(refreshCd());
    EXPECT_TRUE(gCd.discInfoValid);
    cdDoorToggle();  // valid disc information: opens
    EXPECT_TRUE(drive.doorOpen());
    EXPECT_FALSE(refreshCd());
    EXPECT_FALSE(gCd.discInfoValid);
    EXPECT_EQ(gCd.trackCount, 1);
    EXPECT_EQ(gCd.currentTrack, 1);
    EXPECT_FALSE(gCd.playing);
    cdDoorToggle();  // closes
    EXPECT_FALSE(drive.doorOpen());
    EXPECT_TRUE(refreshCd());
    EXPECT_EQ(gCd.trackCount, 2);
}

TEST_F(CdPlayerTest, PauseTogglesBetweenPlayAndPauseAndStopReturnsToTheFirstTrack) {
    insert({100000});
    cdPlayTrack(1);
    ticks(10);
    cdPauseToggle();
    ASSERT_TRUE(refreshCd());
    EXPECT_TRUE(gCd.paused);
    EXPECT_FALSE(gCd.playing);
    const int32_t at = gCd.cdPosition;
    ticks(5);
    cdPauseSet(true);  // already paused: nothing
    ASSERT_TRUE(refreshCd());
    EXPECT_EQ(gCd.cdPosition, at);
    cdPauseSet(false);
    ASSERT_TRUE(refreshCd());
    EXPECT_TRUE(gCd.playing);
    cdStop();
    ASSERT_TRUE(refreshCd());
    EXPECT_EQ(gCd.cdPosition, 0);
    EXPECT_FALSE(gCd.playing);
    EXPECT_FALSE(gCd.paused);
    cdPauseToggle();  // neither playing nor paused: nothing
    ASSERT_TRUE(refreshCd());
    EXPECT_FALSE(gCd.playing);
}

TEST_F(CdPlayerTest, PlayingToTheEndOfTheDiscStops) {
    insert({1000});
    cdPlayTrack(1);
    ticks(40);
    ASSERT_TRUE(refreshCd());
    EXPECT_FALSE(gCd.playing);
    EXPECT_EQ(gCd.cdPosition, 1000);
    EXPECT_TRUE(gCd.paused);  // stopped past 800 ms
}

}  // namespace
}  // namespace kesto::audio
