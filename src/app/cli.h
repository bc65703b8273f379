// Subcommand table of the `kesto` tool. Each subcommand lives in its own
// cmd_*.cpp (globbed into the executable) and registers itself with
// KESTO_COMMAND; kesto_main.cpp dispatches on the first argument.
#pragma once
#include <string>
#include <vector>

namespace kesto::app {

// One exit code per kind of failure, the same for every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUnreadable = 1;      // a file could not be read or written, or the source has errors
inline constexpr int kExitSourceErrors = 1;
inline constexpr int kExitWarnings = 1;        // --werror, and the compiler would leave out elements
inline constexpr int kExitUsage = 2;           // bad command line
inline constexpr int kExitBadContainer = 251;  // malformed or missing container

// args[0] is the subcommand's name; the rest are its arguments.
using CommandFn = int (*)(const std::vector<std::string>& args);

struct Command {
    const char* name;
    const char* usage;    // "info FILE"
    const char* summary;  // one line for kesto --help
    CommandFn run;
    const char* help;     // what `kesto help NAME` adds: a paragraph and the options
};

struct CommandRegistrar {
    explicit CommandRegistrar(const Command& command);
};

// Sorted by name.
const std::vector<Command>& commands();
const Command* findCommand(const std::string& name);

// The full help of a command on standard output.
void printCommandHelp(const Command& command);
// Whether args asks for help (-h or --help before any "--").
bool asksForHelp(const std::vector<std::string>& args);

// The whole of a file, or a one-line reason ("PATH: cannot open: ...") the
// same for every subcommand.
bool readInputFile(const std::string& path, std::string& text, std::string& error);

// Prints "kesto: message" on stderr and returns code.
int fail(int code, const std::string& message);
// A usage error of command: "kesto: message" plus its usage line; returns 2.
int usageError(const Command& command, const std::string& message);

// Closes standard output and returns code, or 1 with a message when
// anything written there was lost (a full disk, a file system error).
int closeStandardOutput(int code);

}  // namespace kesto::app

#define KESTO_COMMAND_CAT2(a, b) a##b
#define KESTO_COMMAND_CAT(a, b) KESTO_COMMAND_CAT2(a, b)
#define KESTO_COMMAND(...) \
    static const ::kesto::app::CommandRegistrar KESTO_COMMAND_CAT(kestoCommand_, __LINE__)(::kesto::app::Command{__VA_ARGS__})
