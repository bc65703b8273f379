// Drive table, full Windows paths and their case-insensitive resolution on
// the file system.
#include "files/path_mapping.h"
#include "host/posix_io.h"

#include <dirent.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "files/file_names.h"

namespace kesto::files {
namespace {

// Translates Windows path text into file-system paths, and the current directory back into Windows
// form, through one table of 26 drives shared by the whole process. The table is filled on first
// use by ensureLoaded, or explicitly by configureDrives. On the way in, fullPath splits the text
// into a drive and components, rootDirectory turns the drive into a directory, and mapProgramPath
// walks down from there, taking existing spellings where it finds them. On the way back,
// currentLocation matches the working directory against the drives; its result also completes
// relative paths.
struct DriveEntry {
    std::string directory;  // absolute; empty: no drive
    // Set for the default C: entry alone. Directories named in a drive list are used as they are,
    // so a mistyped one is not created.
    bool createOnUse = false;
};

struct DriveTable {
    std::array<DriveEntry, 26> drives;
    // Set before the table is filled. Once configureDrives has run, a later ensureLoaded returns
    // at once and KESTO_DRIVES is not read.
    bool loaded = false;
};

DriveTable table;

int driveIndex(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string currentDirectoryPath() {
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) return {};
    return buffer;
}

// Lexically absolute: relative directories are taken from the current one.
std::string absoluteDirectory(std::string dir) {
    // An empty string must pass through unchanged, because it marks a drive that does not exist;
    // joining it to the current directory would bring the drive back.
    if (dir.empty() || dir[0] == '/') return dir;
    const std::string cwd = currentDirectoryPath();
    return cwd == "/" ? "/" + dir : cwd + "/" + dir;
}

std::string defaultDriveC() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over in favour of HOME. With neither usable the result is
    // empty, which leaves the table without a C: drive.
    if (data && *data == '/') return std::string(data) + "/kesto/drive_c";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/kesto/drive_c";
    return {};
}

void setDefaults() {
    for (DriveEntry& d : table.drives) d = DriveEntry{};
    // Slots count from A = 0, so 2 is C: and 25 is Z:.
    table.drives[2] = DriveEntry{defaultDriveC(), true};
    table.drives[25] = DriveEntry{"/", false};
}

// One "X=DIR" entry (also "X:=DIR"); false when it is not one.
bool parseDriveEntry(std::string_view entry, int& index, std::string& dir) {
    if (entry.size() < 2) return false;
    index = driveIndex(entry[0]);
    size_t eq = 1;
    if (entry[eq] == ':') ++eq;
    // For "C:=/x" eq has moved to 2. "C:" alone fails because eq reaches the end, while "C="
    // passes with an empty directory.
    if (index < 0 || eq >= entry.size() || entry[eq] != '=') return false;
    dir = std::string(entry.substr(eq + 1));
    return true;
}

template <class F>
void forEachEntry(std::string_view spec, F f) {
    // A doubled ';' hands f an empty entry, which both callers skip; a ';' at the very end adds no
    // further call.
    while (!spec.empty()) {
        const size_t end = spec.find(';');
        f(spec.substr(0, end));
        if (end == std::string_view::npos) break;
        spec.remove_prefix(end + 1);
    }
}

void applySpec(std::string_view spec) {
    forEachEntry(spec, [](std::string_view entry) {
        int index;
        std::string dir;
        if (entry.empty() || !parseDriveEntry(entry, index, dir)) return;
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        // Entries are applied in order, so the last one for a letter wins. Trailing slashes are
        // gone by now, except that "/" itself stays.
        table.drives[size_t(index)] = DriveEntry{absoluteDirectory(dir), false};
    });
}

void ensureLoaded() {
    if (table.loaded) return;
    table.loaded = true;
    setDefaults();
    if (const char* spec = std::getenv("KESTO_DRIVES")) applySpec(spec);
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void makeDirectories(const std::string& path) {
    // Starts at 1 to step over the root slash: "/a/b" makes "/a" and then "/a/b". Results are
    // ignored, since mkdir also fails for a parent that already exists.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') ::mkdir(path.substr(0, pos).c_str(), 0777);
    }
}

// getcwd reports a path free of symbolic links, so a drive directory has to be resolved the same
// way before the two can be compared.
std::string realDirectory(const std::string& dir) {
    char buffer[PATH_MAX];
    if (!::realpath(dir.c_str(), buffer)) return {};
    return buffer;
}

// The current directory as a drive and the components below its directory.
struct WindowsLocation {
    char drive = 0;
    std::vector<std::string> parts;
};

std::vector<std::string> splitSlashes(std::string_view s) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == '/') {
            if (i > start) parts.emplace_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The drive whose directory holds a real (symbolic-link free) path, the
// longest directory winning, and the components below it.
WindowsLocation locationOf(const std::string& path) {
    ensureLoaded();
    WindowsLocation best;
    if (path.empty()) return best;
    size_t bestLength = 0;
    for (int k = 0; k < 26; ++k) {
        const std::string& dir = table.drives[size_t(k)].directory;
        if (dir.empty()) continue;
        const std::string real = realDirectory(dir);
        if (real.empty()) continue;
        const bool inside =
            real == "/" || path == real || (path.compare(0, real.size(), real) == 0 && path[real.size()] == '/');
        if (!inside || (best.drive && real.size() <= bestLength)) continue;
        best.drive = char('A' + k);
        bestLength = real.size();
        best.parts = splitSlashes(std::string_view(path).substr(real == "/" ? 0 : real.size()));
    }
    return best;
}

WindowsLocation currentLocation() { return locationOf(currentDirectoryPath()); }

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Windows drops trailing dots and spaces of a name ("a." is "a").
std::string withoutTrailingDots(std::string part) {
    // In a mask the last dot has a meaning of its own ("*." selects names without a dot), so masks
    // are left whole.
    if (hasWildcard(part)) return part;
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    return part;
}

// A full Windows path: a drive (or none: a system path) and components.
struct FullPath {
    char drive = 0;
    bool absolute = true;  // without a drive: from the system root, else from the current directory
    std::vector<std::string> parts;
    bool trailingSeparator = false;
};

void appendComponents(FullPath& path, std::string_view rest) {
    size_t start = 0;
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && !isSeparator(rest[i])) continue;
        std::string part(rest.substr(start, i - start));
        start = i + 1;
        if (part.empty() || part == ".") continue;
        // Tested before trailing dots are trimmed, because trimming would reduce ".." to nothing
        // and the step upwards would be lost.
        if (part == "..") {
            // On a drive, ".." at the root is dropped. Without one, the surplus steps are kept:
            // "a\..\..\b" removes a, then stores ".." and b.
            if (!path.parts.empty() && path.parts.back() != "..") path.parts.pop_back();
            else if (!path.absolute) path.parts.push_back(part);  // above the current directory
            continue;
        }
        part = withoutTrailingDots(std::move(part));
        if (!part.empty()) path.parts.push_back(std::move(part));
    }
    path.trailingSeparator = !rest.empty() && isSeparator(rest.back());
}

