// Subcommand registry and error reporting shared by the subcommands.
#include "cli.h"

#include "container/program_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kesto::app {

// The table is built on the first call, so registrars in other source files can run in whatever
// order static initialisation takes them.
static std::vector<Command>& registry() {
    static std::vector<Command> table;  // filled during static initialisation
    return table;
}

CommandRegistrar::CommandRegistrar(const Command& command) {
    auto& table = registry();
    // Inserting at the lower bound keeps the table sorted; a second command of the same name would
    // land before the first, and findCommand would return it.
    auto at = std::lower_bound(table.begin(), table.end(), command,
                               [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
    table.insert(at, command);
}

const std::vector<Command>& commands() { return registry(); }

// The pointer aims into the table's vector, so it holds only until another command is registered.
const Command* findCommand(const std::string& name) {
    for (const auto& c : registry())
        if (name == c.name) return &c;
    return nullptr;
}

void printCommandHelp(const Command& command) {
    std::printf("usage: kesto %s\n\n%s.\n", command.usage, command.summary);
    if (command.help && *command.help) std::printf("\n%s", command.help);
    std::printf("  -h, --help   show this help\n");
}

bool asksForHelp(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i)
        if (args[i] == "--help" || args[i] == "-h") return true;
    return false;
}

bool readInputFile(const std::string& path, std::string& text, std::string& error) {
    return container::readWholeFile(path, text, error);
}

int fail(int code, const std::string& message) {
    std::fprintf(stderr, "kesto: %s\n", message.c_str());
    return code;
}

int usageError(const Command& command, const std::string& message) {
    std::fprintf(stderr, "kesto: %s\nusage: kesto %s\n", message.c_str(), command.usage);
    return kExitUsage;
}

int closeStandardOutput(int code) {
    // Asked before fclose, after which the stream may not be used; it catches writes lost earlier
    // even if the last flush succeeds.
    const bool failedBefore = std::ferror(stdout) != 0;
    // Cleared so that a stale errno is not printed as the reason; zero leaves the reason out.
    errno = failedBefore ? errno : 0;
    if (std::fclose(stdout) == 0 && !failedBefore) return code;
    const int reason = errno;
    std::fprintf(stderr, "kesto: standard output: cannot write%s%s\n", reason ? ": " : "",
                 reason ? std::strerror(reason) : "");
    // A failure code already set is kept: 2 stays 2, while 0 becomes 1.
    return code == kExitOk ? kExitUnreadable : code;
}

}  // namespace kesto::app
