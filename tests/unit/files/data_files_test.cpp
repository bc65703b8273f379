// The read window, the pending writes, the closing rules and the texts of
// data files, checked against what reaches the disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "files/data_file_texts.h"
#include "files/number_encoding.h"
#include "files_fixture.h"
#include "host/exit.h"
#include "host/termination_signals.h"

namespace kesto::testing {
namespace {

using namespace files;

// Writes collect in a pending range and reads come from a window, so these tests compare what the
// data file calls report with what is on disk at that moment. Sizes and contents looked at before
// closeDataFiles show what is still buffered; those looked at after it show the final file. The
// helpers go straight to the system, past both buffers. Position, names and fileError are shared
// state that carries over from one call to the next within a test.
class DataFilesTest : public FilesTest {
protected:
    // A missing file gives -1, so a size of 0 proves that the file was created but nothing has
    // been written to it.
    off_t sizeOnDisk(const std::string& relative) const {
        struct stat st;
        return ::stat(at(relative).c_str(), &st) == 0 ? st.st_size : -1;
    }
    // Writes through a descriptor of its own, so a read window already filled does not see the
    // change.
    void overwriteOnDisk(const std::string& relative, off_t offset, char byte) const {
        const int fd = ::open(at(relative).c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, &byte, 1, offset), 1);
        ::close(fd);
    }
};

TEST_F(DataFilesTest, AJumpBackFlushesThePendingBytesFirst) {
    setWriteFileName(text("C:\\jump.dat"));
    setWritePosition(100);
    writeByte('a');
    EXPECT_EQ(sizeOnDisk("jump.dat"), 0);  // created, byte still pending
    setWritePosition(0);
    writeByte('b');
    // Offset 0 lies outside the pending range, so the byte for offset 100 is flushed first: 101
    // bytes on disk, with 'b' now pending in its place.
    EXPECT_EQ(sizeOnDisk("jump.dat"), 101);
    closeDataFiles();
    const std::string data = contents("jump.dat");
    ASSERT_EQ(data.size(), 101u);
    EXPECT_EQ(data[0], 'b');
    EXPECT_EQ(data[100], 'a');
    EXPECT_FALSE(fileError);
}

TEST_F(DataFilesTest, PendingBytesGoToDiskInWholeWindows) {
    setWriteFileName(text("big.dat"));
    std::vector<uint8_t> bytes(kWindowSize + 1);
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = uint8_t(k * 7);
    // Exactly one full window still fits in the buffer; it takes one more byte to push it out.
    writeBlock(bytes.data(), kWindowSize);
    EXPECT_EQ(sizeOnDisk("big.dat"), 0);
    writeByte(bytes.back());
    // Only the full window went to disk, and the odd byte waits for the close.
    EXPECT_EQ(sizeOnDisk("big.dat"), kWindowSize);
    closeDataFiles();
    EXPECT_EQ(contents("big.dat"), std::string(bytes.begin(), bytes.end()));
}

TEST_F(DataFilesTest, WritingInsideThePendingRangeOverwritesWithoutFlushing) {
    put("over.dat", "0123456789");
    setWriteFileName(text("over.dat"));
    setWritePosition(2);
    writeBlock("abcd", 4);
    // "abcd" is pending for offsets 2 to 5, so the X for offset 3 changes the buffer to "aXcd" and
    // nothing needs flushing.
    setWritePosition(3);
    writeByte('X');
    EXPECT_EQ(contents("over.dat"), "0123456789");  // existing contents stay until the flush
    closeDataFiles();
    EXPECT_EQ(contents("over.dat"), "01aXcd6789");
}

TEST_F(DataFilesTest, ReadingPastTheEndGivesZeroSetsTheFlagAndAdvances) {
    put("short.dat", "xy");
    setReadFileName(text("short.dat"));
    EXPECT_EQ(readByte(), 'x');
    EXPECT_EQ(readByte(), 'y');
    EXPECT_FALSE(fileError);
    // The position moves on even though there is no byte to give, hence 3 in a file of two bytes.
    EXPECT_EQ(readByte(), 0);
    EXPECT_TRUE(fileError);
    EXPECT_EQ(readPosition(), 3);
}

TEST_F(DataFilesTest, TheWindowKeepsBytesBeforeThePosition) {
    put("win.dat", std::string(100000, 'o'));
    setReadFileName(text("win.dat"));
    setReadPosition(20000);
    EXPECT_EQ(readByte(), 'o');  // window from 20000 - 15360 = 4640
    // Both bytes change behind the filled window: 5000 lies inside it, since it starts at 4640,
    // and 4000 lies before it. Only the second change can be seen without a refill.
    overwriteOnDisk("win.dat", 5000, 'n');
    overwriteOnDisk("win.dat", 4000, 'n');
    setReadPosition(5000);
    EXPECT_EQ(readByte(), 'o') << "inside the window: not read again";
    setReadPosition(4000);
    EXPECT_EQ(readByte(), 'n') << "before the window: refilled";
}

TEST_F(DataFilesTest, BlockReadsStopQuietlyAtTheEnd) {
    put("blk.dat", "hello");
    setReadFileName(text("blk.dat"));
    setReadPosition(2);
    char out[8] = "-------";
    // From offset 2 only three of the five bytes remain. The rest of the buffer is left as it was,
    // and unlike readByte the block read neither sets the flag nor moves past the end.
    EXPECT_EQ(readBlock(out, 7), 3);
    EXPECT_EQ(std::string(out), "llo----");
    EXPECT_FALSE(fileError);
    EXPECT_EQ(readPosition(), 5);
}

TEST_F(DataFilesTest, LargeBlockReadsGoStraightToTheFile) {
    std::string data(kWindowSize + 10, 0);
    // The pattern repeats only every 251 bytes, so a read that started a few bytes off would not
    // match.
    for (size_t k = 0; k < data.size(); ++k) data[k] = char(k % 251);
    put("large.dat", data);
    setReadFileName(text("large.dat"));
    setReadPosition(5);
    std::vector<char> out(kWindowSize);
    EXPECT_EQ(readBlock(out.data(), kWindowSize), kWindowSize);
    EXPECT_EQ(std::string(out.begin(), out.end()), data.substr(5, kWindowSize));
    EXPECT_EQ(readPosition(), 5 + kWindowSize);
}

TEST_F(DataFilesTest, IdleFilesCloseAfterTenTicksWithTheirBytesWritten) {
    setWriteFileName(text("idle.dat"));
    writeBlock("abc", 3);
    // One tick short of the limit the file is still open and its bytes still pending.
    for (int k = 0; k < kIdleTicks - 1; ++k) filesTick();
    EXPECT_EQ(sizeOnDisk("idle.dat"), 0);
    filesTick();
    EXPECT_EQ(contents("idle.dat"), "abc");
    // Positions survive the close; the next write reopens the file.
    writeByte('d');
    closeDataFiles();
    EXPECT_EQ(contents("idle.dat"), "abcd");
}

TEST_F(DataFilesTest, ANameChangeClosesAndFlushes) {
    setWriteFileName(text("first.dat"));
    writeBlock("one", 3);
    setWriteFileName(text("second.dat"));
    EXPECT_EQ(contents("first.dat"), "one");
    // The new name starts at 0, not at the 3 reached in the first file.
    EXPECT_EQ(writePosition(), 0);
}

TEST_F(DataFilesTest, FailuresSetTheFlag) {
    writeByte('x');  // no name
    EXPECT_TRUE(fileError);
    fileError = false;
    setReadFileName(text("missing.dat"));
    EXPECT_EQ(readByte(), 0);
    EXPECT_TRUE(fileError);
    fileError = false;
    put("ro.dat", "keep");
    ASSERT_EQ(::chmod(at("ro.dat").c_str(), 0444), 0);
    setWriteFileName(text("ro.dat"));
    // The refusal shows at once, because the file is opened on the first write rather than at the
    // flush.
    writeByte('x');
    EXPECT_TRUE(fileError) << "a read-only file is not written";
    EXPECT_EQ(contents("ro.dat"), "keep");
    fileError = false;
    ::mkdir(at("dir").c_str(), 0777);
    // Linux lets a directory be opened for reading and refuses only the read itself.
    setReadFileName(text("dir"));
    readByte();
    EXPECT_TRUE(fileError) << "a directory is no data file";
}

TEST_F(DataFilesTest, AWriteThatTheDiskRefusesIsAnError) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    // Drive Z is the root of the file system, so the name below reaches /dev/full, a device that
    // can be opened but fails every write for lack of space. The error can therefore appear only
    // when the pending bytes are flushed.
    files::configureDrives("C=" + root + ";Z=/");
    setWriteFileName(text("Z:\\dev\\full"));
    writeBlock("data", 4);
    EXPECT_FALSE(fileError);  // still pending
    closeDataFiles();
    EXPECT_TRUE(fileError);
}

