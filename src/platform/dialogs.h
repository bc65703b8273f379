// Modal standard dialogs: the message box, the run-time's one-line input
// dialog and the file open and save dialogs. Texts are bytes in the
// program's code page. Each call returns only when the user has answered.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace kesto::platform {

enum class MessageIcon : uint8_t { None, Stop, Question, Exclamation, Information };

// The buttons of each button set, as the results they give, and how many.
inline constexpr int32_t kMessageButtonCounts[6] = {1, 2, 3, 3, 2, 2};
inline constexpr int32_t kMessageButtonResults[6][3] = {{1}, {1, 2}, {3, 4, 5}, {6, 7, 2}, {6, 7}, {4, 2}};

struct MessageBoxRequest {
    WindowHandle owner;
    std::string caption, text;
    int32_t buttons = 0;        // 0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel
    int32_t defaultButton = 1;  // 1-based position of the default button
    MessageIcon icon = MessageIcon::None;
};

// One item of the input dialog, placed in pixels of its client area.
struct DialogItem {
    enum Kind : uint8_t { Label, Edit, DefaultButton, Button };
    int32_t id = 0;
    Kind kind = Label;
    Rect bounds;
};

struct InputDialogRequest {
    WindowHandle owner;
    std::string caption, line1, line2, line3, initialText;
    std::string okText, cancelText;
    // The layout of the run-time's dialog resource: the client size, the
    // items (labels 1146-1148, edit 1093, OK 1, Cancel 2), and the screen
    // rectangle the dialog is centred on (the owner's, or the work area).
    Size client;
    std::vector<DialogItem> items;
    Rect centreOn;
};

struct FileFilter {
    std::string description, pattern;
};

struct FileDialogRequest {
    WindowHandle owner;
    bool save = false;
    std::string title;               // empty: the system's default title
    std::vector<FileFilter> filters;
    int32_t filterIndex = 1;         // 1-based
    std::string directory, fileName, defaultExtension;  // as the program gives them

    // For a backend that shows the file system itself, asked only by such a
    // backend (the drive table is read, and C: made, on first use): the
    // initial directory there (empty: none) and the initial file when it
    // exists (with the default extension); the program's name for a file
    // picked there, false when the program has none (no drive holds it);
    // and the program's rule for matching a pattern, in UTF-8.
    std::function<std::string()> systemDirectory, systemFile;
    std::function<bool(const std::string& systemPath, std::string& programPath)> programName;
    std::function<bool(std::string_view pattern, std::string_view name)> patternMatches;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The button chosen: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No.
    virtual int32_t messageBox(const MessageBoxRequest& request) = 0;
    // False when cancelled; otherwise `out` holds the text entered.
    virtual bool inputText(const InputDialogRequest& request, std::string& out) = 0;
    // The chosen full file name, or empty when cancelled.
    virtual std::string chooseFile(const FileDialogRequest& request) = 0;
};

}  // namespace kesto::platform
