// ALIASES.INI: the INI reader and writer, and the display-name lookup.
#include <gtest/gtest.h>

#include "files/aliases.h"
#include "files/ini_file.h"
#include "files_fixture.h"
#include "host/locale.h"

namespace kesto::testing {
namespace {

using namespace files;

// The IniFile tests parse literal text and look at values or the rewritten contents, with no file
// involved. The AliasesTest ones go through real ALIASES.INI files: they set the current read or
// write file name, call readAlias or writeAlias, and compare the text or the file. The locale rows
// choose which LANGID section is consulted and are shared by the whole process, so TearDown resets
// them.
TEST(IniFile, NamesIgnoreCaseAndValuesAreTrimmedAndUnquoted) {
    const IniFile ini = IniFile::parse(
        "; comment\r\n[LANGID 9]\r\n  Game.Dat =  Great game  \r\n[langid 5]\r\nGAME.DAT=\"Hra\"\r\nempty=\r\n");
    EXPECT_EQ(ini.value("LANGID 9", "game.dat").value_or("-"), "Great game");
    EXPECT_EQ(ini.value("LangID 5", "game.dat").value_or("-"), "Hra");
    EXPECT_EQ(ini.value("langid 5", "empty").value_or("-"), "");
    EXPECT_FALSE(ini.value("LANGID 7", "game.dat"));
    EXPECT_FALSE(ini.value("LANGID 9", "; comment"));
}

TEST(IniFile, EditingKeepsEveryOtherLine) {
    IniFile ini = IniFile::parse("; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
    // The section and key are found whatever their case, and the line is replaced in place with
    // the new spelling of the key.
    ini.setValue("a", "X", "one");
    // A new key goes after the section's last entry, ahead of the blank line that separates it
    // from [B].
    ini.setValue("A", "z", "3");
    ini.setValue("C", "w", "4");
    // Removing the last key leaves the [B] header standing; the LF line ends come back as CRLF.
    ini.removeKey("b", "Y");
    EXPECT_EQ(ini.contents(), "; keep me\r\n[A]\r\nX=one\r\nz=3\r\n\r\n[B]\r\n[C]\r\nw=4\r\n");
}

class AliasesTest : public FilesTest {
protected:
    void TearDown() override {
        host::resetLocaleForTests();
        FilesTest::TearDown();
    }
};

TEST_F(AliasesTest, NamesSplitAtTheLastBackslashOrColon) {
    struct Case {
        const char* file;
        const char* name;
        const char* aliasFile;
    } cases[] = {
        {"C:\\DATA\\GAME.DAT", "GAME.DAT", "C:\\DATA\\ALIASES.INI"},
        {"C:\\DATA\\SUB\\", "SUB", "C:\\DATA\\ALIASES.INI"},
        {"C:GAME.DAT", "GAME.DAT", "C:ALIASES.INI"},
        {"GAME.DAT", "GAME.DAT", "ALIASES.INI"},
    };
    for (const Case& c : cases) {
        const AliasLocation where = aliasLocation(text(c.file));
        EXPECT_EQ(str(where.namePart), c.name) << c.file;
        EXPECT_EQ(str(where.aliasFile), c.aliasFile) << c.file;
    }
}

TEST_F(AliasesTest, LookupGoesCurrentStartupEnglishThenTheTable) {
    ::mkdir(at("DATA").c_str(), 0777);
    setReadFileName(text("C:\\DATA\\GAME.DAT"));
    EXPECT_EQ(str(readAlias()), "GAME") << "no alias file: the name without its extension";
    const int32_t czech = host::findLanguageRow(5);
    const int32_t german = host::findLanguageRow(7);
    const int32_t firstRow = 0;
    ASSERT_GE(czech, 0);
    ASSERT_GE(german, 0);
    const std::string firstSection = "LANGID " + std::to_string(host::languageTable()[firstRow].languageId);
    put("DATA/aliases.ini", "[" + firstSection + "]\nGAME.DAT=first row\n");
    // The current language is now LANGID 5 and the startup one LANGID 7. The file has neither, so
    // the lookup ends at the first table row; each later file adds a section of higher rank and
    // expects it to win.
    host::localeState().currentRow = czech;
    host::localeState().startupRow = german;
    EXPECT_EQ(str(readAlias()), "first row");
    put("DATA/aliases.ini", "[" + firstSection + "]\nGAME.DAT=first row\n[LANGID 9]\ngame.dat=english\n");
    EXPECT_EQ(str(readAlias()), "english");
    put("DATA/aliases.ini", "[LANGID 9]\ngame.dat=english\n[LANGID 7]\nGame.Dat=deutsch\n[LANGID 5]\nGAME.DAT=\n");
    EXPECT_EQ(str(readAlias()), "deutsch") << "an empty value does not count";
    put("DATA/aliases.ini", "[LANGID 7]\nGame.Dat=deutsch\n[LANGID 5]\nGAME.DAT=cesky\n");
    EXPECT_EQ(str(readAlias()), "cesky");
    EXPECT_FALSE(fileError);
}

TEST_F(AliasesTest, WritingSetsAndDeletesInTheCurrentLanguage) {
    setWriteFileName(text("SAVE.DAT"));
    // The alias file does not exist yet: the write creates it, along with the section, and trims
    // the text.
    writeAlias(text("  My save  "));
    EXPECT_EQ(contents("ALIASES.INI"), "[LANGID 9]\r\nSAVE.DAT=My save\r\n");
    setReadFileName(text("save.dat"));
    EXPECT_EQ(str(readAlias()), "My save");
    // A blank text deletes the key but keeps the section header, after which reading falls back to
    // the file name without its extension.
    writeAlias(text("   "));
    EXPECT_EQ(contents("ALIASES.INI"), "[LANGID 9]\r\n");
    EXPECT_EQ(str(readAlias()), "save");
    EXPECT_FALSE(fileError);
    setWriteFileName(text(""));
    writeAlias(text("x"));
    EXPECT_TRUE(fileError);
}

}  // namespace
}  // namespace kesto::testing
