/*
 * Turns the program's message box, input dialog and file dialog elements into requests for the
 * platform's dialog service. A handler reads its operands and calls the matching public function,
 * which fills a request structure, hands it to the service and converts the answer back into a
 * program value. Building a request is kept apart from showing it, so a request can be made
 * without opening a dialog. The requests take their owner from the window table's current window,
 * falling back on the main window. When the backend has no dialog service, the message box answers
 * with its default button and the other dialogs with an empty text.
 */
#include "dialogs/standard_dialogs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "compiler/catalogue.h"
#include "dialogs/control_handlers.h"
#include "dialogs/window_table.h"
#include "engine/items.h"
#include "engine/operands.h"
#include "files/path_mapping.h"
#include "files/wildcard.h"
#include "graphics/display.h"
#include "graphics/redraw.h"
#include "host/locale.h"
#include "platform/backend.h"
#include "values/number_convert.h"

namespace kesto::dialogs {
namespace {

// Copies by length, not up to a terminator, so a zero byte inside the text is kept.
std::string bytesOf(const values::Text& t) { return std::string(t.chars(), size_t(t.length())); }
values::Text textOf(const std::string& s) { return values::Text::fromChars(s.data(), int32_t(s.size())); }

std::string trimmed(const values::Text& t) {
    values::Text copy = t;
    copy.trimLeft();
    copy.trimRight();
    return bytesOf(copy);
}

// The cast matters: std::toupper is undefined for negative values, which a plain char above 127
// can be.
std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

platform::Dialogs* service() { return platform::backend().dialogs(); }

// Entry 0 stands for the main window, so it is answered from the display instead of the table. A
// current window that is no longer in use falls back the same way, and with no main window
// attached the handle is empty.
platform::WindowHandle owner() {
    const int32_t w = gWindows.currentWindow;
    if (w != 0 && isUsed(w)) return entry(w).hwnd;
    platform::MainWindow* m = gfx::attachedWindow();
    return m ? m->handle() : platform::WindowHandle{};
}

// Every dialog first leaves full screen and brings the main window up to date.
void prepare() {
    gfx::setFullScreen(false);
    if (gfx::attachedWindow()) gfx::redraw();
}


// Backslash and colon pass, because splitInitialName still needs them to find the directory and
// drive.
bool invalidInFileName(unsigned char c) {
    return c < 32 || c == '"' || c == '*' || c == '/' || c == '<' || c == '>' || c == '?' || c == '|';
}

std::string cleanFileName(const values::Text& name) {
    std::string s = trimmed(name);
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return invalidInFileName(static_cast<unsigned char>(c)); }),
            s.end());
    return s;
}

// Directory and name part of the initial file name; the extension is cut
// off the name part.
void splitInitialName(const std::string& name, platform::FileDialogRequest& r, std::string& extension) {
    std::string part;
    const size_t h = name.rfind('\\');
    if (h != std::string::npos) {
        // The slash stays only where it means the root: "C:\a.txt" gives the directory "C:\" and
        // "\a.txt" gives "\", while "C:\docs\a.txt" gives "C:\docs".
        const bool keepSlash = h == 0 || (h == 2 && name[1] == ':');
        r.directory = name.substr(0, keepSlash ? h + 1 : h);
        part = name.substr(h + 1);
    } else if (const size_t colon = name.find(':'); colon != std::string::npos) {
        r.directory = name.substr(0, colon + 1);
        part = name;
    } else {
        part = name;
    }
    // The first dot counts, not the last: "a.tar.gz" becomes the name "a" with the extension
    // "tar.gz".
    if (const size_t dot = part.find('.'); dot != std::string::npos) {
        extension = part.substr(dot + 1);
        part.resize(dot);
        if (extension.find('*') != std::string::npos) extension.clear();
    }
    r.fileName = part;
}

// Gives a pattern list without outer semicolons or any spaces, so "*.txt ; *.doc;" becomes
// "*.txt;*.doc". An empty list becomes "*.*", so a filter always has a pattern.
std::string cleanPattern(std::string p) {
    while (!p.empty() && p.front() == ';') p.erase(p.begin());
    while (!p.empty() && p.back() == ';') p.pop_back();
    p.erase(std::remove(p.begin(), p.end(), ' '), p.end());
    return p.empty() ? "*.*" : p;
}

