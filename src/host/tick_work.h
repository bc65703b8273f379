// Which services of the timer tick have work. Each service owns a bit: it
// sets the bit wherever its state may leave idle and clears it from its
// own tick once a tick would change nothing, so that an idle tick skips
// it without a call. Header only, as services of every layer share it.
#pragma once
#include <cstdint>

namespace kesto::host {

enum TickWork : uint32_t {
    kJoysticksWork = 1,
    kSoundWork = 2,
    kMusicWork = 4,
    kCdWork = 8,
    kFilesWork = 16,
};
inline constexpr uint32_t kAllTickWork = kJoysticksWork | kSoundWork | kMusicWork | kCdWork | kFilesWork;

inline uint32_t tickWork = kAllTickWork;  // every service looks at the first tick
inline void tickWorkDone(uint32_t bits) { tickWork &= ~bits; }
inline void tickWorkComing(uint32_t bits) { tickWork |= bits; }

}  // namespace kesto::host
