// Subcommand registry and error reporting shared by the subcommands.
#include "cli.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kesto::app {

static std::vector<Command>& registry() {
    static std::vector<Command> table;  // filled during static initialisation
    return table;
}

CommandRegistrar::CommandRegistrar(const Command& command) {
    auto& table = registry();
    auto at = std::lower_bound(table.begin(), table.end(), command,
                               [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
    table.insert(at, command);
}

const std::vector<Command>& commands() { return registry(); }

int fail(int code, const std::string& message) {
    std::fprintf(stderr, "kesto: %s\n", message.c_str());
    return code;
}

int usageError(const Command& command, const std::string& message) {
    std::fprintf(stderr, "kesto: %s\nusage: kesto %s\n", message.c_str(), command.usage);
    return kExitUsage;
}

}  // namespace kesto::app
