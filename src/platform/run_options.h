// The run options of the platform: which backend runs the program and, for
// the headless backend, its event script, screenshots, run limit, clock and
// full-screen modes. `kesto run` takes them on its command line; the
// stand-alone run-time, whose command line is its program's, takes the same
// options from the environment variable KESTO_OPTIONS.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace kesto::platform {

inline constexpr int64_t kNoTickLimit = -1;

struct Screenshot {
    int64_t tick = 0;
    std::string file;
};

struct RunOptions {
    std::string backend;                  // "headless", "desktop", or empty: choose
    std::string script;                   // event script file
    std::vector<Screenshot> screenshots;  // in the order given
    std::string screenshotAtExit;
    std::vector<Screenshot> controlDumps;  // the window table as text at these ticks
    std::string controlDumpAtExit;
    std::string dialogLog;                 // headless: what each dialog showed and got
    int64_t maxTicks = kNoTickLimit;
    bool realClock = false;
    std::vector<DisplayMode> displayModes;  // what the display driver offers
    bool displayModesGiven = false;         // else the backend's default list
    Size screen;                            // 0 x 0: the backend's default
    std::string recordAudio;                // WAV file of everything the wave output played
    bool noAudioDevice = false;             // headless: the sound device fails to open
    std::vector<int32_t> cdTracksMs;        // headless: the simulated disc's tracks; none: no drive
    // Recording and replay (docs/replay.md).
    std::string record;                     // write the run's inputs and hashes here
    std::string replay;                     // play this recording back
    bool force = false;                     // replay a recording of another program
    std::string frameHashes;                // write the frame and sound hashes here
    int64_t screenshotEvery = 0;            // every Nth presented frame as PNG in screenshotDir
    std::string screenshotDir;
    bool checkHashes = false;               // compare the hashes with those stored in the replayed recording
    // Filled in by the run: what a recording starts with.
    std::string programHash, programFile, seed, clock, recordBackend;
};

enum class OptionResult { Taken, NotMine, Error };

// Looks at args[i]: when it is one of the run options, stores it (with its
// value, advancing i past it) and returns Taken; NotMine leaves i alone.
OptionResult takeRunOption(const std::vector<std::string>& args, size_t& i, RunOptions& options,
                           std::string& error);

// All of args must be run options.
bool parseRunOptions(const std::vector<std::string>& args, RunOptions& options, std::string& error);

// Splits a line into words the way a POSIX shell does, without expansions:
// blanks separate words; '...' keeps everything literally; "..." keeps all
// but \" \\ \$ \` which lose their backslash; outside quotes a backslash
// keeps the next character. An unterminated quote is an error.
bool splitOptionsText(const std::string& text, std::vector<std::string>& words, std::string& error);

// KESTO_OPTIONS (split as above, then parsed) and KESTO_BACKEND. An error
// names the variable.
bool runOptionsFromEnvironment(RunOptions& options, std::string& error);

}  // namespace kesto::platform
