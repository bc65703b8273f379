// What both backends do with the run options as ticks pass: screenshots
// taken when their tick ends, in tick order, and the run limit that closes
// the main window firmly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/run_options.h"

namespace kesto::platform {

// Tick order; screenshots of one tick keep the order given.
void sortScreenshots(std::vector<Screenshot>& shots);

// Takes every screenshot from next on that is due by the end of tick.
template <class Take>
void takeDueScreenshots(const std::vector<Screenshot>& shots, size_t& next, int64_t tick, Take take) {
    while (next < shots.size() && shots[next].tick <= tick) take(shots[next++].file);
}

// The message for a screenshot the run ended before.
std::string missedScreenshotMessage(const Screenshot& shot, int64_t endTick);

// At the limit: as if the user closed the window, and firmly, so that a
// program that may not be closed ends all the same.
template <class Queue>
void closeAtTickLimit(int64_t maxTicks, int64_t tick, Queue& events, WindowHandle mainWindow) {
    if (maxTicks < 0 || tick != maxTicks) return;
    Event close;
    close.kind = EventKind::Close;
    close.window = mainWindow;
    events.post(close);
    events.postQuit();
}

}  // namespace kesto::platform