std::optional<FullPath> fullPath(std::string_view s) {
    FullPath path;
    const WindowsLocation here = currentLocation();
    std::string_view rest = s;
    if (s.size() >= 2 && s[1] == ':' && driveIndex(s[0]) >= 0) {
        path.drive = char('A' + driveIndex(s[0]));
        rest = s.substr(2);
        // "C:a.txt" continues from the current directory when C: is the current drive. For another
        // drive it starts at that drive's root, as no directory is remembered per drive.
        if (!(rest.size() > 0 && isSeparator(rest[0])) && here.drive == path.drive) path.parts = here.parts;
    } else if (s.size() >= 2 && isSeparator(s[0]) && isSeparator(s[1])) {
        return std::nullopt;  // network names are not mapped
    } else if (!s.empty() && isSeparator(s[0])) {
        path.drive = here.drive;  // root of the current drive, or of the system
    } else if (here.drive) {
        path.drive = here.drive;
        path.parts = here.parts;
    } else {
        path.absolute = false;
    }
    appendComponents(path, rest);
    return path;
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir == ".") return name;
    if (dir == "/") return "/" + name;
    return dir + "/" + name;
}

// The spelling of name inside dir: exact when it exists, else the first (by
// bytes) of the entries equal to it ignoring case; nothing when none is.
std::optional<std::string> existingSpelling(const std::string& dir, const std::string& name) {
    struct stat st;
    // lstat rather than stat, so a symbolic link whose target is missing still counts as an
    // existing name.
    if (::lstat(join(dir, name).c_str(), &st) == 0) return name;
    if (hasWildcard(name)) return std::nullopt;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view entry = e->d_name;
        if (!sameNameIgnoringCase(entry, name)) continue;
        // readdir returns entries in no fixed order. Taking the smallest by bytes keeps the choice
        // stable: "README" is preferred to "Readme".
        if (!best || entry < *best) best = std::string(entry);
    }
    ::closedir(d);
    return best;
}

