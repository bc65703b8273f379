// A program plays a MIDI file made here, headless, with its audio
// recorded: the recording is not silent and as long as the music,
// music_length is the length from the file's tempo map, and the music
// ends within one tick of it. Then music started at a position set while
// nothing plays ends that much earlier. And the temporary file of music
// still playing goes at the end of the run. Runs the kesto binary next to
// this test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "unit/audio/midi_builder.h"

namespace kesto::audio {
namespace {

constexpr const char* kProgram = R"(
var tune: music = midi("song.mid")
var n: number = 0

func main() {
    console_on
    console_out(concat(number_to_text(music_length), "\n"))
    music_play(tune)
    console_out(concat(number_to_text(music_length), "\n"))
    while (music_playing) { n = inc(n)  wait }
    console_out(concat(number_to_text(n), "\n"))
    music_position(2.5)
    music_play(tune)
    n = 0
    while (music_playing) { n = inc(n)  wait }
    console_out(concat(number_to_text(n), " ", number_to_text(music_position), " ", number_to_text(music_length), "\n"))
}
)";

constexpr int kTickMs = 60;

std::string binDir() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    const std::string self(buf, n > 0 ? size_t(n) : 0);
    return self.substr(0, self.rfind('/'));
}

std::vector<int16_t> wavSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> s;
    if (b.size() < 44) return s;
    s.resize((b.size() - 44) / 2);
    std::copy_n(b.data() + 44, s.size() * 2, reinterpret_cast<char*>(s.data()));
    return s;
}

class MusicProgram : public ::testing::Test {
protected:
    void SetUp() override {
        kesto_ = binDir() + "/kesto";
        if (!std::ifstream(kesto_)) GTEST_SKIP() << kesto_ << " is not built";
        dir_ = ::testing::TempDir() + "kesto_music_" + std::to_string(::getpid());
        std::filesystem::create_directories(dir_);
        const std::vector<uint8_t> tune = test::tuneWithTempoChange();
        std::ofstream(dir_ + "/song.mid", std::ios::binary).write(reinterpret_cast<const char*>(tune.data()), tune.size());
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // Standard output of a headless run of `program` in the test's folder.
    std::string run(const char* program, const std::string& options, const std::string& environment = "") {
        std::ofstream(dir_ + "/play.kes") << program;
        const std::string command = "cd " + dir_ + " && env -u KESTO_OPTIONS " + environment + " " + kesto_ +
                                    " run --headless " + options + " play.kes </dev/null";
        FILE* p = ::popen(command.c_str(), "r");
        if (!p) return "popen failed";
        std::string out;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        const int status = ::pclose(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << out;
        return out;
    }
    std::string kesto_, dir_;
};

TEST_F(MusicProgram, PlaysAMidiFileToItsEndAndRecordsIt) {
    const std::string out = run(kProgram, "--record-audio music.wav");

    std::istringstream lines(out);
    double closedLength = 0, length = 0, position = -1, lengthAfter = 0;
    int ticks = 0, laterTicks = 0;
    lines >> closedLength >> length >> ticks >> laterTicks >> position >> lengthAfter;
    EXPECT_EQ(closedLength, 86400) << out;
    EXPECT_DOUBLE_EQ(length * 1000, test::kTuneLengthMs) << out;
    // Each round's wait runs a tick and then lets 60 ms of virtual time
    // pass, so the tick of round n sees (n - 1) x 60 ms played: the end
    // comes on the first tick at or after the music's length.
    const auto endsWithinATick = [](int rounds, int32_t ms) {
        const int32_t heard = (rounds - 1) * kTickMs;
        return heard >= ms && heard < ms + kTickMs;
    };
    EXPECT_TRUE(endsWithinATick(ticks, test::kTuneLengthMs)) << out;
    EXPECT_TRUE(endsWithinATick(laterTicks, test::kTuneLengthMs - 2500)) << out;
    EXPECT_EQ(position, 0) << out;  // closed at the end
    EXPECT_EQ(lengthAfter, 86400) << out;

    const std::vector<int16_t> samples = wavSamples(dir_ + "/music.wav");
    const double seconds = samples.size() / 2 / 22050.0;
    EXPECT_NEAR(seconds * 1000, test::kTuneLengthMs + 700, kTickMs) << seconds;
    int loudest = 0;
    for (int16_t s : samples) loudest = std::max(loudest, std::abs(int(s)));
    EXPECT_GT(loudest, 1000);
}

// The run ends while music loops: its temporary file goes with the run.
TEST_F(MusicProgram, TheTemporaryFileGoesAtTheEndOfTheRun) {
    const std::string tmp = dir_ + "/tmp";
    std::filesystem::create_directories(tmp);
    const std::string out = run(R"(
var tune: music = midi("song.mid")
func main() {
    console_on
    music_loop(tune)
    if (music_playing) { console_out("looping") }
    wait(1000)
}
)",
        "--max-ticks 30", "TMPDIR=" + tmp);
    EXPECT_EQ(out, "looping");  // it was playing from a file there
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

}  // namespace
}  // namespace kesto::audio