// The text after the pattern's first dot up to its first semicolon; false
// without a dot.
bool patternExtension(const std::string& pattern, std::string& out) {
    const size_t dot = pattern.find('.');
    if (dot == std::string::npos) return false;
    const size_t semicolon = pattern.find(';', dot + 1);
    // For "*.txt;*.doc" this yields "txt".
    out = pattern.substr(dot + 1, semicolon == std::string::npos ? std::string::npos : semicolon - dot - 1);
    return true;
}

// Pairs descriptions and patterns line by line into filters and picks the one shown first.
// searchKey is the initial name's extension in the form ".TXT;", or empty when the name has none.
// It is passed by value because the loop may set it. r.defaultExtension must already hold the
// name's extension, and may be replaced here.
void buildFilters(const values::Text& descriptions, const values::Text& patterns, std::string searchKey,
                  platform::FileDialogRequest& r) {
    // The longer list decides, and there is at least one filter even when both texts are empty.
    const int32_t count = std::max({descriptions.lineCount(), patterns.lineCount(), 1});
    const std::string allFiles = std::string(host::currentLanguage().allFilesLabel) + " (*.*)";
    bool plainFound = false;
    std::string plainExtension;
    int32_t plainFilter = 0, selected = 0;
    for (int32_t i = 1; i <= count; ++i) {
        platform::FileFilter f;
        f.description = trimmed(descriptions.line(i - 1));
        if (f.description.empty()) f.description = allFiles;
        f.pattern = cleanPattern(trimmed(patterns.line(i - 1)));
        std::string ext;
        // Remembers the first filter whose leading extension has no wildcard; "*.*" does not
        // qualify. It serves as the default extension when the name brought none, and as the
        // fallback after the loop.
        if (!plainFound && patternExtension(f.pattern, ext) && ext.find('*') == std::string::npos) {
            plainFound = true;
            plainExtension = ext;
            plainFilter = i;
            if (r.defaultExtension.empty()) {
                r.defaultExtension = ext;
                // Set before the test below, so that this same filter is selected in this pass.
                searchKey = upper("." + ext + ";");
            }
        }
        // The semicolon added to both sides ends the extension: ".TXT;" is found in "*.DOC;*.TXT;"
        // but not in "*.TXTX;". The loop goes on after a match, so the last matching filter wins.
        if (!searchKey.empty() && upper(f.pattern + ";").find(searchKey) != std::string::npos) selected = i;
        r.filters.push_back(std::move(f));
    }
    // No filter lists the wanted extension. With the name "a.xyz" and the single filter "*.txt",
    // the default extension changes from "xyz" to "txt" and filter 1 is selected. Filter numbers
    // start at 1, which leaves 0 free to mean none.
    if (selected == 0) {
        if (plainFound) {
            r.defaultExtension = plainExtension;
            selected = plainFilter;
        } else {
            r.defaultExtension.clear();
            selected = 1;
        }
    }
    r.filterIndex = selected;
}

// Dialog resource 245 in dialog units, with MS Sans Serif 8 (base units
// 6 x 13 pixels: x pixels = units x 6 / 4, y pixels = units x 13 / 8).
struct ResourceItem {
    int32_t id;
    platform::DialogItem::Kind kind;
    int32_t x, y, width, height;
};
// In dialog units like the items below; layOutInputDialog converts them to 369 x 133 pixels.
constexpr int32_t kDialogWidth = 246, kDialogHeight = 82;
constexpr ResourceItem kInputDialogItems[] = {
    {1146, platform::DialogItem::Label, 4, 7, 238, 8},
    {1147, platform::DialogItem::Label, 4, 16, 238, 8},
    {1148, platform::DialogItem::Label, 4, 25, 238, 8},
    {1093, platform::DialogItem::Edit, 2, 42, 241, 12},
    {1, platform::DialogItem::DefaultButton, 65, 61, 50, 14},
    {2, platform::DialogItem::Button, 131, 61, 50, 14},
};
// Rounded to the nearest pixel, halves up, as the system maps dialog units.
int32_t unitsAcross(int32_t u) { return (u * 6 + 2) / 4; }
int32_t unitsDown(int32_t u) { return (u * 13 + 4) / 8; }

