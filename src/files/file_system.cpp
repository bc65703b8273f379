// Creating, deleting, testing and listing files and directories by name.
#include "files/file_system.h"
#include "host/posix_io.h"

#include <dirent.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "files/data_files.h"
#include "files/file_attributes.h"
#include "files/file_error.h"
#include "files/file_names.h"
#include "files/path_mapping.h"
#include "files/wildcard.h"

namespace kesto::files {
namespace {

using values::Text;

// Program paths are trimmed, mapped to system paths and then handed to POSIX calls. The creating
// functions build on each other: making a file may make its directories, and that walks the path
// one directory at a time. Testing and listing share one matcher, which looks up a plain name
// directly and scans the directory for a mask. The ByName operations that change something close
// the data files before touching the disk and raise the error flag on failure, while the helpers
// beneath them just return false.
bool isSeparator(uint8_t c) { return c == '\\' || c == '/'; }

Text trimmedText(const Text& t) {
    Text out = t;
    out.trimLeft();
    out.trimRight();
    return out;
}

Text withoutTrailingSeparators(Text t) {
    while (t.length() > 0 && isSeparator(t.lastChar())) t.setLength(t.length() - 1);
    return t;
}

// The search starts below the given index, so passing the previous hit moves on to the next
// separator to the left.
int32_t lastSeparator(const Text& t, int32_t before) {
    for (int32_t k = before - 1; k >= 0; --k)
        if (isSeparator(t.charAt(k))) return k;
    return -1;
}

int32_t nextSeparator(const Text& t, int32_t after) {
    for (int32_t k = after + 1; k < t.length(); ++k)
        if (isSeparator(t.charAt(k))) return k;
    return -1;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat also finds a symbolic link whose target is gone, which isDirectory would report as absent.
bool entryExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Creates or truncates the file; false when the system refuses (a
// read-only file counts as refused, as on Windows).
bool createOrTruncate(const std::string& path) {
    if (isReadOnly(path)) return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

// Setting bit 0x20 folds the letter to lower case, so 'D' (0x44) becomes 'd' (0x64). Of the
// three-character forms only the backslash one counts.
bool driveForm(const Text& t) {
    const uint8_t c = uint8_t(t.charAt(0) | 0x20);
    return c >= 'a' && c <= 'z' && t.charAt(1) == ':' && (t.length() == 2 || (t.length() == 3 && t.charAt(2) == '\\'));
}

std::vector<std::string> matchingNames(const SystemPath& where) {
    std::vector<std::string> names;
    if (where.name.empty() || where.trailingSeparator) return names;
    if (!hasWildcards(where.name)) {
        if (entryExists(where.full())) names.push_back(where.name);
        return names;
    }
    DIR* d = ::opendir(where.directory.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d))
        if (maskMatches(where.name, e->d_name)) names.emplace_back(e->d_name);
    ::closedir(d);
    // readdir promises no order, so the names are sorted for a stable listing.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return listsBefore(a, b); });
    return names;
}

}  // namespace

bool createDirectory(const Text& path) {
    const Text clean = withoutTrailingSeparators(trimmedText(path));
    if (clean.isEmpty()) return false;
    const std::optional<std::string> mapped = mapToSystem(clean);
    if (!mapped) return false;
    // mkdir also fails when the name exists, so a directory already there counts as success and a
    // file of that name does not.
    return ::mkdir(mapped->c_str(), 0777) == 0 || isDirectory(*mapped);
}

bool createDirectoryPath(const Text& path) {
    if (createDirectory(path)) return true;
    const Text clean = withoutTrailingSeparators(trimmedText(path));
    int32_t prefix = clean.length();
    for (;;) {  // up, until some prefix is (or becomes) a directory
        const int32_t k = lastSeparator(clean, prefix);
        if (k < 0) break;
        prefix = k;
        if (createDirectory(clean.leftPart(k))) break;
    }
    for (int32_t k = nextSeparator(clean, prefix); k >= 0; k = nextSeparator(clean, k))  // and down again
        if (!createDirectory(clean.leftPart(k))) return false;
    return createDirectory(clean);
}

bool createFileByName(const Text& name) {
    closeDataFiles();
    const Text clean = trimmedText(name);
    // A trailing backslash names a directory, so no file can be created from it.
    if (clean.isEmpty() || clean.lastChar() == '\\') {
        setFileError();
        return false;
    }
    std::optional<std::string> path = mapToSystem(clean);
    if (path && createOrTruncate(*path)) return true;
    // Missing directories are made only when nothing has this name; an existing entry that refused
    // truncation has its parent already.
    if (path && !entryExists(*path)) {
        const int32_t cut = lastSeparator(clean, clean.length());
        // The result is ignored because the second attempt to create the file decides. A separator
        // at index 0 leaves no directory part to make.
        if (cut > 0) createDirectoryPath(clean.leftPart(cut));
        path = mapToSystem(clean);  // the new directories may change how the name resolves
        if (path && createOrTruncate(*path)) return true;
    } else if (path && !isDirectory(*path)) {
        return true;  // there already, and not to be truncated
    }
    setFileError();
    return false;
}

bool createDirectoryByName(const Text& path) {
    closeDataFiles();
    if (trimmedText(path).isEmpty() || !createDirectoryPath(path)) {
        setFileError();
        return false;
    }
    return true;
}

bool deleteByName(const Text& name) {
    closeDataFiles();
    const Text clean = trimmedText(name);
    const std::optional<std::string> path = clean.isEmpty() ? std::nullopt : mapToSystem(clean);
    if (path) {
        // Windows deletes no read-only file; the directory is tried next.
        if (!isReadOnly(*path) && !isDirectory(*path) && ::unlink(path->c_str()) == 0) return true;
        // A read-only file also arrives here and fails, since rmdir takes nothing but an empty
        // directory.
        if (::rmdir(path->c_str()) == 0) return true;
    }
    setFileError();
    return false;
}

bool existsByName(const Text& name) {
    const Text clean = trimmedText(name);
    if (clean.isEmpty()) return false;
    if (driveForm(clean)) {
        const std::string dir = driveDirectory(char(clean.charAt(0)));
        // "D:" needs just a directory assigned to the drive, while "D:\" also needs that directory
        // to be present.
        return !dir.empty() && (clean.length() == 2 || isDirectory(dir));
    }
    const std::optional<SystemPath> where = mapProgramPath(clean);
    return where && !matchingNames(*where).empty();
}

Text fileList(const Text& masks) {
    Text out;
    int32_t start = 0;
    // The bound is inclusive so that an empty list still gets one pass, which becomes "*.*". For
    // "*.txt;*.doc" start goes 0, 6, 12 and the loop ends past length 11.
    while (start <= masks.length()) {
        int32_t end = start;
        while (end < masks.length() && masks.charAt(end) != ';') ++end;
        Text mask = trimmedText(masks.midPart(start, end - start));
        start = end + 1;
        if (masks.isEmpty()) mask = "*.*";
        // Empty pieces, as in "a;;b", are skipped. A name matching two masks is listed twice,
        // since each mask is handled on its own.
        if (mask.isEmpty()) continue;
        const std::optional<SystemPath> where = mapProgramPath(mask);
        if (!where) continue;
        for (const std::string& n : matchingNames(*where)) {
            out.append(fromSystemName(n));
            out.append("\r\n");
        }
    }
    return out;
}

}  // namespace kesto::files
