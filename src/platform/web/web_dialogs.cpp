// The standard dialogs as modal HTML boxes over the page: the message box
// with its button set, the one-line input dialog with its three lines and
// button texts, and the file dialogs as a name field over the files of the
// folder they start in. Each waits for the user through Asyncify, as the
// system's modal loop waits. Texts cross as UTF-8, fields separated by 0x1F.
#include "platform/web/web_dialogs.h"

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "platform/web/web_glue.h"

namespace kesto::platform::web {
namespace {

constexpr char kSeparator = '\x1f';
constexpr int32_t kAnswerCapacity = 4096;
const char* const kButtonNames[8] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};

std::string utf8(const std::string& bytes) { return files::toSystemName(bytes.data(), int32_t(bytes.size())); }

std::string programBytes(const char* utf8Text) {
    const values::Text t = files::fromSystemName(utf8Text);
    return std::string(t.chars(), size_t(t.length()));
}

// Fields joined for the page; a field never holds the separator.
std::string joined(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += kSeparator;
        std::string f = fields[i];
        std::replace(f.begin(), f.end(), kSeparator, ' ');
        out += f;
    }
    return out;
}

// The files of a folder that a filter pattern ("*.txt;*.dat") lets through.
std::vector<std::string> listed(const FileDialogRequest& r) {
    std::vector<std::string> names;
    std::string dir = r.systemDirectory ? r.systemDirectory() : std::string();
    if (dir.empty()) dir = ".";
    const std::string pattern = r.filterIndex >= 1 && size_t(r.filterIndex) <= r.filters.size()
                                    ? r.filters[size_t(r.filterIndex - 1)].pattern
                                    : "*.*";
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || e->d_type == DT_DIR) continue;
            if (r.patternMatches && !r.patternMatches(utf8(pattern), name)) continue;
            names.push_back(name);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class PageDialogs final : public Dialogs {
public:
    int32_t messageBox(const MessageBoxRequest& r) override {
        const int32_t set = std::clamp(r.buttons, 0, 5);
        std::vector<std::string> fields{utf8(r.caption), utf8(r.text),
                                        std::to_string(std::clamp(r.defaultButton, 1, kMessageButtonCounts[set]) - 1)};
        for (int32_t i = 0; i < kMessageButtonCounts[set]; ++i) fields.push_back(kButtonNames[kMessageButtonResults[set][i]]);
        char answer[8];
        const int32_t chosen = kesto_web_dialog(0, joined(fields).c_str(), answer, int32_t(sizeof answer));
        if (chosen < 0 || chosen >= kMessageButtonCounts[set])  // closed: Cancel where there is one, else the default
            return hasCancel(set) ? 2 : kMessageButtonResults[set][std::clamp(r.defaultButton, 1, kMessageButtonCounts[set]) - 1];
        return kMessageButtonResults[set][chosen];
    }

    bool inputText(const InputDialogRequest& r, std::string& out) override {
        const std::string fields = joined({utf8(r.caption), utf8(r.line1), utf8(r.line2), utf8(r.line3),
                                           utf8(r.initialText), utf8(r.okText), utf8(r.cancelText)});
        std::vector<char> answer(kAnswerCapacity);
        if (kesto_web_dialog(1, fields.c_str(), answer.data(), int32_t(answer.size())) != 1) return false;
        out = programBytes(answer.data());
        return true;
    }

    std::string chooseFile(const FileDialogRequest& r) override {
        std::vector<std::string> fields{r.save ? "save" : "open", utf8(r.title), utf8(r.fileName)};
        for (const std::string& name : listed(r)) fields.push_back(name);
        std::vector<char> answer(kAnswerCapacity);
        if (kesto_web_dialog(2, joined(fields).c_str(), answer.data(), int32_t(answer.size())) != 1) return {};
        std::string name = programBytes(answer.data());
        if (!name.empty() && name.find('.') == std::string::npos && !r.defaultExtension.empty())
            name += "." + r.defaultExtension;
        return name;
    }

private:
    static bool hasCancel(int32_t set) {
        for (int32_t i = 0; i < kMessageButtonCounts[set]; ++i)
            if (kMessageButtonResults[set][i] == 2) return true;
        return false;
    }
};

}  // namespace

Dialogs& pageDialogs() {
    static PageDialogs dialogs;
    return dialogs;
}

}  // namespace kesto::platform::web