// Fills in the client size, the items' pixel rectangles and the area to centre on. The current
// window's rectangle comes from its table entry as it stands, so the caller refreshes the geometry
// first.
void layOutInputDialog(platform::InputDialogRequest& r) {
    r.client = {unitsAcross(kDialogWidth), unitsDown(kDialogHeight)};
    for (const ResourceItem& i : kInputDialogItems) {
        const int32_t left = unitsAcross(i.x), top = unitsDown(i.y);
        r.items.push_back({i.id, i.kind, {left, top, left + unitsAcross(i.width), top + unitsDown(i.height)}});
    }
    const int32_t w = gWindows.currentWindow;
    if (isUsed(w)) {
        const WindowEntry& e = entry(w);
        r.centreOn = {e.x, e.y, e.x + e.width, e.y + e.height};
    } else if (platform::MainWindow* m = gfx::attachedWindow()) {
        r.centreOn = m->workArea();
    }
}

// The system path for a program path, provided something of the wanted kind exists there;
// otherwise empty. stat follows symbolic links, so a link to a directory counts as a directory.
std::string existingOnSystem(const std::string& programPath, bool directory) {
    const std::optional<std::string> p = files::mapToSystem(textOf(programPath));
    struct stat st;
    if (!p || ::stat(p->c_str(), &st) != 0) return {};
    return (directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) ? *p : std::string();
}

// Where a backend that shows the file system starts, and how it names what
// the user picks there: through the drive table, as every file operation.
void mapForFileSystem(platform::FileDialogRequest& r) {
    // The lambdas copy the strings they need, since the request is returned by value and they must
    // not refer to this r. The disk is looked at only when a backend calls them.
    r.systemDirectory = [dir = r.directory] { return dir.empty() ? std::string() : existingOnSystem(dir, true); };
    r.systemFile = [dir = r.directory, name = r.fileName, ext = r.defaultExtension] {
        if (name.empty()) return std::string();
        // A separator is added only where one is missing: "C:\" and "a" join to "C:\a", "C:\docs"
        // and "a" to "C:\docs\a".
        const bool joined = dir.empty() || dir.back() == '\\' || dir.back() == ':';
        const std::string base = joined ? dir + name : dir + "\\" + name;
        // The name lost its extension in splitInitialName, so the default extension is tried first
        // and the bare name after it.
        if (!ext.empty())
            if (std::string found = existingOnSystem(base + "." + ext, false); !found.empty()) return found;
        return existingOnSystem(base, false);
    };
    // On false programPath is left as it was, and the picked file has no name the program could
    // use.
    r.programName = [](const std::string& systemPath, std::string& programPath) {
        const std::optional<values::Text> p = files::programPathFor(systemPath);
        if (p) programPath = bytesOf(*p);
        return p.has_value();
    };
    r.patternMatches = [](std::string_view pattern, std::string_view name) { return files::maskMatches(pattern, name); };
}

values::Text readText() {
    values::Text t;
    engine::runInto(t);
    return t;
}

engine::Number fnMessageBox() {
    // Each operand read runs the next part of the program, so the reads must stay in this order.
    // Separate declarators are evaluated left to right; as arguments of one call their order would
    // be unspecified.
    const values::Text caption = readText(), message = readText();
    const int32_t icon = engine::readInteger();
    const int32_t buttons = engine::readInteger();
    const int32_t defaultButton = engine::readInteger();
    return messageBox(caption, message, icon, buttons, defaultButton);
}
// As a command the same operands are read and the chosen button is dropped.
void cmdMessageBox() { fnMessageBox(); }

void fnInputDialog(values::Text& out) {
    const values::Text caption = readText(), l1 = readText(), l2 = readText(), l3 = readText(), init = readText();
    out = inputDialog(caption, l1, l2, l3, init);
}

template <bool Save>
void fnFileDialog(values::Text& out) {
    const values::Text title = readText(), descriptions = readText(), patterns = readText(), name = readText();
    out = fileDialog(Save, title, descriptions, patterns, name);
}

}  // namespace

