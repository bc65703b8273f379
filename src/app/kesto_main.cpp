// The player and toolchain: `kesto COMMAND ...`; the commands are in cmd_*.cpp.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"

namespace {

constexpr const char* kVersion = "kesto 0.1.0";

void printHelp() {
    std::printf("usage: kesto COMMAND [ARGS]\n       kesto help COMMAND | --help | --version\n\ncommands:\n");
    for (const auto& c : kesto::app::commands()) std::printf("  %-8s %s\n", c.name, c.summary);
    std::printf("\n`kesto help COMMAND` (or `kesto COMMAND --help`) shows its options.\n"
                "\nexit codes, the same for every command:\n"
                "  0    success\n"
                "  1    a file cannot be read or written, or the source has errors\n"
                "  2    the command line is wrong (unknown option, bad or missing value)\n"
                "  251  not a valid program container\n"
                "kesto run ends with the program's own return code; the run-time's own\n"
                "codes are 251 (bad container), 252 (no main window: no display and not\n"
                "headless) and 253 (out of memory).\n");
}

int help(const std::vector<std::string>& args) {
    using namespace kesto::app;
    if (args.size() < 2) {
        printHelp();
        return kExitOk;
    }
    // args still holds the word "help" itself at index 0, so one command name makes a size of 2
    // and a larger size is refused.
    if (args.size() > 2) return fail(kExitUsage, "help takes one COMMAND (try kesto --help)");
    const Command* c = findCommand(args[1]);
    if (!c) return fail(kExitUsage, "unknown command '" + args[1] + "' (try kesto --help)");
    printCommandHelp(*c);
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kesto::app;
    // A bare `kesto` prints the same help as --help but ends with the usage code, so a script that
    // left out the command sees a failure.
    if (argc < 2) {
        printHelp();
        return closeStandardOutput(kExitUsage);
    }
    // argv[0] is left out, so args[0] is the command name and a command's run receives its own
    // name first. The argc test above guarantees that args[0] exists.
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string& first = args[0];
    if (first == "--help" || first == "-h") {
        printHelp();
        return closeStandardOutput(kExitOk);
    }
    if (first == "help") return closeStandardOutput(help(args));
    if (first == "--version") {
        std::puts(kVersion);
        return closeStandardOutput(kExitOk);
    }
    const Command* c = findCommand(first);
    // Returned without closeStandardOutput, unlike the paths that print help or the version: main
    // has written nothing to standard output at this point.
    if (!c) return fail(kExitUsage, "unknown command '" + first + "' (try kesto --help)");
    // Tested before run, so `kesto COMMAND --help` prints the options without starting the
    // command.
    if (asksForHelp(args)) {
        printCommandHelp(*c);
        return closeStandardOutput(kExitOk);
    }
    return closeStandardOutput(c->run(args));
}
