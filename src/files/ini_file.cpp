// INI parsing and editing by lines.
#include "files/ini_file.h"
#include "host/posix_io.h"

#include <cerrno>
#include <cstdint>

#include "values/code_page.h"

namespace kesto::files {
namespace {

// An INI file is held as a plain list of lines, and sections and keys are found by scanning that
// list on each request instead of through an index. Edits therefore change single lines, and
// comments, blank lines and unknown text survive a load and save. Lookup goes from the section
// header to the lines before the next header, and both steps give -1 when nothing matches. Changes
// stay in memory until they are saved, which writes a temporary file and renames it over the old
// one.
constexpr off_t kLargestIniFile = 16 << 20;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && uint8_t(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && uint8_t(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// Without a table only a to z are folded, and higher bytes match just themselves.
uint8_t upper(uint8_t c) {
    const values::codepage::Table* table = values::codepage::currentTable();
    if (table) return table->upper[c];
    return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // Folding is byte for byte, so names of different length cannot match.
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (upper(uint8_t(a[k])) != upper(uint8_t(b[k]))) return false;
    return true;
}

// The name of a "[section]" line, or nothing.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trimmed(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    const size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // Text after the bracket is ignored and inner blanks are dropped: "[ Main ] x" gives "Main".
    // The view points into the line and lasts only as long as it does.
    return trimmed(line.substr(1, close - 1));
}

// The key of a "key=value" line, or nothing.
std::optional<std::string_view> keyName(std::string_view line) {
    const std::string_view t = trimmed(line);
    // Comment and header lines are no keys even if they contain '='.
    if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return trimmed(line.substr(0, eq));
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += size_t(w);
    }
    return true;
}

}  // namespace

IniFile IniFile::parse(std::string_view contents) {
    IniFile ini;
    while (!contents.empty()) {
        size_t end = contents.find('\n');
        std::string_view line = contents.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ini.lines_.emplace_back(line);
        // Without a final line feed the rest is the last line. With one, the loop ends on empty
        // contents, so no extra blank line appears.
        if (end == std::string_view::npos) break;
        contents.remove_prefix(end + 1);
    }
    return ini;
}

std::optional<IniFile> IniFile::load(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestIniFile) {
        ::close(fd);
        return std::nullopt;
    }
    std::string data;
    char buffer[8192];
    ssize_t r;
    while ((r = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (r < 0 && errno == EINTR) continue;
        // The limit is checked again while reading, because the file may grow after fstat or
        // report a size that is too small.
        if (r < 0 || data.size() + size_t(r) > size_t(kLargestIniFile)) {
            ::close(fd);
            return std::nullopt;
        }
        data.append(buffer, size_t(r));
    }
    ::close(fd);
    return parse(data);
}

int32_t IniFile::findSection(std::string_view section) const {
    for (size_t k = 0; k < lines_.size(); ++k) {
        const std::optional<std::string_view> name = sectionName(lines_[k]);
        // The first matching header wins, so a later section of the same name is not searched.
        if (name && sameIgnoringCase(*name, trimmed(section))) return int32_t(k);
    }
    return -1;
}

int32_t IniFile::sectionEnd(int32_t header) const {
    // The result is an index one past the section: the next header, or the number of lines for the
    // last section.
    size_t k = size_t(header) + 1;
    while (k < lines_.size() && !sectionName(lines_[k])) ++k;
    return int32_t(k);
}

int32_t IniFile::findKey(int32_t header, std::string_view key) const {
    const int32_t end = sectionEnd(header);
    for (int32_t k = header + 1; k < end; ++k) {
        const std::optional<std::string_view> name = keyName(lines_[size_t(k)]);
        if (name && sameIgnoringCase(*name, trimmed(key))) return k;
    }
    return -1;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const int32_t header = findSection(section);
    if (header < 0) return std::nullopt;
    const int32_t line = findKey(header, key);
    if (line < 0) return std::nullopt;
    const std::string& text = lines_[size_t(line)];
    // keyName matched this line, so '=' is present. The first one separates, and "a=b=c" has the
    // value "b=c".
    std::string_view v = trimmed(std::string_view(text).substr(text.find('=') + 1));
    // One matching pair of quotes is removed after trimming, which lets a value keep blanks at its
    // ends. The length check stops a lone quote from counting as both ends.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return std::string(v);
}

void IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    const std::string line = std::string(trimmed(key)) + "=" + std::string(value);
    int32_t header = findSection(section);
    if (header < 0) {
        // An unknown section is appended at the end with its key.
        lines_.push_back("[" + std::string(trimmed(section)) + "]");
        lines_.push_back(line);
        return;
    }
    const int32_t existing = findKey(header, key);
    if (existing >= 0) {
        // The whole line is replaced, including its old spacing and quotes.
        lines_[size_t(existing)] = line;
        return;
    }
    // After the section's last line that is not blank.
    int32_t at = sectionEnd(header);
    while (at > header + 1 && trimmed(lines_[size_t(at - 1)]).empty()) --at;
    // For "[A]", "x=1", a blank line and "[B]", the section end is 3 and steps back to 2, so the
    // new key lands before the blank line.
    lines_.insert(lines_.begin() + at, line);
}

void IniFile::removeKey(std::string_view section, std::string_view key) {
    const int32_t header = findSection(section);
    if (header < 0) return;
    const int32_t line = findKey(header, key);
    if (line >= 0) lines_.erase(lines_.begin() + line);
}

std::string IniFile::contents() const {
    std::string out;
    // Each line ends in CR LF, whatever ending it was loaded with.
    for (const std::string& line : lines_) out += line + "\r\n";
    return out;
}

bool IniFile::save(const std::string& path) const {
    const std::string temporary = path + ".kesto-new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool written = writeAll(fd, contents());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || host::renameReplacing(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace kesto::files
