// The desktop CD drive through libcdio: the disc's table of contents, the
// tray, and the audio read digitally, sector by sector, into a stream of its
// own (44100 Hz, as on the disc) a little ahead of what it has played. Like
// a drive's own audio, playing goes on after the program's handle is closed;
// service() keeps it fed on every tick. Without a drive (or without
// libcdio in the build) open() fails and the player backs off.
#pragma once
#include <cstdint>
#include <string>

#include "platform/cd_audio.h"
#include "platform/desktop/desktop_audio.h"

namespace kesto::platform::desktop {

class DesktopCd final : public CdAudio {
public:
    ~DesktopCd() override;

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

    void service();

private:
    bool connected();
    bool hasDisc();
    int32_t head();  // the sector under the head
    bool sectorOf(const CdTrackTime& t, int32_t& lsn);
    bool start(int32_t lsn, bool playing);

    void* cdio_ = nullptr;  // CdIo_t
    bool open_ = false;
    CdMode mode_ = CdMode::Stopped;
    int32_t headLsn_ = 0;    // while not playing
    int32_t baseLsn_ = 0;    // while playing: the sector at baseFrame_
    int32_t readLsn_ = 0;    // the next sector to read
    int32_t endLsn_ = 0;     // the lead-out
    uint64_t baseFrame_ = 0;
    SdlPcmStream stream_;
};

}  // namespace kesto::platform::desktop
