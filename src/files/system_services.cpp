// Starting processes with posix_spawn (CreateProcess on Windows), the
// directory-change forms, and the handlers of the run-command elements.
#include "files/system_services.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <optional>

#include "compiler/catalogue.h"
#include "dialogs/console.h"
#include "engine/items.h"
#include "files/file_error.h"
#include "files/file_handlers.h"
#include "files/file_names.h"
#include "files/path_mapping.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace kesto::files {
namespace {

using values::Text;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

#ifdef _WIN32
void reapDetached() {}
#else
std::vector<pid_t> detached;

void reapDetached() {
    std::vector<pid_t> running;
    for (pid_t pid : detached)
        if (::waitpid(pid, nullptr, WNOHANG) == 0) running.push_back(pid);
    detached.swap(running);
}
#endif

// The argument starting at i, with the quotation-mark and backslash rules.
std::string nextArgument(std::string_view line, size_t& i) {
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || !isBlank(line[i]))) {
        size_t slashes = 0;
        while (i < line.size() && line[i] == '\\') ++slashes, ++i;
        if (i < line.size() && line[i] == '"') {
            // Backslashes are halved only before a quotation mark. Three of them give one
            // backslash and a literal mark; two give one backslash, and the mark then opens or
            // closes quoting.
            arg.append(slashes / 2, '\\');
            if (slashes % 2) {
                arg += '"';
            } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                arg += '"';  // a doubled mark inside quotation marks
                ++i;
            } else {
                quoted = !quoted;
            }
            ++i;
        } else {
            // Not followed by a mark, backslashes are ordinary characters, so C:\dir comes through
            // unchanged.
            arg.append(slashes, '\\');
            if (i < line.size() && (quoted || !isBlank(line[i]))) arg += line[i++];
        }
    }
    return arg;
}

std::string programName(std::string_view line, size_t& i) {
    std::string name;
    if (i < line.size() && line[i] == '"') {
        const size_t close = line.find('"', i + 1);
        name = std::string(line.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
        i = close == std::string_view::npos ? line.size() : close + 1;
    } else {
        while (i < line.size() && !isBlank(line[i])) name += line[i++];
    }
    return name;
}

#ifndef _WIN32
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    explicit SpawnSetup(bool detach) {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // The run-time ignores SIGPIPE; a started program gets the default.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        short flags = POSIX_SPAWN_SETSIGDEF;
        if (detach) flags |= POSIX_SPAWN_SETSID;
        posix_spawnattr_setflags(&attributes, flags);
        if (!detach) return;
        for (int fd = 0; fd < 3; ++fd)
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

// argv points into the strings of args, which must stay unchanged until the call returns.
std::optional<pid_t> spawn(const std::string& program, const std::vector<std::string>& args, bool search, bool detach) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    SpawnSetup setup(detach);
    pid_t pid;
    const int error = search ? ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ)
                             : ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (error != 0) return std::nullopt;
    return pid;
}

// The command as a program with its arguments, when its first word names one.
std::optional<pid_t> spawnProgram(const Text& command, bool detach) {
    const std::vector<std::string> args = splitCommandLine(toSystemName(command));
    if (args.empty() || args[0].empty()) return std::nullopt;
    std::string name = args[0];
    const bool hasPath = name.find_first_of("\\/:") != std::string::npos;
    if (hasPath) {
        const std::optional<std::string> mapped = mapToSystem(values::Text::fromChars(name.data(), int32_t(name.size())));
        if (!mapped) return std::nullopt;
        name = *mapped;
    }
    return spawn(name, args, !hasPath, detach);
}
#endif

bool isDriveChange(const Text& c) { return c.length() == 2 && c.charAt(1) == ':'; }

// The character after "cd" decides: "cd.." and "CD\GAMES" match, "cdplay" does not. Setting bit
// 0x20 folds the letters to lower case.
bool isDirectoryChange(const Text& c) {
    const uint8_t next = c.charAt(2);
    return c.length() > 2 && (c.charAt(0) | 0x20) == 'c' && (c.charAt(1) | 0x20) == 'd' &&
           (next == '\t' || next == ' ' || next == '.' || next == '\\');
}

uint32_t changeDirectory(const Text& target) {
    if (setCurrentDirectory(target)) return 0;
    setFileError();
    return 1;
}

#ifdef _WIN32
// The command line as given, started as a program; when no program of that
// name starts, through the command interpreter as the shell would run it.
uint32_t runCommandText(const Text& command, bool wait) {
    if (isDriveChange(command)) return changeDirectory(command);
    if (isDirectoryChange(command)) {
        Text rest = command.rightPart(command.length() - 2);
        rest.trimLeft();
        rest.trimRight();
        return changeDirectory(rest);
    }
    std::fflush(nullptr);  // what was written so far comes before the program's output
    std::string line(command.chars(), size_t(command.length()));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    if (!started) {
        std::string shell = "cmd.exe /c " + line;
        started = CreateProcessA(nullptr, shell.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    }
    if (!started) {
        setFileError();
        return 1;
    }
    DWORD code = 0;
    if (wait) {
        WaitForSingleObject(process.hProcess, INFINITE);
        if (!GetExitCodeProcess(process.hProcess, &code)) code = 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

#else
uint32_t exitCodeOf(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 1;
    }
    if (WIFEXITED(status)) return uint32_t(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128 + uint32_t(WTERMSIG(status));
    return 1;
}

uint32_t runCommandText(const Text& command, bool wait) {
    if (isDriveChange(command)) return changeDirectory(command);
    if (isDirectoryChange(command)) {
        Text rest = command.rightPart(command.length() - 2);
        rest.trimLeft();
        rest.trimRight();
        return changeDirectory(rest);
    }
    std::fflush(nullptr);  // what was written so far comes before the program's output
    std::optional<pid_t> pid = spawnProgram(command, !wait);
    if (!pid) pid = spawn("/bin/sh", {"sh", "-c", toSystemName(command)}, false, !wait);
    if (!pid) {
        setFileError();
        return 1;
    }
    if (!wait) {
        detached.push_back(*pid);
        return 0;
    }
    return exitCodeOf(*pid);
}
#endif

Text readTextOperand() {
    Text t;
    engine::runInto(t);
    return t;
}

void cmdExec() { runCommand(readTextOperand(), false); }
void cmdExecWait() { runCommand(readTextOperand(), true); }
engine::Number numExecWait() { return runCommand(readTextOperand(), true); }

}  // namespace

// The first word follows programName and the later ones nextArgument. A blank line gives an empty
// list, and "" after the program name gives an empty argument.
std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i >= line.size()) return out;
    out.push_back(programName(line, i));
    for (;;) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size()) break;
        out.push_back(nextArgument(line, i));
    }
    return out;
}

uint32_t runCommand(const Text& command, bool wait) {
    // Ended background programs are collected at this point and not by a signal handler, so they
    // linger until the next command.
    reapDetached();
    Text c = command;
    c.trimLeft();
    const uint32_t code = c.isEmpty() ? 0 : runCommandText(c, wait);
    dialogs::applyConsoleTitle();  // a console program may have changed it
    return code;
}

void registerSystemServiceHandlers() {
    using compiler::Context;
    // 583 is attached twice: as a command its exit code is dropped, as a number the exit code is
    // its value.
    compiler::attachHandler(582, Context::Command, compiler::slot::kMain, &cmdExec);
    compiler::attachHandler(583, Context::Command, compiler::slot::kMain, &cmdExecWait);
    compiler::attachHandler(583, Context::Number, compiler::slot::kMain, &numExecWait);
}

}  // namespace kesto::files
