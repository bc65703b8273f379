// Recording and replay set-up of `kesto run`, and `kesto replay-check REC`.
#include "app/run_recording.h"
#include "host/posix_io.h"

#include <cstdlib>
#include <ctime>

#include "platform/replay/run_tap.h"
#include "values/clock.h"
#include "values/number_functions.h"

namespace kesto::app {
namespace {

// A variable set to empty text counts as unset and gives the fallback.
std::string environmentOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// A recording fixes the seed and the starting clock, so that its replay can
// start from the same ones.
void fixSeedAndClock(platform::RunOptions& o) {
    // Values already in the environment win over the current time. The cast keeps the fallback
    // seed within 0 to 4294967295, the range a replay accepts.
    o.seed = environmentOr("KESTO_SEED", std::to_string(uint32_t(std::time(nullptr))));
    o.clock = environmentOr("KESTO_CLOCK", localTimeNow());
    ::setenv("KESTO_SEED", o.seed.c_str(), 1);
    ::setenv("KESTO_CLOCK", o.clock.c_str(), 1);
}

// Checks the program, seed and clock before touching the environment, so a refused recording
// leaves KESTO_SEED and KESTO_CLOCK as they were. An empty seed or clock in the header passes and
// leaves its variable alone.
bool takeRecordingSettings(platform::RunOptions& o, std::string& error) {
    platform::RecordingHeader header;
    std::vector<platform::HashLine> stored;
    if (!platform::readRecording(o.replay, header, stored, error)) return false;
    // The comma operator stores the message in error and then makes false the returned value; the
    // checks below do the same.
    if (header.program != o.programHash && !o.force)
        return error = "'" + o.replay + "' is a recording of another program (program " + header.program +
                       ", this one " + o.programHash + "); --force replays it all the same",
               false;
    if (!header.seed.empty() && !values::parseSeed(header.seed))
        return error = "'" + o.replay + "': the seed '" + header.seed + "' is not a whole number 0-4294967295", false;
    if (!header.clock.empty() && !values::parseClockText(header.clock))
        return error = "'" + o.replay + "': the clock '" + header.clock + "' is not \"YYYY-MM-DD HH:MM:SS\"", false;
    if (!header.seed.empty()) ::setenv("KESTO_SEED", header.seed.c_str(), 1);
    if (!header.clock.empty()) ::setenv("KESTO_CLOCK", header.clock.c_str(), 1);
    // A width of 0 or a negative tick limit counts as not given, and only then does the
    // recording's value apply; a maxTicks of 0 is kept.
    if (o.screen.width == 0) o.screen = header.screen;
    if (o.maxTicks < 0) o.maxTicks = header.maxTicks;
    return true;
}

}  // namespace

bool prepareRecordAndReplay(std::span<const uint8_t> container, const std::string& programFile,
                            platform::RunOptions& o, std::string& error) {
    o.programFile = programFile;
    o.programHash = platform::hashText(platform::hashBytes(container.data(), container.size()));
    // The hash must be set by now, because the replay check compares it with the recording's.
    // Replay also goes before record: fixSeedAndClock then finds the replayed seed and clock in
    // the environment, so a recording made during a replay starts from the same ones.
    if (!o.replay.empty() && !takeRecordingSettings(o, error)) return false;
    if (!o.record.empty()) fixSeedAndClock(o);
    return true;
}

}  // namespace kesto::app