// Brings out-of-range numbers to usable ones: an unknown button set becomes set 0 and an unknown
// icon none.
platform::MessageBoxRequest messageBoxRequest(const values::Text& caption, const values::Text& message, int32_t icon,
                                              int32_t buttons, int32_t defaultButton) {
    platform::MessageBoxRequest r;
    r.owner = owner();
    r.caption = bytesOf(gfx::cutAtCarriageReturn(caption));
    r.text = bytesOf(message);
    r.buttons = buttons < 0 || buttons > 5 ? 0 : buttons;
    // Counted from 1 and limited to the buttons of the set chosen above, so r.buttons must be set
    // first. With a two-button set, 0 gives 1 and 7 gives 2. messageBox relies on this range when
    // it indexes the result table.
    r.defaultButton = std::min(defaultButton <= 0 ? 1 : defaultButton, platform::kMessageButtonCounts[r.buttons]);
    r.icon = icon >= 0 && icon <= 4 ? platform::MessageIcon(icon) : platform::MessageIcon::None;
    return r;
}

int32_t messageBox(const values::Text& caption, const values::Text& message, int32_t icon, int32_t buttons,
                   int32_t defaultButton) {
    const platform::MessageBoxRequest r = messageBoxRequest(caption, message, icon, buttons, defaultButton);
    prepare();
    // Without a dialog service the default button is taken, as Enter would.
    if (platform::Dialogs* d = service()) return d->messageBox(r);
    return platform::kMessageButtonResults[r.buttons][r.defaultButton - 1];
}

platform::InputDialogRequest inputDialogRequest(const values::Text& caption, const values::Text& line1,
                                                const values::Text& line2, const values::Text& line3,
                                                const values::Text& initialText) {
    platform::InputDialogRequest r;
    r.owner = owner();
    r.caption = bytesOf(caption);
    r.line1 = bytesOf(line1);
    r.line2 = bytesOf(line2);
    r.line3 = bytesOf(line3);
    r.initialText = bytesOf(initialText);
    r.okText = "OK";
    r.cancelText = host::currentLanguage().cancelLabel;
    // Refreshes the entry's position and size, which layOutInputDialog reads for centring.
    if (isUsed(gWindows.currentWindow)) updateGeometry(gWindows.currentWindow);
    layOutInputDialog(r);
    return r;
}

values::Text inputDialog(const values::Text& caption, const values::Text& line1, const values::Text& line2,
                         const values::Text& line3, const values::Text& initialText) {
    // Comes before the request here, because the request holds window positions and leaving full
    // screen can change them.
    prepare();
    const platform::InputDialogRequest r = inputDialogRequest(caption, line1, line2, line3, initialText);
    std::string answer;
    platform::Dialogs* d = service();
    // When inputText returns false the result is an empty text, which the program cannot tell from
    // an empty answer.
    if (!d || !d->inputText(r, answer)) return values::Text();
    return textOf(answer);
}

platform::FileDialogRequest fileDialogRequest(bool save, const values::Text& title, const values::Text& descriptions,
                                              const values::Text& patterns, const values::Text& fileName) {
    platform::FileDialogRequest r;
    r.owner = owner();
    r.save = save;
    r.title = bytesOf(title);
    std::string extension;
    splitInitialName(cleanFileName(fileName), r, extension);
    std::string searchKey;
    if (!extension.empty()) {
        r.defaultExtension = extension;
        searchKey = upper("." + extension + ";");
    }
    // The order counts: buildFilters settles the default extension, and mapForFileSystem then
    // copies it into its lambdas.
    buildFilters(descriptions, patterns, searchKey, r);
    mapForFileSystem(r);
    return r;
}

values::Text fileDialog(bool save, const values::Text& title, const values::Text& descriptions,
                        const values::Text& patterns, const values::Text& fileName) {
    const platform::FileDialogRequest r = fileDialogRequest(save, title, descriptions, patterns, fileName);
    prepare();
    platform::Dialogs* d = service();
    return d ? textOf(d->chooseFile(r)) : values::Text();
}

// Element 517 is attached twice, as a command and as a number. The two file dialogs share one
// template, whose argument selects opening (715) or saving (716).
void registerStandardDialogHandlers() {
    using compiler::Context;
    using compiler::slot::kMain;
    compiler::attachHandler(517, Context::Command, kMain, &cmdMessageBox);
    compiler::attachHandler(517, Context::Number, kMain, &fnMessageBox);
    compiler::attachHandler(524, Context::Text, kMain, &fnInputDialog);
    compiler::attachHandler(715, Context::Text, kMain, &fnFileDialog<false>);
    compiler::attachHandler(716, Context::Text, kMain, &fnFileDialog<true>);
}

}  // namespace kesto::dialogs
