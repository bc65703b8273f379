// The rules that programs cannot easily reach: every control and dialog
// element has its handlers, the file dialog's filter, directory and
// extension rules, and the message box's ranges.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "compiler/catalogue.h"
#include "dialogs/standard_dialogs.h"
#include "dialogs/window_table.h"
#include "engine/registry.h"
#include "files/path_mapping.h"
#include "host/locale.h"

namespace kesto::dialogs {
namespace {

using values::Text;

// Checks the catalogue's handlers and the requests built for the file dialog and message box, by
// calling the functions directly and comparing the returned values. Handlers have to be registered
// before the catalogue is walked, since the lookups depend on it. The request tests feed in texts
// and numbers, including out-of-range ones, and compare the resulting fields.
TEST(ControlHandlers, EveryControlAndDialogElementHasItsHandlers) {
    // An element without a handler silently does not compile.
    engine::registerAllHandlers();
    // A set, so an element with several forms counts once.
    std::set<int> seen;
    for (const compiler::ElementType& e : compiler::allElements()) {
        if (e.subject != compiler::Subject::ControlCommands && e.subject != compiler::Subject::Dialogs) continue;
        for (const compiler::Form& form : e.forms()) {
            seen.insert(e.id);
            EXPECT_NE(form.handler(compiler::slot::kMain), nullptr) << e.id << " " << e.name;
            // An operand that may be left out and has no default leaves the main handler without a
            // value, so such a form needs a second handler.
            if (form.pattern == compiler::Pattern::Operand && form.operandOptional && !form.operandHasDefault) {
                EXPECT_NE(form.handler(compiler::slot::kWithoutOperand), nullptr) << e.id << " " << e.name;
            }
        }
    }
    // 26 creators, 4 dialog elements and the commands, numbers, tests and
    // texts of the control commands.
    EXPECT_EQ(seen.size(), 72u);
    // The count alone would miss one element replacing another, so four ids are pinned too.
    EXPECT_TRUE(seen.count(517) && seen.count(771) && seen.count(740) && seen.count(745));
}

// After the label come three inputs, then the expected results. The cases fill the fields by
// position, so their order matters.
struct FileCase {
    const char* name;
    const char* descriptions;
    const char* patterns;
    const char* file;
    const char* directory;
    const char* fileName;
    const char* extension;
    // Counts from one: patterns "*.*" and "*.b" with the file C:\A.B give 2. Case is ignored in
    // the match.
    int32_t filterIndex;
    const char* firstPattern;
};

TEST(FileDialogRequest, DirectoryNameExtensionAndFilter) {
    // With no match, "f.q" skips "*.*" and takes filter 2, "*.kes;*.x", whose first extension,
    // kes, becomes the default. With "x.png" both filters match and the later one wins, giving 2.
    const FileCase cases[] = {
        {"the letter", "Text files", "*.txt", "C:\\DOC\\LETTER.TXT", "C:\\DOC", "LETTER", "TXT", 1, "*.txt"},
        {"nothing given", "", "", "", "", "", "", 1, "*.*"},
        {"root of a drive keeps its backslash; no plain filter, no extension", "", "", "C:\\A.B", "C:\\", "A", "", 1, "*.*"},
        {"the name's extension selects its filter", "", "*.*\r\n*.b", "C:\\A.B", "C:\\", "A", "B", 2, "*.*"},
        {"leading backslash kept", "", "", "\\top", "\\", "top", "", 1, "*.*"},
        {"colon only: the whole text is the name", "", "", "D:x", "D:", "D:x", "", 1, "*.*"},
        {"invalid characters removed", "", "*.tt", " a<b>?.t*t| ", "", "ab", "tt", 1, "*.tt"},
        {"a later match replaces an earlier", "a\r\nb", "*.png\r\n*.bmp;*.PNG", "x.png", "", "x", "png", 2, "*.png"},
        {"no match: the first plain filter", "", "*.*\r\n*.kes;*.x\r\n*.y", "f.q", "", "f", "kes", 2, "*.*"},
        {"pattern cleaned", "", " ;*.a b; ", "", "", "", "ab", 1, "*.ab"},
    };
    for (const FileCase& c : cases) {
        const platform::FileDialogRequest r =
            fileDialogRequest(false, Text(), Text::fromChars(c.descriptions, -1), Text::fromChars(c.patterns, -1),
                              Text::fromChars(c.file, -1));
        EXPECT_EQ(r.directory, c.directory) << c.name;
        EXPECT_EQ(r.fileName, c.fileName) << c.name;
        EXPECT_EQ(r.defaultExtension, c.extension) << c.name;
        EXPECT_EQ(r.filterIndex, c.filterIndex) << c.name;
        // ASSERT, because the next check reads the first filter.
        ASSERT_FALSE(r.filters.empty()) << c.name;
        EXPECT_EQ(r.filters[0].pattern, c.firstPattern) << c.name;
    }
}

TEST(FileDialogRequest, EmptyDescriptionsUseTheLanguagesAllFilesText) {
    const platform::FileDialogRequest r = fileDialogRequest(true, Text(), Text(), Text::fromChars("*.a\r\n*.b", -1), Text());
    ASSERT_EQ(r.filters.size(), 2u);
    // The label is taken from the current language, so the test does not depend on which one is
    // active. The "(*.*)" ending is expected even though the patterns are "*.a" and "*.b".
    const std::string all = std::string(host::currentLanguage().allFilesLabel) + " (*.*)";
    EXPECT_EQ(r.filters[0].description, all);
    EXPECT_EQ(r.filters[1].description, all);
    EXPECT_TRUE(r.save);
}

// A chooser on the file system starts where the program's directory lies
// and names what is picked there with the program's drive path.
TEST(FileDialogRequest, DirectoryOnTheFileSystemAndNamesForTheProgram) {
    char pattern[] = "/tmp/kesto-dialogs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    char real[PATH_MAX];
    ASSERT_NE(::realpath(pattern, real), nullptr);
    const std::string root = real;
    ASSERT_EQ(::mkdir((root + "/Doc").c_str(), 0777), 0);
    files::configureDrives("C=" + root + ";Z=");
    platform::FileDialogRequest r =
        fileDialogRequest(false, Text(), Text(), Text(), Text::fromChars("C:\\DOC\\LETTER.TXT", -1));
    EXPECT_EQ(r.systemDirectory(), root + "/Doc");  // found ignoring case, as any file operation finds it
    EXPECT_EQ(r.systemFile(), "");                  // no such file yet
    { std::ofstream(root + "/Doc/Letter.txt") << "x"; }
    r = fileDialogRequest(false, Text(), Text(), Text(), Text::fromChars("C:\\DOC\\LETTER", -1));
    EXPECT_EQ(r.systemFile(), "");  // no extension given, none by a filter: LETTER alone does not exist
    r = fileDialogRequest(false, Text(), Text(), Text::fromChars("*.txt", -1), Text::fromChars("C:\\DOC\\LETTER", -1));
    EXPECT_EQ(r.systemFile(), root + "/Doc/Letter.txt");  // the filter's extension added
    std::string program;
    ASSERT_TRUE(r.programName);
    EXPECT_TRUE(r.programName(root + "/Doc/new.txt", program));
    EXPECT_EQ(program, "C:\\Doc\\new.txt");
    EXPECT_FALSE(r.programName("/etc/hostname", program)) << "no drive holds /etc";
    ASSERT_TRUE(r.patternMatches);
    EXPECT_TRUE(r.patternMatches("*.*", "README"));  // the program's rule: *.* is every name
    EXPECT_TRUE(r.patternMatches("*.TXT", "letter.txt"));
    EXPECT_FALSE(r.patternMatches("*.txt", "letter.doc"));
    // A directory that does not exist leaves the chooser where it is.
    r = fileDialogRequest(true, Text(), Text(), Text(), Text::fromChars("C:\\MISSING\\X", -1));
    EXPECT_EQ(r.systemDirectory(), "");
    files::configureDrives("");
    ASSERT_EQ(::unlink((root + "/Doc/Letter.txt").c_str()), 0);
    ASSERT_EQ(::rmdir((root + "/Doc").c_str()), 0);
    ASSERT_EQ(::rmdir(root.c_str()), 0);
}

// Resource 245 in pixels: dialog units through MS Sans Serif 8 (6 x 13),
// rounded to the nearest pixel as the system maps them.
TEST(InputDialogRequest, ResourceItemsInPixels) {
    const platform::InputDialogRequest r = inputDialogRequest(Text(), Text(), Text(), Text(), Text());
    EXPECT_EQ(r.client.width, 369);
    EXPECT_EQ(r.client.height, 133);
    struct Expected {
        int32_t id;
        platform::DialogItem::Kind kind;
        platform::Rect bounds;
    } expected[] = {
        {1146, platform::DialogItem::Label, {6, 11, 363, 24}},
        {1147, platform::DialogItem::Label, {6, 26, 363, 39}},
        {1148, platform::DialogItem::Label, {6, 41, 363, 54}},   // 25 units: 40.6 pixels down
        {1093, platform::DialogItem::Edit, {3, 68, 365, 88}},    // 12 units: 19.5 pixels high
        {1, platform::DialogItem::DefaultButton, {98, 99, 173, 122}},  // 65 units: 97.5 across
        {2, platform::DialogItem::Button, {197, 99, 272, 122}},
    };
    ASSERT_EQ(r.items.size(), std::size(expected));
    for (size_t i = 0; i < r.items.size(); ++i) {
        const platform::DialogItem& item = r.items[i];
        EXPECT_EQ(item.id, expected[i].id);
        EXPECT_EQ(item.kind, expected[i].kind) << item.id;
        EXPECT_EQ(item.bounds.left, expected[i].bounds.left) << item.id;
        EXPECT_EQ(item.bounds.top, expected[i].bounds.top) << item.id;
        EXPECT_EQ(item.bounds.right, expected[i].bounds.right) << item.id;
        EXPECT_EQ(item.bounds.bottom, expected[i].bounds.bottom) << item.id;
    }
    EXPECT_EQ(r.okText, "OK");
    EXPECT_EQ(r.cancelText, host::currentLanguage().cancelLabel);
}

TEST(MessageBoxRequest, RangesOfButtonsDefaultAndIcon) {
    platform::MessageBoxRequest r = messageBoxRequest(Text::fromChars("Top\rmore", -1), Text(), 2, 4, 5);
    // The caption ends at the carriage return: "Top\rmore" becomes "Top".
    EXPECT_EQ(r.caption, "Top");
    EXPECT_EQ(r.buttons, 4);
    EXPECT_EQ(r.defaultButton, 2);  // No
    EXPECT_EQ(r.icon, platform::MessageIcon::Question);
    // Out-of-range values fall back instead of failing: the button set -1 becomes 0, and the
    // default button is the first.
    r = messageBoxRequest(Text(), Text(), 5, -1, 0);
    EXPECT_EQ(r.buttons, 0);
    EXPECT_EQ(r.defaultButton, 1);
    EXPECT_EQ(r.icon, platform::MessageIcon::None);
    r = messageBoxRequest(Text(), Text(), 4, 3, 3);
    // Button set 3 allows the third button as default, whereas set 4 above ended at the second.
    EXPECT_EQ(r.defaultButton, 3);
    EXPECT_EQ(r.icon, platform::MessageIcon::Information);
}

}  // namespace
}  // namespace kesto::dialogs
