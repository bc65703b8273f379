// A small reader and writer of INI files in the manner of Windows profile
// files: "[section]" lines, "key=value" lines, ';' comments; section and key
// names compared ignoring case; values trimmed, one pair of enclosing
// quotation marks removed when read. Writing keeps every other line as it
// was and ends lines with CR LF. Contents are bytes of the code page.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesto::files {

class IniFile {
public:
    static IniFile parse(std::string_view contents);
    // Nothing when the file cannot be read (or is unreasonably large).
    static std::optional<IniFile> load(const std::string& path);

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    void removeKey(std::string_view section, std::string_view key);

    std::string contents() const;
    // Through a temporary file beside it, so a failed write loses nothing.
    bool save(const std::string& path) const;

private:
    // Index of the section's header line, or -1.
    int32_t findSection(std::string_view section) const;
    // Index of the key's line inside the section starting at header, or -1.
    int32_t findKey(int32_t header, std::string_view key) const;
    int32_t sectionEnd(int32_t header) const;

    std::vector<std::string> lines_;
};

}  // namespace kesto::files
