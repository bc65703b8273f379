// What `kesto run` does for --record and --replay before the program starts:
// the program's hash, the seed and clock a recording fixes, and the settings
// a replay takes from its recording.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "platform/run_options.h"

namespace kesto::app {

// False with a message: a recording of another program (without --force),
// an unreadable recording.
bool prepareRecordAndReplay(std::span<const uint8_t> container, const std::string& programFile,
                            platform::RunOptions& options, std::string& error);

}  // namespace kesto::app
