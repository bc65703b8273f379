// Windows paths onto the file system: drives, separators, full-path rules,
// case-insensitive lookup and names in the program's code page.
#include <gtest/gtest.h>

#include "files/file_names.h"
#include "files_fixture.h"
#include "host/locale.h"

namespace kesto::testing {
namespace {

using files::mapToSystem;

class PathMappingTest : public FilesTest {
protected:
    std::string mapped(const std::string& windows) {
        const std::optional<std::string> p = mapToSystem(text(windows));
        return p ? *p : "<none>";
    }
};

TEST_F(PathMappingTest, DrivesSeparatorsAndDotsFollowWindowsFullPaths) {
    ::mkdir(at("GAMES").c_str(), 0777);
    ASSERT_EQ(::chdir(at("GAMES").c_str()), 0);
    struct Case {
        const char* windows;
        std::string expected;
    } cases[] = {
        {"C:\\GAMES\\SCORES.DAT", root + "/GAMES/SCORES.DAT"},
        {"C:/GAMES/SCORES.DAT", root + "/GAMES/SCORES.DAT"},
        {"SCORES.DAT", root + "/GAMES/SCORES.DAT"},
        {"..\\top.txt", root + "/top.txt"},
        {"C:\\..\\..\\escape.txt", root + "/escape.txt"},  // never above the drive's root
        {"\\rooted.txt", root + "/rooted.txt"},             // root of the current drive
        {"C:here.txt", root + "/GAMES/here.txt"},           // current directory of the current drive
        {"D:there.txt", second + "/there.txt"},             // another drive: its root
        {"D:\\x\\.\\y\\..\\z", second + "/x/z"},
        {"C:\\GAMES\\name. . ", root + "/GAMES/name"},      // trailing dots and spaces dropped
        {"C:\\", root},
        {"Q:\\nowhere", "<none>"},
        {"\\\\server\\share\\file", "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(mapped(c.windows), c.expected) << c.windows;
}

TEST_F(PathMappingTest, ComponentsResolveIgnoringCaseWithAFixedChoice) {
    ::mkdir(at("Games").c_str(), 0777);
    put("Games/Scores.Dat", "x");
    put("Games/level", "a");
    put("Games/LEVEL", "b");
    EXPECT_EQ(mapped("c:\\GAMES\\scores.DAT"), root + "/Games/Scores.Dat");
    // An exact spelling wins; otherwise the first matching name by bytes.
    EXPECT_EQ(mapped("C:\\games\\level"), root + "/Games/level");
    EXPECT_EQ(mapped("C:\\games\\Level"), root + "/Games/LEVEL");
    // Below a missing directory the rest stays as written.
    EXPECT_EQ(mapped("C:\\games\\New\\File.txt"), root + "/Games/New/File.txt");
}

TEST_F(PathMappingTest, CurrentDirectoryReadsAsTheDeepestDrive) {
    ::mkdir(at("Sub").c_str(), 0777);
    ASSERT_TRUE(files::setCurrentDirectory(text("c:\\sub")));
    EXPECT_EQ(str(files::currentDirectoryForProgram()), "C:\\Sub");
    EXPECT_EQ(files::currentDrive(), 'C');
    ASSERT_TRUE(files::setCurrentDirectory(text("D:")));
    EXPECT_EQ(str(files::currentDirectoryForProgram()), "D:\\");
    EXPECT_FALSE(files::setCurrentDirectory(text("C:\\missing")));
}

TEST_F(PathMappingTest, DriveSpecsReplaceAndRemoveDrives) {
    EXPECT_TRUE(files::validDriveSpec("C=/a;d:=/b;E="));
    EXPECT_FALSE(files::validDriveSpec("C/a"));
    EXPECT_FALSE(files::validDriveSpec("1=/a"));
    files::configureDrives("E=" + second + ";Z=");
    EXPECT_EQ(files::driveDirectory('e'), second);
    EXPECT_EQ(files::driveDirectory('Z'), "");
    EXPECT_EQ(mapped("Z:\\etc"), "<none>");
}

TEST_F(PathMappingTest, CzechNameInCodePage1250IsUtf8OnDisk) {
    host::setCodePage(1250);
    // "žluťoučký.txt" in code page 1250.
    const std::string cp1250 = "\x9El\x75\x9Do\x75\xE8k\xFD.txt";
    const std::string utf8 = "\xC5\xBEl\x75\xC5\xA5o\x75\xC4\x8Dk\xC3\xBD.txt";
    EXPECT_EQ(mapped("C:\\" + cp1250), root + "/" + utf8);
    EXPECT_EQ(str(files::fromSystemName(utf8)), cp1250);
    // Upper case written by the program finds the lower-case name on disk.
    put(utf8, "x");
    EXPECT_EQ(mapped("C:\\\x8ELU\x8DOU\xC8K\xDD.TXT"), root + "/" + utf8);  // "ŽLUŤOUČKÝ.TXT"
    host::resetLocaleForTests();
}

// What a file chooser hands back: a file system path as the program's name.
TEST_F(PathMappingTest, SystemPathsReadAsTheDeepestDriveAndLeadBackToTheFile) {
    ::mkdir(at("Doc").c_str(), 0777);
    ::mkdir((second + "/inner").c_str(), 0777);
    put("Doc/Letter.txt", "x");
    ASSERT_EQ(::symlink(root.c_str(), (second + "/to_c").c_str()), 0);
    files::configureDrives("C=" + root + ";D=" + second + ";E=" + second + "/inner");
    const auto program = [](const std::string& system) {
        const std::optional<values::Text> p = files::programPathFor(system);
        return p ? str(*p) : "<none>";
    };
    struct Case {
        std::string system;
        std::string expected;
    } cases[] = {
        {root + "/Doc/Letter.txt", "C:\\Doc\\Letter.txt"},
        {root + "/Doc/New.txt", "C:\\Doc\\New.txt"},              // a name to save under need not exist
        {root + "//Doc/./Letter.txt", "C:\\Doc\\Letter.txt"},
        {root, "C:\\"},
        {second + "/inner/x.dat", "E:\\x.dat"},                     // the longest drive directory wins
        {second + "/to_c/Doc/Letter.txt", "C:\\Doc\\Letter.txt"}, // links in the directory are followed
        {"Doc/Letter.txt", "C:\\Doc\\Letter.txt"},                // relative to the current directory
        {"/etc/hostname", "Z:\\etc\\hostname"},
        {root + "/Missing/x.txt", "<none>"},                          // the directory must exist
        {root + "/Doc/dots.", "<none>"},                              // Windows would drop the dot
        {root + "/Doc/back\\slash", "<none>"},
        {root + "/Doc/\xD0\x96.txt", "<none>"},                      // not in code page 1252
    };
    for (const Case& c : cases) EXPECT_EQ(program(c.system), c.expected) << c.system;
    // Without Z: a path outside every drive has no name for the program.
    files::configureDrives("C=" + root + ";Z=");
    EXPECT_EQ(program("/etc/hostname"), "<none>");
    EXPECT_EQ(program(root + "/Doc/Letter.txt"), "C:\\Doc\\Letter.txt");
}

TEST_F(PathMappingTest, ProgramNamesOfSystemPathsMapBackToThem) {
    host::setCodePage(1250);
    const std::string utf8 = "\xC5\xBEluty.txt";  // "žluty.txt"
    put(utf8, "x");
    const std::optional<values::Text> p = files::programPathFor(root + "/" + utf8);
    ASSERT_TRUE(p);
    EXPECT_EQ(str(*p), "C:\\\x9Eluty.txt");
    EXPECT_EQ(mapped(str(*p)), root + "/" + utf8);
    host::resetLocaleForTests();
}

TEST(FileNames, UnrepresentableAndMalformedBytesBecomeQuestionMarks) {
    host::resetLocaleForTests();  // code page 1252
    EXPECT_EQ(std::string(files::fromSystemName("a\xE2\x82\xAC").chars()), "a\x80");  // euro sign
    EXPECT_EQ(std::string(files::fromSystemName("\xD0\x96").chars()), "?");          // Cyrillic Zhe
    EXPECT_EQ(std::string(files::fromSystemName("\xFF\xC3").chars()), "??");
}

}  // namespace
}  // namespace kesto::testing
