// Attributes and file times of the data files by name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <ctime>

#include "files/data_file_operations.h"
#include "files/file_attributes.h"
#include "files_fixture.h"

namespace kesto::testing {
namespace {

using namespace files;

// Attributes, sizes and times are set through the current write file name and read back through
// the current read file name, so many tests point both at one file and then check the result with
// stat, getxattr or the file's contents. This probe lets the tests that depend on user extended
// attributes skip where the file system lacks them, and removes its own attribute again.
// FileTimesTest also pins the time zone, which makes the local offsets known. fileError is shared,
// so tests clear it by hand between an expected failure and the next check.
bool xattrsWork(const std::string& path) {
    return ::setxattr(path.c_str(), "user.kesto.probe", "1", 1, 0) == 0 && ::removexattr(path.c_str(), "user.kesto.probe") == 0;
}

class AttributesTest : public FilesTest {};

TEST_F(AttributesTest, ReadOnlyIsTheWritePermission) {
    put("f.txt", "");
    setWriteFileName(text("f.txt"));
    setReadFileName(text("f.txt"));
    setWriteFileAttribute(kAttrReadOnly, true);
    struct stat st;
    ASSERT_EQ(::stat(at("f.txt").c_str(), &st), 0);
    // 0222 masks the write bits of owner, group and others; read-only means that none of them is
    // left.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_TRUE(readFileAttribute(kAttrReadOnly));
    setWriteFileAttribute(kAttrReadOnly, true);  // already so: nothing done, no error
    EXPECT_FALSE(fileError);
    setWriteFileAttribute(kAttrReadOnly, false);
    EXPECT_FALSE(readFileAttribute(kAttrReadOnly));
    EXPECT_FALSE(fileError);
}

TEST_F(AttributesTest, OtherBitsLiveInTheExtendedAttribute) {
    put("f.txt", "");
    if (!xattrsWork(at("f.txt"))) GTEST_SKIP() << "no user extended attributes here";
    setWriteFileName(text("f.txt"));
    // The file on disk is f.txt: the lookup by name ignores case.
    setReadFileName(text("F.TXT"));
    setWriteFileAttribute(kAttrHidden, true);
    setWriteFileAttribute(kAttrArchive, true);
    char value[16] = {};
    // getxattr adds no terminator, so the last byte is held back and stays 0 for the string
    // comparison.
    ASSERT_GT(::getxattr(at("f.txt").c_str(), kAttributeXattr, value, sizeof value - 1), 0);
    // Hidden is 0x02 and archive 0x20; the second call must add its bit to the stored value, not
    // replace it.
    EXPECT_STREQ(value, "0x22");
    EXPECT_TRUE(readFileAttribute(kAttrHidden));
    EXPECT_TRUE(readFileAttribute(kAttrArchive));
    EXPECT_FALSE(readFileAttribute(kAttrSystem));
    setWriteFileAttribute(kAttrHidden, false);
    EXPECT_FALSE(readFileAttribute(kAttrHidden));
    EXPECT_TRUE(readFileAttribute(kAttrArchive));
    EXPECT_FALSE(fileError);
}

TEST_F(AttributesTest, DotNamesAreHiddenAndDirectoriesAreDirectories) {
    put(".profile", "");
    ::mkdir(at("dir").c_str(), 0777);
    // The mask lets other bits be present, while the directory below must have its own bit and
    // nothing else.
    EXPECT_EQ(readAttributes(at(".profile")).value_or(0) & kAttrHidden, kAttrHidden);
    EXPECT_EQ(readAttributes(at("dir")).value_or(0), kAttrDirectory);
    EXPECT_FALSE(readAttributes(at("missing")).has_value());
}

TEST_F(AttributesTest, MissingOrUnnamedFilesReadFalseWithTheFlag) {
    // No read file name has been set yet, which fails just as a missing file does.
    EXPECT_FALSE(readFileAttribute(kAttrDirectory));
    EXPECT_TRUE(fileError);
    fileError = false;
    setReadFileName(text("missing"));
    EXPECT_FALSE(readFileAttribute(kAttrArchive));
    EXPECT_TRUE(fileError);
}

class FileTimesTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        const char* tz = std::getenv("TZ");
        // The value is copied because setenv may invalidate the pointer that getenv returned.
        savedTz_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
    void TearDown() override {
        if (hadTz_) ::setenv("TZ", savedTz_.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
        FilesTest::TearDown();
    }

private:
    std::string savedTz_;
    // Tells an unset TZ from an empty one; restoring an empty string instead of unsetting it would
    // mean UTC to the C library.
    bool hadTz_ = false;
};

// File times count units of 100 nanoseconds, ten million to the second.
constexpr int64_t kTicks = 10000000;
// This is the Unix time 1704067200 plus 11644473600, the seconds from 1601 to 1970.
constexpr int64_t k2024January = 13348540800;  // 2024-01-01 00:00:00 in seconds since 1601
constexpr int64_t k2024July = 13364265600;     // 2024-07-01 00:00:00

TEST_F(FileTimesTest, LocalTimeNumbersUseTheOffsetOfTheirDate) {
    // January is on winter time, one hour ahead of UTC, and July on summer time, two hours ahead.
    // The offset has to come from the converted date, not from the day the test runs.
    EXPECT_EQ(localToUniversalFileTime(k2024January * kTicks), (k2024January - 3600) * kTicks);
    EXPECT_EQ(localToUniversalFileTime(k2024July * kTicks), (k2024July - 7200) * kTicks);
    EXPECT_EQ(universalToLocalFileTime((k2024July - 7200) * kTicks), k2024July * kTicks);
}

TEST_F(FileTimesTest, WriteAndAccessTimesRoundTripThroughTheFile) {
    put("t.dat", "x");
    setWriteFileName(text("t.dat"));
    setReadFileName(text("t.dat"));
    // The extra 5000000 units are half a second, which must come back as the .5 below.
    setWriteFileTime(FileTimeKind::LastWrite, k2024July * kTicks + 5000000);
    // Setting the access time second also shows that it leaves the write time alone.
    setWriteFileTime(FileTimeKind::LastAccess, k2024January * kTicks);
    EXPECT_DOUBLE_EQ(readFileTimeNumber(FileTimeKind::LastWrite), double(k2024July) + 0.5);
    EXPECT_DOUBLE_EQ(readFileTimeNumber(FileTimeKind::LastAccess), double(k2024January));
    struct stat st;
    ASSERT_EQ(::stat(at("t.dat").c_str(), &st), 0);
    // The file itself holds UTC: the local July time less the two summer hours, moved to the 1970
    // epoch.
    EXPECT_EQ(int64_t(st.st_mtim.tv_sec), k2024July - 11644473600 - 7200);
    EXPECT_FALSE(fileError);
}

TEST_F(FileTimesTest, CreationTimeIsKeptWhereTheSystemCannotSetIt) {
    put("c.dat", "x");
    if (!xattrsWork(at("c.dat"))) GTEST_SKIP() << "no user extended attributes here";
    setWriteFileName(text("c.dat"));
    setReadFileName(text("c.dat"));
    setWriteFileTime(FileTimeKind::Creation, k2024January * kTicks);
    EXPECT_DOUBLE_EQ(readFileTimeNumber(FileTimeKind::Creation), double(k2024January));
    EXPECT_FALSE(fileError);
    setReadFileName(text("none.dat"));
    EXPECT_EQ(readFileTimeNumber(FileTimeKind::LastWrite), 0);
    EXPECT_TRUE(fileError);
}

TEST_F(AttributesTest, SizeCopyAndMoveByName) {
    put("src.dat", "0123456789");
    setReadFileName(text("src.dat"));
    EXPECT_EQ(readFileSize(), 10);
    setWriteFileName(text("src.dat"));
    setWriteFileSize(4);
    EXPECT_EQ(contents("src.dat"), "0123");
    setWriteFileName(text("copy.dat"));
    EXPECT_TRUE(copyReadFileToWriteFile());
    EXPECT_EQ(contents("copy.dat"), "0123");
    EXPECT_FALSE(copyReadFileToWriteFile()) << "the copy exists now";
    EXPECT_TRUE(fileError);
    fileError = false;
    setWriteFileName(text("moved.dat"));
    EXPECT_TRUE(moveReadFileToWriteFile());
    EXPECT_FALSE(exists("src.dat"));
    EXPECT_EQ(contents("moved.dat"), "0123");
    // The write name is still moved.dat, which exists by now, so this move has a target in its
    // way.
    setReadFileName(text("copy.dat"));
    EXPECT_FALSE(moveReadFileToWriteFile()) << "a move replaces nothing";
    EXPECT_EQ(contents("copy.dat"), "0123");
}

}  // namespace
}  // namespace kesto::testing
