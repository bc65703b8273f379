// Console input from a pipe comes one line per read; the rest waits.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "host/termination_signals.h"
#include "platform/line_input.h"

namespace kesto::platform {
namespace {

// Each test gets its own pipe. A write end of -1 means it is already closed, so TearDown does not
// close it twice. The signal state is reset because it would otherwise outlast the test that
// raised it.
class LineInputTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
    void TearDown() override {
        close(fds_[0]);
        if (fds_[1] >= 0) close(fds_[1]);
        host::resetTerminationSignalsForTests();
    }
    void send(const std::string& bytes) { ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    void endInput() {
        close(fds_[1]);
        fds_[1] = -1;
    }
    // The buffer is cut to the returned count, so a count of 0 shows up as an empty string.
    std::string next(int32_t capacity = 8191) {
        std::string buffer(size_t(capacity), '\0');
        buffer.resize(size_t(input_.readLine(buffer.data(), capacity)));
        return buffer;
    }

    int fds_[2] = {-1, -1};
    LineInput input_{-1};
    // The pipe exists only after SetUp, so a test must call this before its first next().
    void useReadEnd() { input_ = LineInput(fds_[0]); }
};

TEST_F(LineInputTest, LinesThatCameInOneReadAreReturnedOneByOne) {
    useReadEnd();
    send("Ann\n7\r\nlast");
    EXPECT_EQ(next(), "Ann\n");
    EXPECT_EQ(next(), "7\r\n");
    send(" words\n\n");
    EXPECT_EQ(next(), "last words\n");  // a line split over two reads is one line
    EXPECT_EQ(next(), "\n");
    send("no end");
    endInput();
    EXPECT_EQ(next(), "no end");
    EXPECT_EQ(next(), "");
    EXPECT_EQ(next(), "");
}

TEST_F(LineInputTest, ALineLongerThanOneReadComesInPieces) {
    useReadEnd();
    send(std::string(9000, 'x') + "\ny\n");
    EXPECT_EQ(next(), std::string(8191, 'x'));
    // 9000 - 8191 leaves 809 characters, which come with their newline.
    EXPECT_EQ(next(), std::string(809, 'x') + "\n");
    EXPECT_EQ(next(), "y\n");
}

TEST_F(LineInputTest, AWaitingReadGivesUpOnceATerminatingSignalCame) {
    useReadEnd();
    host::installTerminationSignals();
    // raise returns after the handler has run, so the signal is already noted when the read
    // starts.
    raise(SIGTERM);
    EXPECT_EQ(next(), "");  // the pipe stays open and empty: without the signal this blocks
    // Input is available now, yet the read still returns nothing: the signal stays in force.
    send("later\n");
    EXPECT_EQ(next(), "");
}

}  // namespace
}  // namespace kesto::platform
