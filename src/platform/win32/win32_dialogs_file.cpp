// The file open and save dialogs of the Windows backend: the system's own,
// with the program's filters, initial directory and name, default extension
// and the flags the run-time always asks for.
#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "platform/win32/win32_dialogs.h"

namespace kesto::platform::win32 {
namespace {

constexpr size_t kLeastBuffer = 1024;
constexpr DWORD kFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                         OFN_SHAREAWARE | OFN_EXPLORER | OFN_LONGNAMES | OFN_ENABLESIZING;

// Descriptions and patterns as pairs of NUL-ended texts, ended by one more NUL.
std::string filterList(const std::vector<FileFilter>& filters) {
    std::string list;
    for (const FileFilter& f : filters) {
        list += f.description.substr(0, f.description.find('\0'));
        list += '\0';
        list += f.pattern.substr(0, f.pattern.find('\0'));
        list += '\0';
    }
    list += '\0';
    return list;
}

}  // namespace

std::string Win32Dialogs::chooseFile(const FileDialogRequest& r) {
    const std::string filters = filterList(r.filters);
    const std::string name = r.fileName.substr(0, r.fileName.find('\0'));
    std::vector<char> file(std::max(kLeastBuffer, name.size() + 1), '\0');
    std::copy(name.begin(), name.end(), file.begin());
    std::string extension = r.defaultExtension;
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = ownerOf(r.owner);
    ofn.lpstrFilter = filters.size() > 1 ? filters.c_str() : nullptr;
    ofn.nFilterIndex = DWORD(std::max(r.filterIndex, 1));
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = DWORD(file.size());
    ofn.lpstrInitialDir = r.directory.empty() ? nullptr : r.directory.c_str();
    ofn.lpstrTitle = r.title.empty() ? nullptr : r.title.c_str();
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.Flags = kFlags;
    const BOOL chosen = r.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    return chosen ? std::string(file.data()) : std::string();
}

}  // namespace kesto::platform::win32
