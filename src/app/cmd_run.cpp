// `kesto run FILE [options] [-- ARGS]`: runs the program in FILE — a raw
// container, an executable carrying one, or a program source (.kes), which
// is assembled in memory. The process exits with the program's return code.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/program_runner.h"
#include "app/run_recording.h"
#include "asm/assembler.h"
#include "asm/compile_check.h"
#include "cli.h"
#include "container/program_file.h"
#include "files/path_mapping.h"
#include "host/exit.h"
#include "platform/backend.h"
#include "platform/replay/run_tap.h"
#include "values/clock.h"
#include "values/number_functions.h"

namespace kesto::app {
namespace {

// Runs a program, or replays a recording of one, by turning a command line into environment
// variables and option structs and handing over to the runtime. runRun fixes the order: options
// from the environment, the command line, input files, loading, recording setup, backend, then the
// run, with a failure returning before the next step. For a source, loadForRun leaves a reporter
// in sourceCheck that collects dropped elements during the run's own compile, and a hook reports
// them. runReplayCheck builds an argument list and goes through runRun, so both subcommands share
// one path.
int runRun(const std::vector<std::string>& args);
const Command kRun{"run",
                   "run FILE [OPTIONS] [-- ARGS]",
                   "run the program in FILE (.kes source, raw container, PE or ELF)", runRun,
                   "A .kes source is assembled in memory. With a display the program opens\n"
                   "its window; without one it runs headless only when asked (--headless,\n"
                   "--script, --max-ticks or KESTO_BACKEND=headless): a console program works\n"
                   "anywhere, but a window with no display ends the run with exit 252.\n"
                   "The exit code is the program's return code. The same options reach a\n"
                   "stand-alone executable through KESTO_OPTIONS.\n"
                   "\n"
                   "  --headless, --backend headless|desktop   choose the backend\n"
                   "  --seed N              fix the random seed (a whole number)\n"
                   "  --clock \"YYYY-MM-DD HH:MM:SS\"   start the local clock there\n"
                   "  --drive C=DIR         map a drive letter to a directory (repeatable)\n"
                   "  --script FILE         headless: play an event script\n"
                   "  --screenshot TICK:FILE  headless: write the window as PNG at a tick\n"
                   "  --screenshot-at-exit FILE  headless: write the window as PNG at the end\n"
                   "  --max-ticks N         headless: end the run after N ticks\n"
                   "  --dump-controls TICK:FILE  headless: write the windows and controls as text at a tick\n"
                   "  --dump-controls-at-exit FILE  headless: the same at the end\n"
                   "  --dialog-log FILE     headless: write what each dialog showed and got\n"
                   "  --real-clock          headless: run on real time\n"
                   "  --display-modes WxH[xBITS],...|none   the full-screen modes on offer\n"
                   "  --screen WxH          the size of the screen\n"
                   "  --record-audio FILE   write every sound buffer the device got as a WAV file\n"
                   "  --no-audio-device     run as on a machine without a sound device\n"
                   "  --cd-tracks SECONDS,...  headless: a CD drive with an audio disc of these tracks\n"
                   "  --cd none             headless: no CD drive (the default)\n"
                   "  --record FILE         write every input with its tick, the seed, clock and hashes (docs/replay.md)\n"
                   "  --replay FILE         play a recording back on the virtual clock (either backend)\n"
                   "  --force               replay a recording made with another program\n"
                   "  --frame-hashes FILE   write the tick and hash of every presented frame and sound buffer\n"
                   "  --screenshot-every N DIR  write every Nth presented frame as DIR/frame-TICK.png\n"
                   "  --werror              a .kes source: treat warnings about dropped elements as errors\n"
                   "  -- ARGS               the rest is the program's own command line\n"};
KESTO_COMMAND(kRun);

int runReplayCheck(const std::vector<std::string>& args);
const Command kReplayCheck{"replay-check",
                           "replay-check REC [PROGRAM] [OPTIONS]",
                           "replay a recording headless and compare it with the hashes stored in it",
                           runReplayCheck,
                           "Replays REC (made with kesto run --record) on the headless backend and\n"
                           "compares the hash of every presented frame and queued sound buffer with\n"
                           "those the recording stores. PROGRAM defaults to the file the recording\n"
                           "names. Exit 0 when all agree; 1 with the first difference on standard\n"
                           "error; 2 for a recording of another program. Run options (--drive,\n"
                           "--frame-hashes, --force, ...) may follow.\n"};
KESTO_COMMAND(kReplayCheck);

// A source is compiled once, by the run itself; its drops are told when the
// compile is done, before the program starts.
struct SourceCheck {
    // Kept here because the messages are formatted after loadForRun has returned and its locals
    // are gone.
    std::string file, text;
    bool werror = false;
    // Empty until loadForRun has assembled a source; the hook that dereferences it is set in the
    // same branch.
    std::optional<kasm::DropReporter> reporter;
};
// A global because the drop sink captures nothing and the hook takes no parameters.
SourceCheck sourceCheck;

// Runs as options.afterCompile, when the reporter holds the drops of the compile. The report is
// printed first, so it is written before either exit below.
void reportSourceDrops() {
    const kasm::CompileReport& report = sourceCheck.reporter->report();
    std::fputs(kasm::formatCompileReport(report, sourceCheck.file, sourceCheck.text).c_str(), stderr);
    // Detaches the reporter, so drops that come later are not added to it.
    compiler::setDropSink({});
    if (!report.errors.empty()) host::exitRuntime(kExitSourceErrors);
    if (sourceCheck.werror && !report.warnings.empty()) {
        std::fputs("kesto: warnings treated as errors (--werror)\n", stderr);
        host::exitRuntime(kExitWarnings);
    }
}

// The size test comes first because the subtraction would wrap for a string shorter than tail. The
// match is case-sensitive: "demo.kes" (8 characters) is compared from position 4, while "demo.KES"
// and "demo.kesprg" do not end in ".kes".
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool validSeed(const std::string& s) { return values::parseSeed(s).has_value(); }
bool validClock(const std::string& s) { return values::parseClockText(s).has_value(); }

// Each --drive entry goes after those of KESTO_DRIVES, so it wins.
void appendDrive(const std::string& entry) {
    const char* old = std::getenv("KESTO_DRIVES");
    // The old value is copied before setenv, which may invalidate the pointer getenv gave. With
    // "C=/a" set, adding "D=/b" gives "C=/a;D=/b"; an empty or unset variable gives the entry
    // alone.
    const std::string drives = old && *old ? std::string(old) + ";" + entry : entry;
    ::setenv("KESTO_DRIVES", drives.c_str(), 1);
}

// Options reach the run-time's subsystems through the environment, the
// same way a stand-alone executable receives them.
int parseRunOptions(const std::vector<std::string>& args, std::string& file, RunOptions& options,
                    platform::RunOptions& platformOptions) {
    for (size_t i = 1; i < args.size(); ++i) {
        std::string error;
        // The platform's options get the first look; only an argument it does not take reaches the
        // comparisons below.
        const platform::OptionResult taken = platform::takeRunOption(args, i, platformOptions, error);
        if (taken == platform::OptionResult::Error) return usageError(kRun, error);
        if (taken == platform::OptionResult::Taken) continue;
        const std::string& a = args[i];
        // The value of an option that the run-time reads from the
        // environment, checked here so that a bad one is a usage error.
        auto value = [&](const char* name, bool (*valid)(const std::string&)) {
            // On failure neither i nor the environment has changed. On success i moves onto the
            // value, so the loop does not read it as an argument, and the final 1 lets the command
            // line override an inherited variable.
            if (i + 1 >= args.size() || !valid(args[i + 1])) return false;
            ::setenv(name, args[++i].c_str(), 1);
            return true;
        };
        if (a == "--") {
            // Starts one past "--", which is itself dropped: `run a.kes -- x y` has it at i = 2
            // and passes x and y. Leaving the loop keeps the program's options from being read as
            // the player's.
            options.arguments.assign(args.begin() + long(i) + 1, args.end());
            options.commandLineGiven = true;
            break;
        } else if (a == "--seed") {
            if (!value("KESTO_SEED", &validSeed)) return usageError(kRun, "--seed needs a whole number");
        } else if (a == "--clock") {
            if (!value("KESTO_CLOCK", &validClock)) return usageError(kRun, "--clock needs \"YYYY-MM-DD HH:MM:SS\"");
        } else if (a == "--werror") {
            sourceCheck.werror = true;
        } else if (a == "--drive") {
            if (i + 1 >= args.size() || !files::validDriveSpec(args[i + 1]))
                return usageError(kRun, "--drive needs LETTER=DIR, e.g. C=/home/ann/kesto");
            appendDrive(args[++i]);
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError(kRun, "unknown option '" + a + "'");
        } else if (file.empty()) {
            // A lone "-" gets here too, since the option test wants more than one character, and
            // is taken as a file name.
            file = a;
        } else {
            return usageError(kRun, "unexpected argument '" + a + "'");
        }
    }
    if (file.empty()) return usageError(kRun, "run needs a FILE");
    options.commandLineGiven = true;  // the program sees its own file, not the player
    return kExitOk;
}

// Fills program and returns kExitOk, or prints the reason and returns an exit code. A source is
// assembled to container bytes in memory, so both branches meet at one status check.
int loadForRun(const std::string& file, container::ProgramFile& program, RunOptions& options) {
    std::string error;
    container::LoadStatus status;
    if (endsWith(file, ".kes")) {
        std::string text;
        if (!readInputFile(file, text, error)) return fail(kExitUnreadable, error);
        kasm::AssembleResult assembled = kasm::assembleSource(text, file);
        if (!assembled.ok()) {
            std::fputs(kasm::formatErrors(assembled, file, text).c_str(), stderr);
            return kExitSourceErrors;
        }
        sourceCheck.file = file;
        // Must stay below the error branch, which formats its messages from text.
        sourceCheck.text = std::move(text);
        sourceCheck.reporter.emplace(std::move(assembled.programPositions));
        // The sink has to be in place before runProgram compiles, or the reporter would miss the
        // drops.
        compiler::setDropSink([](const compiler::Drop& d) { (*sourceCheck.reporter)(d); });
        options.afterCompile = &reportSourceDrops;
        status = container::loadProgramBytes(std::move(assembled.container), file, program, error);
    } else {
        status = container::loadProgramFile(file, program, error);
    }
    switch (status) {
        case container::LoadStatus::Unreadable: return fail(kExitUnreadable, error);
        case container::LoadStatus::BadContainer: return fail(kExitBadContainer, error);
        case container::LoadStatus::Ok: return kExitOk;
    }
    return kExitOk;
}

// An event script or recording that cannot be read is a missing input file,
// as the program itself would be, not a wrong command line.
int checkInputFiles(const platform::RunOptions& o) {
    // An empty path means there is no such file to check. The bytes are read to find out whether
    // the file can be read, then dropped.
    for (const std::string* path : {&o.script, &o.replay}) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!path->empty() && !container::readWholeFile(*path, bytes, error)) return fail(kExitUnreadable, error);
    }
    return kExitOk;
}

