// End to end: kesto-runtime with an embedded container, and the exit codes
// and messages of the kesto tool. Both executables sit next to this test.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "container/embed.h"
#include "container/executable.h"
#include "container/program_file.h"
#include "container_fixture.h"

namespace kesto::container {
namespace {

// A code of -1 means that the command could not be started or did not exit normally. No case
// expects it, so a crash always fails the comparison.
struct RunResult {
    int code = -1;
    std::string output;  // stdout and stderr together
};

// The command is shell text, which lets a test put a variable assignment in front of the program.
// Standard error is joined to the pipe so messages can be searched in one string. The pipe is read
// to its end before pclose waits for the process, since a child with much output would otherwise
// block on a full pipe.
RunResult run(const std::string& command) {
    RunResult r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int status = ::pclose(p);
    // The exit status is meaningful only after a normal exit; a process ended by a signal has
    // none.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Gives each test the paths of the two executables and a directory of its own, which is removed
// afterwards.
class Executables : public ::testing::Test {
protected:
    void SetUp() override {
        runtime_ = testing::binDir() + "/kesto-runtime";
        kesto_ = testing::binDir() + "/kesto";
        // Without both executables there is nothing to run, so the test is skipped and not failed.
        // The skip returns from SetUp before dir_ is set.
        for (const auto& exe : {runtime_, kesto_})
            if (!std::ifstream(exe)) GTEST_SKIP() << exe << " is not built";
        // The process number keeps test processes that run at the same time out of each other's
        // files.
        dir_ = ::testing::TempDir() + "kesto_cont_" + std::to_string(::getpid());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // dir_ is still empty after a skip, and then there is nothing to remove.
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = dir_ + "/" + name;
        // The stream is a temporary that is destroyed at the end of this statement. That flushes
        // and closes the file, so it is complete when the path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }
    std::string embed(const std::string& name, const std::vector<uint8_t>& container) {
        std::string path = dir_ + "/" + name, error;
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a string.
        EXPECT_TRUE(embedContainerFile(runtime_, container, path, error)) << error;
        return path;
    }
    std::string runtime_, kesto_, dir_;
};

TEST_F(Executables, RuntimeFindsAndChecksItsContainer) {
    std::vector<uint8_t> good = testing::sampleBuilder().build();
    std::vector<uint8_t> small(499, 0), badMagic = good;
    // The 499 bytes begin with a correct magic, so only the size can be the reason for the
    // refusal.
    std::copy(kMagicKes.begin(), kMagicKes.end(), small.begin());
    badMagic[3] = 2;
    std::vector<uint8_t> truncated = good;
    // Overwrites the item count in TEXT's descriptor, four bytes after its start. The container
    // keeps its length; it is the claimed 268435456 items that the data cannot hold.
    writeU32(&truncated[kHeaderSize + index(Section::Text) * kDescriptorSize + 4], 0x10000000);  // TEXT items beyond the data
    struct Case { const char* name; std::vector<uint8_t> container; int code; const char* message; };
    // An empty message is found in any output, so the good case checks the exit code alone. The
    // damaged containers share the code 251 and are told apart by their text.
    const Case cases[] = {
        {"good", good, 0, ""},
        {"small", small, 251, "at least 500"},
        {"magic", badMagic, 251, "wrong magic"},
        {"truncated", truncated, 251, "section TEXT"},
    };
    for (const Case& c : cases) {
        RunResult r = run(embed(c.name, c.container));
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << ": " << r.output;
    }
    RunResult bare = run(runtime_);  // nothing embedded: size 0
    EXPECT_EQ(bare.code, 251) << bare.output;
    EXPECT_NE(bare.output.find("no program"), std::string::npos) << bare.output;
}

TEST_F(Executables, EmbeddedProgramIsFoundByTheTools) {
    std::vector<uint8_t> good = testing::sampleBuilder().build();
    std::string exe = embed("prog", good);
    ProgramFile program;
    std::string error;
    // The executable is passed as it is: the loader has to recognise the ELF file and find the
    // container inside it.
    ASSERT_EQ(loadProgramFile(exe, program, error), LoadStatus::Ok) << error;
    EXPECT_EQ(program.section.kind, FileKind::Elf64);
    // The size must be that of the container that was embedded, not of the section or file around
    // it.
    EXPECT_EQ(program.view.containerSize(), good.size());
    RunResult info = run(kesto_ + " info " + exe);
    EXPECT_EQ(info.code, 0) << info.output;
    EXPECT_NE(info.output.find("ELF64"), std::string::npos) << info.output;
}

TEST_F(Executables, KestoExitCodesAndMessages) {
    ContainerBuilder rel = testing::sampleBuilder();
    rel.setScrambled(true);
    std::string good = write("good.kesprg", testing::sampleBuilder().build());
    std::string relPath = write("rel.kesprg", rel.build());
    std::vector<uint8_t> cut = testing::sampleBuilder().build();
    cut.resize(cut.size() - 7);  // PALETTE and the end of the MUSIC item
    std::string bad = write("cut.kesprg", cut);
    struct Case { std::string args; int code; std::string message; };
    // The codes form groups: 2 for a wrong command line, 1 for a file that cannot be read, 251 for
    // a malformed container and 0 for success. The message tells the cases within a group apart,
    // and an empty one accepts any output.
    const Case cases[] = {
        {"--help", 0, "info     describe the program container"},
        {"--version", 0, "kesto 0.1.0"},
        {"", 2, "usage"},
        {"frobnicate", 2, "unknown command 'frobnicate'"},
        {"info", 2, "usage: kesto info FILE"},
        {"info " + dir_ + "/missing.kes", 1, "missing.kes: cannot open"},
        {"info " + dir_, 1, "not a regular file"},
        {"info " + bad, 251, "kesto: " + bad + ": section MUSIC"},
        {"run " + bad, 251, "section MUSIC"},
        // The sample has no function: it runs nothing and returns 0.
        {"run " + good, 0, ""},
        {"run " + good + " -- a b", 0, ""},
        {"run --frobnicate " + good, 2, "unknown option '--frobnicate'"},
        {"info " + good, 0, "language 5, code page 1250: 1 non-empty items"},
        {"info " + relPath, 0, "REL (texts scrambled)"},
        {"info " + good, 0, "sound 1: format 2, 11025 Hz, 2 channels, 4 bits"},
        {"info " + good, 0, "map 0: 3 x 2"},
    };
    for (const Case& c : cases) {
        RunResult r = run(kesto_ + " " + c.args);
        EXPECT_EQ(r.code, c.code) << c.args << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << ": " << r.output;
    }
}

// Lists what lies in dir, for the temporary files a build must not leave.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted to allow comparison with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// `build --embed` and `build --web` carry exactly the container `build`
// writes (one of several pieces), and a build that fails leaves the output
// as it was and no temporary file beside it.
TEST_F(Executables, EmbedAndWebCarryTheContainerBuildWrites) {
    // The 40000 different lines are there for size: the container must be larger than one
    // embedding piece, which is asserted once it has been built.
    std::string source = "func main() {\n";
    for (int i = 0; i < 40000; ++i) source += "    console_out(\"line " + std::to_string(i) + "\")\n";
    source += "}\n";
    const std::string game = write("game.kes", testing::bytesOf(source));
    // A program that compiles with a warning. With --werror that warning must turn into a failed
    // build further down.
    const std::string warned = write("warned.kes", testing::bytesOf("var t: text = \"x\"\nfunc main() {\n    wait(t)\n}\n"));
    // A stand-in for the web run-time: the page names its program.
    const std::string web = dir_ + "/web";
    std::filesystem::create_directories(web);
    for (const char* f : {"kesto-page.js", "kesto-web.js", "kesto-web.wasm"}) write(std::string("web/") + f, testing::bytesOf(f));
    write("web/index.html", testing::bytesOf("<script data-program=\"program.kesprg\"></script>"));
    // The assignment in front of the command sets the variable for this one process, so the tool
    // takes its web run-time from the folder prepared above.
    const std::string tool = "KESTO_WEB_RUNTIME=" + web + " " + kesto_ + " build ";

    // Outputs get a folder apart from the sources, so a listing of it shows exactly what the
    // builds left behind.
    const std::string out = dir_ + "/out";
    std::filesystem::create_directories(out);
    RunResult r = run(tool + game + " -o " + out + "/game.kesprg");
    ASSERT_EQ(r.code, 0) << r.output;
    std::vector<uint8_t> container, runtime, expected, got;
    std::string error;
    ASSERT_TRUE(readWholeFile(out + "/game.kesprg", container, error)) << error;
    ASSERT_GT(container.size(), kEmbedPiece);
    ASSERT_TRUE(readWholeFile(runtime_, runtime, error)) << error;
    // The expected executable is made in this process from the run-time and the container that
    // plain build wrote. The tool's --embed output must equal it byte for byte.
    ASSERT_TRUE(embedContainer(runtime, container, expected, error)) << error;

    r = run(tool + "--embed " + game + " -o " + out + "/game");
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_TRUE(readWholeFile(out + "/game", got, error)) << error;
    // Compared inside EXPECT_TRUE so that a mismatch prints two sizes and not the contents of both
    // large files.
    EXPECT_TRUE(got == expected) << got.size() << " bytes, " << expected.size() << " expected";
    r = run(tool + "--web " + game + " -o " + out + "/sites/game");  // its parent is made too
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_TRUE(readWholeFile(out + "/sites/game/game.kesprg", got, error)) << error;
    EXPECT_TRUE(got == container) << got.size() << " bytes, " << container.size() << " expected";
    std::string page;
    ASSERT_TRUE(readWholeFile(out + "/sites/game/index.html", page, error)) << error;
    // The prepared page named program.kesprg; the built one must name the file that was really
    // written, game.kesprg.
    EXPECT_NE(page.find("data-program=\"game.kesprg\""), std::string::npos) << page;
    // In sorted order, as namesIn returns them. The listing does not go into folders, so the web
    // output appears only as sites.
    const std::vector<std::string> built{"game", "game.kesprg", "sites"};
    EXPECT_EQ(namesIn(out), built);

    // Warnings as errors: the executable stays as it was, no folder is made.
    for (const std::string& args : {"--embed --werror " + warned + " -o " + out + "/game",
                                    "--web --werror " + warned + " -o " + out + "/more/site"}) {
        r = run(tool + args);
        EXPECT_EQ(r.code, 1) << args << ": " << r.output;
        EXPECT_NE(r.output.find("warnings treated as errors"), std::string::npos) << r.output;
        // The same three names must remain: no temporary file, and no folder "more" from the
        // failed web build.
        EXPECT_EQ(namesIn(out), built) << args;
    }
    // The failed build was aimed at the executable made earlier, which must still hold its old
    // bytes.
    ASSERT_TRUE(readWholeFile(out + "/game", got, error)) << error;
    EXPECT_TRUE(got == expected);
}

}  // namespace
}  // namespace kesto::container