std::optional<std::string> rootDirectory(const FullPath& path) {
    if (!path.drive) return std::string(path.absolute ? "/" : ".");
    // Mapping a path can therefore create the default C: directory as a side effect.
    std::string dir = driveDirectory(path.drive);
    if (dir.empty()) return std::nullopt;
    return dir;
}

}  // namespace

// Each call starts again from the defaults, so entries from an earlier list or from the
// environment do not survive it.
void configureDrives(std::string_view spec) {
    table.loaded = true;
    setDefaults();
    applySpec(spec);
}

// Checks the form alone, not whether the directories exist. Empty entries are accepted, but an
// empty spec is not.
bool validDriveSpec(std::string_view spec) {
    bool ok = !spec.empty();
    forEachEntry(spec, [&](std::string_view entry) {
        int index;
        std::string dir;
        if (!entry.empty() && !parseDriveEntry(entry, index, dir)) ok = false;
    });
    return ok;
}

std::string driveDirectory(char letter) {
    ensureLoaded();
    const int index = driveIndex(letter);
    if (index < 0) return {};
    const DriveEntry& d = table.drives[size_t(index)];
    if (d.createOnUse && !d.directory.empty() && !isDirectory(d.directory)) makeDirectories(d.directory);
    return d.directory;
}

std::string SystemPath::full() const { return name.empty() ? directory : join(directory, name); }

std::optional<SystemPath> mapProgramPath(const values::Text& text) {
    const std::optional<FullPath> path = fullPath(toSystemName(text));
    if (!path) return std::nullopt;
    const std::optional<std::string> root = rootDirectory(*path);
    if (!root) return std::nullopt;
    SystemPath out;
    out.directory = *root;
    out.trailingSeparator = path->trailingSeparator;
    bool resolving = true;  // below a missing directory nothing can match
    for (size_t k = 0; k < path->parts.size(); ++k) {
        std::string part = path->parts[k];
        if (resolving) {
            // If "Games" exists, "\games\New.txt" resolves to directory ".../Games". A last
            // component that matches nothing keeps the program's spelling, so a file created there
            // gets the name as the program wrote it.
            std::optional<std::string> spelled = existingSpelling(out.directory, part);
            if (spelled) part = std::move(*spelled);
            else resolving = false;
        }
        if (k + 1 == path->parts.size()) out.name = std::move(part);
        else out.directory = join(out.directory, part);
    }
    return out;
}

std::optional<std::string> mapToSystem(const values::Text& path) {
    std::optional<SystemPath> mapped = mapProgramPath(path);
    if (!mapped) return std::nullopt;
    return mapped->full();
}

values::Text currentDirectoryForProgram() {
    const WindowsLocation here = currentLocation();
    if (!here.drive) return fromSystemName(currentDirectoryPath());
    std::string path{here.drive, ':'};
    for (const std::string& part : here.parts) path += "\\" + part;
    // A drive's root needs its backslash, since "C:" alone would mean the current directory of
    // that drive.
    if (here.parts.empty()) path += '\\';
    return fromSystemName(path);
}

bool setCurrentDirectory(const values::Text& path) {
    const std::optional<std::string> mapped = mapToSystem(path);
    return mapped && ::chdir(mapped->c_str()) == 0;
}

char currentDrive() { return currentLocation().drive; }

namespace {

// The directory part made real and the last component kept as it is (it
// may not exist yet, and a link there is the name the user picked).
std::optional<std::string> realWithName(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string name = path.substr(slash + 1);
    const std::string dir = realDirectory(slash == 0 ? "/" : path.substr(0, slash));
    if (dir.empty()) return std::nullopt;
    if (name.empty() || name == "." || name == "..") {
        std::string whole = realDirectory(path);
        if (whole.empty()) return std::nullopt;
        return whole;
    }
    return dir == "/" ? "/" + name : dir + "/" + name;
}

}  // namespace

std::optional<values::Text> programPathFor(const std::string& systemPath) {
    const std::optional<std::string> real = realWithName(absoluteDirectory(systemPath));
    if (!real) return std::nullopt;
    const WindowsLocation where = locationOf(*real);
    if (!where.drive) return std::nullopt;
    std::string path{where.drive, ':'};
    for (const std::string& part : where.parts) {
        if (part.find('\\') != std::string::npos) return std::nullopt;
        path += "\\" + part;
    }
    if (where.parts.empty()) path += '\\';
    values::Text program = fromSystemName(path);
    // The program must reach the same file with this name.
    const std::optional<std::string> back = mapToSystem(program);
    if (!back || realWithName(absoluteDirectory(*back)) != real) return std::nullopt;
    return program;
}

}  // namespace kesto::files
