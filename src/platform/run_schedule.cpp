// Screenshot order and messages shared by the backends.
#include "platform/run_schedule.h"

#include <algorithm>

namespace kesto::platform {

// Puts screenshots into tick order with a stable sort, so that takeDueScreenshots can walk them
// with one index, and words the message for one the run never reached.
void sortScreenshots(std::vector<Screenshot>& shots) {
    std::stable_sort(shots.begin(), shots.end(), [](const Screenshot& a, const Screenshot& b) { return a.tick < b.tick; });
}

std::string missedScreenshotMessage(const Screenshot& shot, int64_t endTick) {
    return "screenshot at tick " + std::to_string(shot.tick) + " ('" + shot.file +
           "') not taken: the run ended at tick " + std::to_string(endTick);
}

}  // namespace kesto::platform
