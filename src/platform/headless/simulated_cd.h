// The headless CD drive: a simulated audio disc whose track lengths come
// from the run options (--cd-tracks). Its head moves on the backend's clock
// while it plays, so position and mode follow virtual time. The first track
// begins after the usual two-second lead-in; the disc is silent. Without
// tracks there is no drive and open() fails.
#pragma once
#include <functional>
#include <vector>

#include "platform/cd_audio.h"

namespace kesto::platform::headless {

inline constexpr int32_t kLeadInMs = 2000;

class SimulatedCd final : public CdAudio {
public:
    // The clock gives the time in microseconds.
    explicit SimulatedCd(std::function<int64_t()> clock) : clock_(std::move(clock)) {}

    // A drive holding a disc with these track lengths (ms); none: no drive.
    // The door is closed and the head at the first track.
    void insert(const std::vector<int32_t>& trackMs);

    bool open() override;
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }

    bool mode(CdMode& out) override;
    bool position(int32_t& outMs) override;
    bool trackPosition(CdTrackTime& out) override;
    bool mediaStart(int32_t& outMs) override;
    bool discLength(int32_t& outMs) override;
    bool trackCount(int32_t& out) override;
    bool trackLength(int32_t track, int32_t& outMs) override;

    bool play(int32_t fromMs) override;
    bool playTrack(const CdTrackTime& from) override;
    bool resume() override;
    bool seek(int32_t ms) override;
    bool seekTrack(const CdTrackTime& to) override;
    bool pause() override;
    bool stop() override;
    bool setDoorOpen(bool open) override;

    bool doorOpen() const { return doorOpen_; }

private:
    bool ready() const { return open_ && !doorOpen_ && !starts_.empty(); }
    int32_t endMs() const { return starts_.back(); }
    int32_t head();  // moves the head to now
    bool absolute(const CdTrackTime& t, int32_t& ms) const;
    bool moveTo(int32_t ms, bool playing);

    std::function<int64_t()> clock_;
    std::vector<int32_t> starts_;  // track n starts at starts_[n-1]; the last entry is the disc's end
    bool open_ = false, doorOpen_ = false;
    CdMode mode_ = CdMode::Stopped;
    int32_t headMs_ = kLeadInMs;
    int64_t headTime_ = 0;  // clock time at which the head was at headMs_
};

}  // namespace kesto::platform::headless
