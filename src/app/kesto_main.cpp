// The player and toolchain: `kesto COMMAND ...`; the commands are in cmd_*.cpp.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"

namespace {

constexpr const char* kVersion = "kesto 0.1.0";

void printHelp() {
    std::printf("usage: kesto COMMAND [ARGS]\n       kesto --help | --version\n\ncommands:\n");
    for (const auto& c : kesto::app::commands()) std::printf("  %-28s %s\n", c.usage, c.summary);
    std::printf("\nexit codes: 0 success, 1 unreadable file, 2 usage error, 251 bad container\n");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kesto::app;
    if (argc < 2) {
        printHelp();
        return kExitUsage;
    }
    std::string first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        printHelp();
        return kExitOk;
    }
    if (first == "--version") {
        std::puts(kVersion);
        return kExitOk;
    }
    for (const auto& c : commands()) {
        if (first == c.name) return closeStandardOutput(c.run(std::vector<std::string>(argv + 1, argv + argc)));
    }
    return fail(kExitUsage, "unknown command '" + first + "' (try kesto --help)");
}