TEST_F(DataFilesTest, TheEndOfTheRunWritesWhatIsPending) {
    const std::string path = at("end.dat");
    // The block runs in a child process, so its pending bytes exist only there. The parent finds
    // them in the file only if exitRuntime wrote them before ending.
    EXPECT_EXIT(
        {
            setWriteFileName(text("end.dat"));
            std::vector<uint8_t> bytes(70000, 'k');
            writeBlock(bytes.data(), int32_t(bytes.size()));
            host::exitRuntime(7);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(contents("end.dat"), std::string(70000, 'k'));
}

// ---- texts

TEST_F(DataFilesTest, LinesEndWithAnyPairOrLoneControl) {
    // The explicit length keeps the embedded 0. CR LF and LF CR each count as one line end, while
    // the 0 at offset 10 and the CR at 13 stand alone and consume a single byte.
    put("lines.txt", std::string("ab\r\ncd\n\ref\0gh\rij", 16));
    setReadFileName(text("lines.txt"));
    EXPECT_EQ(str(readTextLine()), "ab");
    EXPECT_EQ(str(readTextLine()), "cd");
    EXPECT_EQ(str(readTextLine()), "ef");
    EXPECT_EQ(readPosition(), 11);  // after the 0
    EXPECT_EQ(str(readTextLine()), "gh");
    EXPECT_EQ(readPosition(), 14) << "a lone CR: the peeked byte is given back";
    EXPECT_FALSE(fileError);
    EXPECT_EQ(str(readTextLine()), "ij");
    EXPECT_TRUE(fileError) << "the end of the file ends the last line";
}

TEST_F(DataFilesTest, UnicodeLinesStepBackByTwoBytes) {
    dataFileSettings().unicodeTexts = true;
    // After the CR at offset 2 the reader peeks at the next two-byte unit, finds "b" and gives
    // both bytes back, which leaves the position at 4.
    put("wide.txt", std::string("a\0\r\0b\0\0\0", 8));
    setReadFileName(text("wide.txt"));
    EXPECT_EQ(str(readTextLine()), "a");
    EXPECT_EQ(readPosition(), 4);
    EXPECT_EQ(str(readZeroTerminatedText()), "b");
    EXPECT_EQ(readPosition(), 8);
}

TEST_F(DataFilesTest, FixedLengthTextsPadAndTrim) {
    // The first read takes ten bytes and ends its text at the first 0. The second gets the seven
    // that remain and loses its trailing spaces up to the tab.
    put("fixed.dat", std::string("abc\0\0\0\0\0\0\0 x  \t  ", 17));
    setReadFileName(text("fixed.dat"));
    EXPECT_EQ(str(readFixedLengthText()), "abc");
    EXPECT_EQ(str(readFixedLengthText()), " x  \t") << "only spaces are trimmed";
    dataFileSettings().fixedTextLength = 4;
    setWriteFileName(text("out.dat"));
    // With a length of 4, "toolong" is cut to "tool" and "ab" is padded with two spaces.
    writeFixedLengthText(text("toolong"));
    writeFixedLengthText(text("ab"));
    closeDataFiles();
    EXPECT_EQ(contents("out.dat"), "toolab  ");
}

TEST_F(DataFilesTest, TextWritesInBothModes) {
    setWriteFileName(text("t.dat"));
    writeZeroTerminatedText(text("ab"));
    writeTextLine(text("c"));
    // The setting counts at each write, so one file can hold both forms: 3 + 3 bytes before this
    // line and 6 + 6 after it, 18 in all.
    dataFileSettings().unicodeTexts = true;
    writeZeroTerminatedText(text("ab"));
    writeTextLine(text("\xE9"));  // é in code page 1252
    closeDataFiles();
    EXPECT_EQ(contents("t.dat"), std::string("ab\0c\r\na\0b\0\0\0\xE9\0\r\0\n\0", 18));
}

// A second terminating signal ends the process inside its handler; the
// bytes still pending in the write buffer reach the disk first.
TEST_F(DataFilesTest, ASecondSignalWritesThePendingBytesBeforeTheEnd) {
    const pid_t pid = fork();
    if (pid == 0) {
        host::installTerminationSignals();
        setWriteFileName(text("late.dat"));
        std::vector<uint8_t> bytes(kWindowSize + 100, 'k');
        writeBlock(bytes.data(), int32_t(bytes.size()));  // one window flushed, 100 bytes pending
        // The first signal must leave the process running, or the second would never be raised.
        raise(SIGTERM);
        raise(SIGTERM);
        // Reached only if both signals return; the normal exit status then fails the WIFSIGNALED
        // check below. _exit runs no exit handlers, so nothing else could write the pending bytes.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(contents("late.dat"), std::string(kWindowSize + 100, 'k'));
}

TEST(NumberEncoding, ClampsRoundsAndTruncatesAsWritten) {
    EXPECT_EQ(clampedInteger(70000, 0, 65535), 65535);
    EXPECT_EQ(clampedInteger(-200, -128, 127), -128);
    EXPECT_EQ(clampedInteger(2.5, 0, 255), 2);   // ties to even
    EXPECT_EQ(clampedInteger(3.5, 0, 255), 4);
    EXPECT_EQ(clampedInteger(1e12, 0, 65535), 65535);
    // NaN has no order, so it takes the lower bound here and 0 in unsignedDword.
    EXPECT_EQ(clampedInteger(std::nan(""), -128, 127), -128);
    EXPECT_EQ(unsignedDword(1.5), 2u);
    // The value rounds to 2 to the power of 32, whose low 32 bits are 0; it wraps instead of
    // stopping at the maximum, whereas a negative value gives 0.
    EXPECT_EQ(unsignedDword(4294967296.2), 0u);
    EXPECT_EQ(unsignedDword(4294967295.0), 4294967295u);
    EXPECT_EQ(unsignedDword(-3), 0u);
    EXPECT_EQ(unsignedDword(std::nan("")), 0u);
    // Bit 23 is the sign, so 0x800000 is the lowest value and 0x7FFFFF the highest.
    EXPECT_EQ(signExtend24(0x800000), -0x800000);
    EXPECT_EQ(signExtend24(0x7FFFFF), 0x7FFFFF);
}

}  // namespace
}  // namespace kesto::testing
