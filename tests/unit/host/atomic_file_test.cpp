// Output files replaced whole or not at all: what is there before a failed
// write is there after it, and no temporary file is left behind.
#include "host/atomic_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kesto::host {
namespace {

namespace fs = std::filesystem;

// Each test gets an empty directory of its own, works on real files in it, and finishes by listing
// it: a temporary file left beside the target would show up as an extra name.
class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart. Tests within one
        // process share this path, so each must start by emptying it.
        dir_ = fs::path(::testing::TempDir()) / ("kesto_atomic_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // contents can be read back at once.
    static void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    // The span only views the string. Passing a temporary works because it lives until the end of
    // the full expression, which includes the write call; a span kept in a variable would dangle.
    static std::span<const uint8_t> bytes(const std::string& s) {
        return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted to compare with a
        // fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir_;
};

TEST_F(AtomicFileTest, NewAndReplacedFilesHoldExactlyTheBytesAndKeepTheOldMode) {
    const fs::path target = dir_ / "out.bin";
    std::string error;
    // The explicit length 7 keeps the zero byte and the x after it; built from the bare literal,
    // the string would stop at "first".
    ASSERT_TRUE(writeFileAtomically(target, bytes(std::string("first\0x", 7)), error)) << error;
    EXPECT_EQ(read(target), std::string("first\0x", 7));

    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(writeFileAtomically(target, bytes("second"), error)) << error;
    EXPECT_EQ(read(target), "second");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    ASSERT_TRUE(writeFileAtomically(target, bytes("third"), error, 0777)) << error;  // execute bits added
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // 0640 with the execute bits 0111 added is 0751; the read and write bits of 0777 are not taken
    // over.
    EXPECT_EQ(st.st_mode & 0777, 0751u);
    EXPECT_EQ(entries(), std::vector<std::string>{"out.bin"});
}

TEST_F(AtomicFileTest, UncommittedOrFailedWritesLeaveTheTargetAsItWas) {
    const fs::path target = dir_ / "keep.bin";
    put(target, "old contents");
    std::string error;
    {
        AtomicFile f;
        ASSERT_TRUE(f.open(target, error)) << error;
        ASSERT_TRUE(f.write("new", 3, error)) << error;
        EXPECT_EQ(read(target), "old contents");  // nothing visible before the commit
    }  // destroyed without commit
    EXPECT_EQ(read(target), "old contents");
    EXPECT_EQ(entries(), std::vector<std::string>{"keep.bin"});

    const fs::path sub = dir_ / "empty_dir";
    fs::create_directory(sub);
    EXPECT_FALSE(writeFileAtomically(sub, bytes("x"), error));
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(sub));

    EXPECT_FALSE(writeFileAtomically(dir_ / "no_such_dir" / "x.bin", bytes("x"), error));
    // Only the end of the path is matched, since the temporary directory in front of it varies.
    EXPECT_NE(error.find("no_such_dir/x.bin: cannot write: No such file or directory"), std::string::npos) << error;
    EXPECT_EQ(entries(), (std::vector<std::string>{"empty_dir", "keep.bin"}));
}

// What was written reads back from the temporary file before the commit,
// also after its pages are let go, and the commit or discard still decides.
TEST_F(AtomicFileTest, WrittenBytesMapBackUntilCommitOrDiscard) {
    const fs::path target = dir_ / "mapped.bin";
    put(target, "old");
    std::string error;
    std::string payload(3 * 4096 + 17, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 31 + 7);
    for (const bool keep : {false, true}) {
        AtomicFile f;
        ASSERT_TRUE(f.open(target, error)) << error;
        EXPECT_TRUE(f.mapWritten().empty());  // nothing written yet
        ASSERT_TRUE(f.write(payload.data(), 4096, error)) << error;
        ASSERT_TRUE(f.write(payload.data() + 4096, payload.size() - 4096, error)) << error;
        const std::span<const uint8_t> mapped = f.mapWritten();
        ASSERT_EQ(mapped.size(), payload.size());
        EXPECT_TRUE(std::equal(mapped.begin(), mapped.end(), bytes(payload).begin()));
        f.dropResident();
        EXPECT_TRUE(std::equal(mapped.begin(), mapped.end(), bytes(payload).begin()));
        EXPECT_EQ(read(target), "old");
        if (keep) {
            ASSERT_TRUE(f.commit(error)) << error;
        }
    }
    EXPECT_EQ(read(target), payload);
    EXPECT_EQ(entries(), std::vector<std::string>{"mapped.bin"});
}

// A scratch file beside a path maps back like any other, but never takes
// the path's place, whether the path is a file, a folder or not there yet.
TEST_F(AtomicFileTest, AScratchFileMapsBackAndNeverReplacesItsPath) {
    put(dir_ / "file", "old");
    fs::create_directories(dir_ / "folder");
    const std::string payload(2 * 4096 + 5, 'k');
    for (const char* name : {"file", "folder", "absent"}) {
        SCOPED_TRACE(name);
        std::string error;
        {
            AtomicFile f;
            ASSERT_TRUE(f.openScratch((dir_ / name).string(), error)) << error;
            ASSERT_TRUE(f.write(payload.data(), payload.size(), error)) << error;
            const std::span<const uint8_t> mapped = f.mapWritten();
            ASSERT_EQ(mapped.size(), payload.size());
            EXPECT_TRUE(std::equal(mapped.begin(), mapped.end(), bytes(payload).begin()));
            EXPECT_EQ(entries().size(), 3u);  // file, folder and the scratch file
            EXPECT_FALSE(f.commit(error));
        }
        EXPECT_EQ(entries(), (std::vector<std::string>{"file", "folder"}));
        EXPECT_EQ(read(dir_ / "file"), "old");
        EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
    }
}

TEST_F(AtomicFileTest, ALinkStaysALinkAndItsFileIsReplaced) {
    const fs::path file = dir_ / "real.bin", link = dir_ / "link.bin";
    put(file, "old");
    // The relative target resolves against the link's own directory, so it names real.bin in the
    // test directory.
    fs::create_symlink("real.bin", link);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(link, bytes("new"), error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(file), "new");
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.bin", "real.bin"}));
}

// Devices are written in place the same way (tests/cli covers /dev/full in a
// private mount namespace, where a fault cannot remove the real one).
TEST_F(AtomicFileTest, APipeIsWrittenInPlaceAndNeverReplaced) {
    const fs::path fifo = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // keeps the pipe open for the writer
    ASSERT_GE(reader, 0);
    std::string error;
    EXPECT_TRUE(writeFileAtomically(fifo, bytes("through"), error)) << error;
    char got[16] = {};
    // The non-blocking descriptor makes this read fail instead of hang if nothing was written. The
    // seven bytes leave the zeroed rest of the buffer as terminator.
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(entries(), std::vector<std::string>{"pipe"});
}

}  // namespace
}  // namespace kesto::host
