// Program paths on Windows are the system's own: the drives are the
// system's, and names go to the system's ANSI calls as they are. Full paths
// come from the system, which resolves "." and ".." and drops trailing dots.
#include <windows.h>

#include <algorithm>

#include "files/file_names.h"
#include "files/path_mapping.h"

namespace kesto::files {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

int driveIndex(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

std::string currentDirectoryPath() {
    char buffer[MAX_PATH + 1];
    const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    return n == 0 || n > MAX_PATH ? std::string() : std::string(buffer, n);
}

}  // namespace

void configureDrives(std::string_view) {}  // the system's drives are the table

bool validDriveSpec(std::string_view spec) {
    if (spec.empty()) return false;
    size_t start = 0;
    while (start <= spec.size()) {
        const size_t end = std::min(spec.find(';', start), spec.size());
        const std::string_view entry = spec.substr(start, end - start);
        if (!entry.empty() && (entry.size() < 2 || driveIndex(entry[0]) < 0 || entry[1] != '=')) return false;
        start = end + 1;
    }
    return true;
}

std::string driveDirectory(char letter) {
    const int index = driveIndex(letter);
    if (index < 0 || !(GetLogicalDrives() & (1u << index))) return {};
    return std::string{char('A' + index), ':', '\\'};
}

std::string SystemPath::full() const {
    if (name.empty()) return directory;
    if (directory == ".") return name;
    return isSeparator(directory.back()) ? directory + name : directory + "\\" + name;
}

std::optional<SystemPath> mapProgramPath(const values::Text& text) {
    const std::string given = toSystemName(text);
    if (given.empty()) return std::nullopt;
    char buffer[MAX_PATH + 1];
    char* name = nullptr;
    const DWORD n = GetFullPathNameA(given.c_str(), sizeof buffer, buffer, &name);
    if (n == 0 || n > MAX_PATH) return std::nullopt;
    const std::string full(buffer, n);
    SystemPath out;
    out.trailingSeparator = isSeparator(given.back());
    const size_t cut = full.find_last_of("\\/");
    if (cut == std::string::npos) {
        out.directory = ".";
        out.name = full;
    } else if (cut + 1 == full.size()) {
        out.directory = full;  // a root: no name
    } else {
        out.directory = full.substr(0, cut == 2 && full[1] == ':' ? cut + 1 : cut);
        out.name = full.substr(cut + 1);
    }
    return out;
}

std::optional<std::string> mapToSystem(const values::Text& path) {
    std::optional<SystemPath> mapped = mapProgramPath(path);
    if (!mapped) return std::nullopt;
    return mapped->full();
}

values::Text currentDirectoryForProgram() { return fromSystemName(currentDirectoryPath()); }

bool setCurrentDirectory(const values::Text& path) {
    const std::optional<std::string> mapped = mapToSystem(path);
    return mapped && SetCurrentDirectoryA(mapped->c_str());
}

char currentDrive() {
    const std::string cwd = currentDirectoryPath();
    return cwd.size() >= 2 && cwd[1] == ':' && driveIndex(cwd[0]) >= 0 ? char('A' + driveIndex(cwd[0])) : 0;
}

// A system path is already the program's: the same bytes name the same file.
std::optional<values::Text> programPathFor(const std::string& systemPath) { return fromSystemName(systemPath); }

}  // namespace kesto::files
