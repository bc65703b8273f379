// The libcdio drive. Addresses are logical sectors (75 a second); the
// milliseconds of the device interface count from the start of the disc,
// two seconds (150 sectors) before sector 0.
#include "platform/desktop/desktop_cd.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#ifdef KESTO_HAVE_CDIO
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>
#endif

namespace kesto::platform::desktop {

#ifdef KESTO_HAVE_CDIO

namespace {

// Plays a disc by reading its sectors digitally and writing them to an SDL stream. start() places
// the head and notes which stream frame belongs to the first sector; service() then keeps the
// stream about 19 sectors ahead, and head() turns the frames played back into a sector. The
// queries call hasDisc() first, which also refreshes endLsn_, the limit the other calculations
// rely on. While nothing plays, headLsn_ alone holds the position.
constexpr int32_t kSectorFrames = 588;  // 2352 bytes of 16-bit stereo
constexpr int32_t kPregap = 150;
constexpr int32_t kLeadSectors = 19;  // a quarter of a second ahead
constexpr uint32_t kCdRate = 44100;

// Both conversions truncate: 151 sectors become 2013 ms, and 2013 ms become 150 sectors.
int32_t toMs(int64_t sectors) { return int32_t(sectors * 1000 / 75); }
int32_t toSectors(int64_t ms) { return int32_t(ms * 75 / 1000); }

CdIo_t* handle(void* p) { return static_cast<CdIo_t*>(p); }

void quiet(cdio_log_level_t, const char*) {}

}  // namespace

DesktopCd::~DesktopCd() {
    // The stream is closed before the drive handle that fed it is released.
    stream_.close();
    if (cdio_) cdio_destroy(handle(cdio_));
}

bool DesktopCd::connected() {
    // The handle is opened on first use and kept. After a failure it stays null, so the next call
    // tries again and finds a drive connected later.
    if (cdio_) return true;
    cdio_log_set_handler(&quiet);  // libcdio would write to standard error
    cdio_ = cdio_open(nullptr, DRIVER_DEVICE);
    return cdio_ != nullptr;
}

bool DesktopCd::open() {
    // open_ just admits the program's calls; the handle lives on past close(), which lets
    // service() go on reading.
    open_ = connected();
    return open_;
}

bool DesktopCd::hasDisc() {
    if (!connected()) return false;
    const track_t n = cdio_get_num_tracks(handle(cdio_));
    if (n == CDIO_INVALID_TRACK || n == 0) return false;
    // The lead-out is read again each time, so endLsn_ follows a change of disc.
    endLsn_ = cdio_get_track_lsn(handle(cdio_), CDIO_CDROM_LEADOUT_TRACK);
    return endLsn_ > 0;
}

int32_t DesktopCd::head() {
    if (mode_ != CdMode::Playing) return headLsn_;
    const uint64_t played = stream_.playedFrames();
    // With baseLsn_ 1000, baseFrame_ 5880 and 11760 frames played, 5880 frames or 10 sectors have
    // passed, giving sector 1010. The min keeps the unsigned difference from wrapping below zero.
    const int32_t at = baseLsn_ + int32_t((played - std::min(played, baseFrame_)) / kSectorFrames);
    // The end counts as reached when the last sector has been both read and heard; the mode then
    // changes here, so asking for the head can stop the playing.
    if (at >= endLsn_ && readLsn_ >= endLsn_ && played >= stream_.writtenFrames()) {
        mode_ = CdMode::Stopped;
        headLsn_ = endLsn_;
        return headLsn_;
    }
    return std::min(at, endLsn_);
}

bool DesktopCd::mode(CdMode& out) {
    if (!open_) return false;
    if (mmc_get_tray_status(handle(cdio_)) == 1) return out = CdMode::Open, true;
    if (!hasDisc()) return out = CdMode::NotReady, true;
    // Called for its side effect: it turns Playing into Stopped once the disc has run out.
    head();
    out = mode_;
    return true;
}

bool DesktopCd::position(int32_t& outMs) {
    if (!open_ || !hasDisc()) return false;
    outMs = toMs(head() + kPregap);
    return true;
}

bool DesktopCd::trackPosition(CdTrackTime& out) {
    if (!open_ || !hasDisc()) return false;
    const lsn_t at = head();
    // The search runs down from the last track to the first one that starts at or before the head.
    // If none does, the first track is kept and the max below gives zero.
    track_t t = cdio_get_last_track_num(handle(cdio_));
    const track_t first = cdio_get_first_track_num(handle(cdio_));
    while (t > first && cdio_get_track_lsn(handle(cdio_), t) > at) --t;
    const int32_t within = std::max(0, at - cdio_get_track_lsn(handle(cdio_), t));
    // 10000 sectors into a track give 2 minutes, 13 seconds and 25 frames.
    out = {int32_t(t), within / (75 * 60), within / 75 % 60, within % 75};
    return true;
}

bool DesktopCd::mediaStart(int32_t& outMs) {
    if (!open_ || !hasDisc()) return false;
    // A first track at sector 0 is reported as 2000 ms.
    outMs = toMs(cdio_get_track_lsn(handle(cdio_), cdio_get_first_track_num(handle(cdio_))) + kPregap);
    return true;
}

bool DesktopCd::discLength(int32_t& outMs) {
    if (!open_ || !hasDisc()) return false;
    outMs = toMs(endLsn_ - cdio_get_track_lsn(handle(cdio_), cdio_get_first_track_num(handle(cdio_))));
    return true;
}

bool DesktopCd::trackCount(int32_t& out) {
    if (!open_ || !hasDisc()) return false;
    out = cdio_get_num_tracks(handle(cdio_));
    return true;
}

bool DesktopCd::trackLength(int32_t track, int32_t& outMs) {
    if (!open_ || !hasDisc() || track < cdio_get_first_track_num(handle(cdio_)) ||
        track > cdio_get_last_track_num(handle(cdio_)))
        return false;
    // The last track has no successor, so it ends at the lead-out.
    const lsn_t next = track == cdio_get_last_track_num(handle(cdio_))
                           ? endLsn_
                           : cdio_get_track_lsn(handle(cdio_), track_t(track + 1));
    outMs = toMs(next - cdio_get_track_lsn(handle(cdio_), track_t(track)));
    return true;
}

bool DesktopCd::sectorOf(const CdTrackTime& t, int32_t& lsn) {
    if (t.track < cdio_get_first_track_num(handle(cdio_)) || t.track > cdio_get_last_track_num(handle(cdio_)))
        return false;
    // A time of 1:02 and 10 frames lies 62 * 75 + 10 = 4660 sectors past the track's start. It may
    // pass the end of the track; start() checks the end of the disc.
    lsn = cdio_get_track_lsn(handle(cdio_), track_t(t.track)) + (t.minutes * 60 + t.seconds) * 75 + t.frames;
    return true;
}

bool DesktopCd::start(int32_t lsn, bool playing) {
    if (!open_ || !hasDisc() || lsn < 0 || lsn >= endLsn_) return false;
    stream_.clear();
    headLsn_ = baseLsn_ = readLsn_ = lsn;
    mode_ = playing ? CdMode::Playing : CdMode::Stopped;
    if (playing) {
        if (!stream_.isOpen() && !stream_.open(kCdRate)) return mode_ = CdMode::Stopped, false;
        stream_.setPaused(false);
        // Taken after open(), which sets the frame count back to 0, and after clear(), which
        // counts dropped frames as played. The first frame service() writes is therefore the first
        // of sector lsn.
        baseFrame_ = stream_.writtenFrames();
        service();
    }
    return true;
}

// 2000 ms is sector 0; an earlier time gives a negative sector, which start() refuses.
bool DesktopCd::play(int32_t fromMs) { return start(toSectors(fromMs) - kPregap, true); }
bool DesktopCd::seek(int32_t ms) { return start(toSectors(ms) - kPregap, false); }

bool DesktopCd::playTrack(const CdTrackTime& from) {
    int32_t lsn;
    // The order matters: sectorOf() needs a handle and a disc, and lsn is set only when it
    // succeeds.
    return open_ && hasDisc() && sectorOf(from, lsn) && start(lsn, true);
}

bool DesktopCd::seekTrack(const CdTrackTime& to) {
    int32_t lsn;
    return open_ && hasDisc() && sectorOf(to, lsn) && start(lsn, false);
}

// Works from Paused and Stopped alike. After the disc has run out the head is at the lead-out, so
// start() refuses.
bool DesktopCd::resume() { return open_ && mode_ != CdMode::Playing && start(head(), true); }

bool DesktopCd::pause() {
    if (!open_ || !hasDisc()) return false;
    if (mode_ == CdMode::Playing) {
        // The head is read before the clear, which would count the sectors queued ahead as played
        // and move the position forward.
        headLsn_ = head();
        stream_.clear();
        mode_ = CdMode::Paused;
    }
    return true;
}

bool DesktopCd::stop() {
    if (!pause()) return false;
    mode_ = CdMode::Stopped;
    return true;
}

bool DesktopCd::setDoorOpen(bool open) {
    if (!open_) return false;
    stop();
    if (open) {
        CdIo_t* p = handle(cdio_);
        const bool ok = cdio_eject_media(&p) == DRIVER_OP_SUCCESS;  // frees the handle
        cdio_ = p;
        // Ejecting can leave no handle, so the drive is opened again; open_ turns false if that
        // fails.
        if (!cdio_) open_ = connected();
        return ok;
    }
    char* device = cdio_get_default_device(handle(cdio_));
    driver_id_t driver = DRIVER_DEVICE;
    const bool ok = device && cdio_close_tray(device, &driver) == DRIVER_OP_SUCCESS;
    std::free(device);
    return ok;
}

void DesktopCd::service() {
    if (mode_ != CdMode::Playing || !cdio_) return;
    std::vector<int16_t> sectors;
    const uint64_t ahead = stream_.writtenFrames() - std::min(stream_.writtenFrames(), stream_.playedFrames());
    // With 5880 frames still to play, 10 sectors are ahead and 9 more are wanted; the next line
    // trims this at the lead-out.
    int32_t want = kLeadSectors - int32_t(ahead / kSectorFrames);
    want = std::min(want, endLsn_ - readLsn_);
    if (want <= 0) {
        // Nothing is left to read or the stream is full enough; head() still has to notice when
        // the last sector has been heard.
        head();
        return;
    }
    sectors.resize(size_t(want) * kSectorFrames * 2);
    if (cdio_read_audio_sectors(handle(cdio_), sectors.data(), readLsn_, uint32_t(want)) != DRIVER_OP_SUCCESS)
        std::fill(sectors.begin(), sectors.end(), int16_t(0));  // an unreadable stretch plays as silence
    stream_.write(sectors.data(), uint32_t(want) * kSectorFrames);
    // Moves on after a failed read too, so a bad stretch takes its normal time and the position
    // stays in step.
    readLsn_ += want;
}

#else  // no libcdio: no drive

DesktopCd::~DesktopCd() = default;
bool DesktopCd::connected() { return false; }
// open_ keeps its initial false in this build, so isOpen() agrees with the refusal.
bool DesktopCd::open() { return false; }
bool DesktopCd::hasDisc() { return false; }
int32_t DesktopCd::head() { return 0; }
bool DesktopCd::mode(CdMode&) { return false; }
bool DesktopCd::position(int32_t&) { return false; }
bool DesktopCd::trackPosition(CdTrackTime&) { return false; }
bool DesktopCd::mediaStart(int32_t&) { return false; }
bool DesktopCd::discLength(int32_t&) { return false; }
bool DesktopCd::trackCount(int32_t&) { return false; }
bool DesktopCd::trackLength(int32_t, int32_t&) { return false; }
bool DesktopCd::sectorOf(const CdTrackTime&, int32_t&) { return false; }
bool DesktopCd::start(int32_t, bool) { return false; }
bool DesktopCd::play(int32_t) { return false; }
bool DesktopCd::playTrack(const CdTrackTime&) { return false; }
bool DesktopCd::resume() { return false; }
bool DesktopCd::seek(int32_t) { return false; }
bool DesktopCd::seekTrack(const CdTrackTime&) { return false; }
bool DesktopCd::pause() { return false; }
bool DesktopCd::stop() { return false; }
bool DesktopCd::setDoorOpen(bool) { return false; }
void DesktopCd::service() {}

#endif

}  // namespace kesto::platform::desktop