int runRun(const std::vector<std::string>& args) {
    std::string file;
    RunOptions options;
    platform::RunOptions platformOptions;  // KESTO_OPTIONS first; the command line adds and overrides
    std::string error;
    if (!platform::runOptionsFromEnvironment(platformOptions, error)) return fail(kExitUsage, error);
    if (int code = parseRunOptions(args, file, options, platformOptions)) return code;
    if (int code = checkInputFiles(platformOptions)) return code;
    static container::ProgramFile program;  // lives until the process ends
    if (int code = loadForRun(file, program, options)) return code;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(file, ec);
    // Purely lexical: "." and ".." are folded without following links, so from /tmp the file
    // "x/../a.kes" becomes "/tmp/a.kes". If no absolute path can be made, it stays as typed.
    options.programPath = ec ? file : full.lexically_normal().string();  // the program sees its full path
    // Needs the loaded container and the final path, and gets the platform options before the
    // backend is started with them.
    if (!prepareRecordAndReplay(program.container(), options.programPath, platformOptions, error))
        return fail(kExitUsage, error);
    if (!platform::startBackend(platformOptions, error)) return fail(kExitUsage, error);
    runProgram(program.view, options);
}

// Rewrites its arguments as those of run, so an option error found there is reported with the
// usage line of run, not of replay-check.
int runReplayCheck(const std::vector<std::string>& args) {
    if (args.size() < 2 || args[1].empty() || args[1][0] == '-') return usageError(kReplayCheck, "replay-check needs REC");
    std::vector<std::string> run{"run", "--headless", "--replay", args[1], "--check-hashes"};
    // Index of the first argument passed on: 2 when PROGRAM is left out, 3 when it is given. So
    // `replay-check a.rec --force` becomes run --headless --replay a.rec --check-hashes, the
    // recorded file name, then --force.
    size_t rest = 2;
    if (args.size() > 2 && !args[2].empty() && args[2][0] != '-') {
        run.push_back(args[2]);
        rest = 3;
    } else {
        platform::RecordingHeader header;
        std::vector<platform::HashLine> stored;
        std::string error;
        // Just the header's file name is used here; the stored hashes are read along with it and
        // dropped.
        if (!platform::readRecording(args[1], header, stored, error)) return fail(kExitUnreadable, error);
        if (header.file.empty()) return usageError(kReplayCheck, "the recording names no program: give PROGRAM");
        run.push_back(header.file);
    }
    run.insert(run.end(), args.begin() + long(rest), args.end());
    return runRun(run);
}

}  // namespace
}  // namespace kesto::app
