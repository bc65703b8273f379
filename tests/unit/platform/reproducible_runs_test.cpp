// The player's --seed and --clock make a run reproducible: the same options
// give the same output twice, and each option really reaches the program
// (changing it changes what the program sees). Runs the kesto binary that
// sits next to this test on a small program that draws random numbers and
// reads the clock before and after waiting.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace kesto::platform {
namespace {

constexpr const char* kProgram = R"(
func main() {
    console_on
    console_out(concat(date_text_iso(now), " ", time_text24(now), "\n"))
    repeat (3) {
        console_out(concat(number_to_text(random(1000000)), "\n"))
    }
    wait(2)
    console_out(concat(time_text24(now), " ", number_to_text(random(1000000)), "\n"))
}
)";

std::string binDir() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    const std::string self(buf, n > 0 ? size_t(n) : 0);
    return self.substr(0, self.rfind('/'));
}

class ReproducibleRuns : public ::testing::Test {
protected:
    void SetUp() override {
        kesto_ = binDir() + "/kesto";
        if (!std::ifstream(kesto_)) GTEST_SKIP() << kesto_ << " is not built";
        dir_ = ::testing::TempDir() + "kesto_repro_" + std::to_string(::getpid());
        std::filesystem::create_directories(dir_);
        source_ = dir_ + "/draws.kes";
        std::ofstream(source_) << kProgram;
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // Standard output of one headless run with these options.
    std::string run(const std::string& options) {
        const std::string command = "env -u KESTO_SEED -u KESTO_CLOCK -u KESTO_OPTIONS " + kesto_ +
                                    " run --headless " + options + " " + source_ + " </dev/null 2>/dev/null";
        FILE* p = ::popen(command.c_str(), "r");
        if (!p) return "popen failed";
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int status = ::pclose(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        return out;
    }
    static std::string line(const std::string& text, int n) {
        size_t start = 0;
        for (int i = 0; i < n && start != std::string::npos; ++i) {
            start = text.find('\n', start);
            if (start != std::string::npos) ++start;
        }
        if (start == std::string::npos) return {};
        return text.substr(start, text.find('\n', start) - start);
    }
    std::string kesto_, dir_, source_;
};

TEST_F(ReproducibleRuns, SameSeedAndClockGiveTheSameOutputTwice) {
    const std::string options = "--seed 12345 --clock \"2030-06-15 08:30:00\"";
    const std::string first = run(options);
    EXPECT_EQ(line(first, 0), "2030-06-15  8:30:00");  // the program starts at the given time
    EXPECT_FALSE(line(first, 4).empty()) << first;
    EXPECT_EQ(run(options), first);
}

TEST_F(ReproducibleRuns, AFixedClockAloneFixesTheSeedToo) {
    // Without --seed the seed comes from the local time, which --clock fixes.
    const std::string options = "--clock \"2030-06-15 08:30:00\"";
    const std::string first = run(options);
    EXPECT_EQ(run(options), first);
    EXPECT_NE(run("--clock \"2030-06-15 08:31:00\""), first);
}

TEST_F(ReproducibleRuns, EachOptionReachesTheProgram) {
    const std::string base = run("--seed 1 --clock \"2030-06-15 08:30:00\"");
    const std::string otherSeed = run("--seed 2 --clock \"2030-06-15 08:30:00\"");
    const std::string otherClock = run("--seed 1 --clock \"2031-01-01 00:00:00\"");
    EXPECT_EQ(line(otherSeed, 0), line(base, 0));
    EXPECT_NE(line(otherSeed, 1), line(base, 1));
    EXPECT_EQ(line(otherClock, 0), "2031-01-01  0:00:00");
    EXPECT_EQ(line(otherClock, 1), line(base, 1));
}

TEST_F(ReproducibleRuns, TheFixedClockAdvancesWithVirtualTicks) {
    // Two seconds of waiting are 36 ticks of virtual time: the clock moves
    // on by about that much, although the run itself takes no time.
    const std::string out = run("--seed 1 --clock \"2030-06-15 08:30:00\"");
    const std::string after = line(out, 4);
    EXPECT_EQ(after.substr(0, 8), " 8:30:02") << out;
}

}  // namespace
}  // namespace kesto::platform
