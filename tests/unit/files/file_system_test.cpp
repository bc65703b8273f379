// Creating, deleting, testing and listing by Windows names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "files/file_system.h"
#include "files_fixture.h"

namespace kesto::testing {
namespace {

using namespace files;

// Runs the create, delete, exists and list calls with Windows names inside the fixture's temporary
// drives, then looks at the disk directly to see what really happened. Calls report failure twice,
// by their result and by the shared fileError flag. The flag stays set until a test clears it, so
// tests reset it before expecting a new failure or success.
class FileSystemTest : public FilesTest {
protected:
    bool isDir(const std::string& relative) const {
        struct stat st;
        return ::stat(at(relative).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
};

TEST_F(FileSystemTest, CreatingAFileCreatesItsMissingDirectories) {
    ::mkdir(at("A").c_str(), 0777);
    // Only A exists beforehand, so B and C have to be made before the file can be.
    EXPECT_TRUE(createFileByName(text("C:\\A\\B\\C\\D.TXT")));
    EXPECT_TRUE(isDir("A/B/C"));
    EXPECT_TRUE(exists("A/B/C/D.TXT"));
    EXPECT_FALSE(fileError);
}

TEST_F(FileSystemTest, CreatingAFileTruncatesOrKeepsWhatCannotBeWritten) {
    put("old.txt", "contents");
    // The upper-case name must find old.txt and empty it; creating a second file OLD.TXT would
    // leave the contents in place.
    EXPECT_TRUE(createFileByName(text("OLD.TXT")));
    EXPECT_EQ(contents("old.txt"), "");
    put("ro.txt", "kept");
    ASSERT_EQ(::chmod(at("ro.txt").c_str(), 0444), 0);
    EXPECT_TRUE(createFileByName(text("ro.txt"))) << "there and not a directory: success";
    EXPECT_EQ(contents("ro.txt"), "kept");
    EXPECT_FALSE(fileError);
}

TEST_F(FileSystemTest, FileNamesThatCannotBeCreatedFail) {
    // Nothing, only blanks, a path ending in a separator and an unmapped drive: none of them names
    // a file that can be made.
    for (const char* name : {"", "  ", "C:\\dir\\", "Q:\\x.txt"}) {
        // Cleared in each round, or the first failure would satisfy the check for the names after
        // it.
        fileError = false;
        EXPECT_FALSE(createFileByName(text(name))) << name;
        EXPECT_TRUE(fileError) << name;
    }
    ::mkdir(at("adir").c_str(), 0777);
    fileError = false;
    EXPECT_FALSE(createFileByName(text("adir")));
    EXPECT_TRUE(fileError);
}

TEST_F(FileSystemTest, DirectoryPathsAreCreatedWholeAndMayExist) {
    EXPECT_TRUE(createDirectoryByName(text("C:\\x\\y\\z\\")));
    EXPECT_TRUE(isDir("x/y/z"));
    EXPECT_TRUE(createDirectoryByName(text("c:\\X\\Y")));  // exists, in another case
    EXPECT_FALSE(fileError);
    put("file", "");
    // The parent is a regular file, so no directory can be made below it.
    EXPECT_FALSE(createDirectoryByName(text("file\\sub")));
    EXPECT_TRUE(fileError);
}

TEST_F(FileSystemTest, DeletingRemovesFilesAndOnlyEmptyDirectories) {
    put("gone.txt", "");
    EXPECT_TRUE(deleteByName(text("GONE.txt")));
    EXPECT_FALSE(exists("gone.txt"));
    ::mkdir(at("empty").c_str(), 0777);
    EXPECT_TRUE(deleteByName(text("empty")));
    EXPECT_FALSE(exists("empty"));
    ::mkdir(at("full").c_str(), 0777);
    put("full/f", "");
    EXPECT_FALSE(deleteByName(text("full")));
    EXPECT_TRUE(fileError);
    EXPECT_TRUE(exists("full/f"));
    fileError = false;
    put("ro", "");
    ASSERT_EQ(::chmod(at("ro").c_str(), 0444), 0);
    // POSIX lets a file be unlinked when its directory is writable, whatever the file's own mode,
    // so this refusal has to come from an explicit check in deleteByName.
    EXPECT_FALSE(deleteByName(text("ro"))) << "read-only files are not deleted";
    EXPECT_TRUE(exists("ro"));
}

TEST_F(FileSystemTest, ExistsKnowsDrivesNamesAndMasks) {
    put("Score.dat", "");
    // E: is mapped to a directory that is not created: the bare drive name still exists, but its
    // root does not.
    files::configureDrives("C=" + root + ";D=" + second + ";E=" + root + "/nomedium");
    struct Case {
        const char* name;
        bool expected;
    } cases[] = {
        {"", false},           {"C:", true},         {"c:\\", true},         {"E:", true},
        {"E:\\", false},       {"Q:", false},        {"score.DAT", true},    {"*.dat", true},
        {"*.txt", false},      {"C:\\Score.dat\\", false}, {"C:\\missing\\x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(existsByName(text(c.name)), c.expected) << c.name;
}

TEST_F(FileSystemTest, ListsGiveEachMaskInTurnInNameOrder) {
    for (const char* n : {"b.txt", "A.txt", "c.dat", "notes"}) put(n, "");
    ::mkdir(at("sub").c_str(), 0777);
    // Masks are worked through from left to right, so c.dat comes after both .txt files; names are
    // sorted within one mask, and each ends with CR LF.
    EXPECT_EQ(str(fileList(text("*.txt; *.dat"))), "A.txt\r\nb.txt\r\nc.dat\r\n");
    EXPECT_EQ(str(fileList(text("*."))), ".\r\n..\r\nnotes\r\nsub\r\n");  // "." and ".." have no extension either
    // Empty pieces between semicolons add nothing here, whereas a wholly empty mask text lists
    // everything.
    EXPECT_EQ(str(fileList(text(";;NOTES;"))), "notes\r\n");
    EXPECT_EQ(str(fileList(text(""))), ".\r\n..\r\nA.txt\r\nb.txt\r\nc.dat\r\nnotes\r\nsub\r\n");
}

}  // namespace
}  // namespace kesto::testing
