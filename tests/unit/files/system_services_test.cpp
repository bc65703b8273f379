// Running commands: programs, the shell, directory changes, exit codes.
#include <gtest/gtest.h>

#include "files/path_mapping.h"
#include "files/system_services.h"
#include "files_fixture.h"

namespace kesto::testing {
namespace {

using namespace files;

// Checks how a command line is split into arguments and then how runCommand treats programs, shell
// built-ins and directory changes. The result is the exit code when waiting and 0 when not;
// fileError tells a command that could not be carried out from a program that merely returned a
// nonzero code.
TEST(CommandLine, SplitsWithTheWindowsRules) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog  \"two words\" x", {"prog", "two words", "x"}},
        {"\"C:\\Program Files\\p.exe\" -v", {"C:\\Program Files\\p.exe", "-v"}},
        {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},   // 3 backslashes + quote: one backslash, literal quote
        {"p a\\\\\"b c\"", {"p", "a\\b c"}},  // 2 backslashes + quote: one backslash, quote opens
        {"p C:\\dir\\", {"p", "C:\\dir\\"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
}

class RunCommandTest : public FilesTest {};

TEST_F(RunCommandTest, ProgramsAndShellCommandsGiveTheirExitCodes) {
    EXPECT_EQ(runCommand(text("true"), true), 0u);
    EXPECT_EQ(runCommand(text("false"), true), 1u);
    EXPECT_EQ(runCommand(text("exit 7"), true), 7u) << "a shell built-in goes to the shell";
    EXPECT_EQ(runCommand(text("   "), true), 0u);
    // The shell kills itself with signal 9, giving 128 + 9 = 137.
    EXPECT_EQ(runCommand(text("sh -c \"kill -9 $$\""), true), 137u) << "killed by a signal: 128 + its number";
    // Nonzero exit codes, even from a killed child, do not count as file errors.
    EXPECT_FALSE(fileError);
}

TEST_F(RunCommandTest, AProgramNamedByAWindowsPathIsMapped) {
    // Z: is mapped to the system's root, so Z:\bin\sh becomes /bin/sh.
    files::configureDrives("C=" + root + ";Z=/");
    EXPECT_EQ(runCommand(text("Z:\\bin\\sh -c \"exit 4\""), true), 4u);
    EXPECT_EQ(runCommand(text("touch made-by-child"), true), 0u);
    EXPECT_TRUE(exists("made-by-child")) << "the child runs in the current directory";
}

TEST_F(RunCommandTest, DriveAndCdFormsChangeTheDirectory) {
    ::mkdir(at("sub").c_str(), 0777);
    // A child process cannot change its parent's directory, so cd has to be carried out in this
    // process and not passed to a shell.
    EXPECT_EQ(runCommand(text("cd sub"), true), 0u);
    EXPECT_EQ(str(currentDirectoryForProgram()), "C:\\sub");
    // The directory has changed by the time the call returns, even without waiting.
    EXPECT_EQ(runCommand(text("cd .."), false), 0u);
    EXPECT_EQ(str(currentDirectoryForProgram()), "C:\\");
    EXPECT_EQ(runCommand(text("D:"), true), 0u);
    EXPECT_EQ(str(currentDirectoryForProgram()), "D:\\");
    // No space is needed before the backslash, and the command name may be in upper case.
    EXPECT_EQ(runCommand(text("CD\\"), true), 0u);
    EXPECT_FALSE(fileError);
    EXPECT_EQ(runCommand(text("cd missing"), true), 1u);
    EXPECT_TRUE(fileError);
    fileError = false;
    EXPECT_EQ(runCommand(text("Q:"), true), 1u);
    EXPECT_TRUE(fileError);
}

TEST_F(RunCommandTest, NotWaitingReturnsAtOnce) {
    // The child's 9 is not known yet when the call returns, so the result is 0.
    EXPECT_EQ(runCommand(text("sh -c \"exit 9\""), false), 0u);
    EXPECT_FALSE(fileError);
}

}  // namespace
}  // namespace kesto::testing
