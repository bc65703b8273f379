// Alias lookup and update through the INI reader and writer.
#include "files/aliases.h"
#include "host/posix_io.h"

#include <optional>
#include <string>
#include <vector>

#include "files/data_files.h"
#include "files/file_attributes.h"
#include "files/file_error.h"
#include "files/ini_file.h"
#include "files/path_mapping.h"
#include "host/locale.h"

namespace kesto::files {
namespace {

// Limit on the length of the whole alias path, ALIASES.INI included. Beyond it readAlias falls
// back to the plain name and writeAlias sets the file error.
constexpr int32_t kLongestAliasPath = 1023;

bool isSeparator(uint8_t c) { return c == '\\' || c == '/'; }

// row is an index into the language table, not the language identifier itself.
std::string sectionOf(int32_t row) {
    return "LANGID " + std::to_string(host::languageTable()[row].languageId);
}

// The three preferred rows turn up again in the full table. That is harmless: readAlias stops at
// the first non-empty value, so a repeated row is one that already gave nothing.
std::vector<int32_t> lookupRows() {
    const host::LocaleState& locale = host::localeState();
    std::vector<int32_t> rows{locale.currentRow, locale.startupRow, host::kEnglishRow};
    for (int32_t row = 0; row < host::kLanguageCount; ++row) rows.push_back(row);
    return rows;
}

// The alias file on the file system, when its name is within the limit.
std::optional<std::string> aliasFilePath(const values::Text& aliasFile) {
    if (aliasFile.length() > kLongestAliasPath) return std::nullopt;
    return mapToSystem(aliasFile);
}

std::string bytesOf(const values::Text& t) { return std::string(t.chars(), size_t(t.length())); }

// Cuts at the last dot only, so "a.b.txt" gives "a.b"; a name without a dot is returned whole.
values::Text withoutExtension(const values::Text& name) {
    const int32_t dot = name.findCharFromEnd('.');
    return dot >= 0 ? name.leftPart(dot) : name;
}

}  // namespace

// One trailing separator is dropped first, so a directory's alias is kept in its parent. For
// "C:/data/a.txt" cut is 7: the name part is the last 13 - 7 - 1 = 5 characters, "a.txt", and the
// alias file is "C:/data/ALIASES.INI". With no separator or colon cut stays -1, the whole text is
// the name part and the alias file has no directory.
AliasLocation aliasLocation(const values::Text& fileName) {
    values::Text name = fileName;
    if (name.length() > 0 && isSeparator(name.lastChar())) name.setLength(name.length() - 1);
    int32_t cut = -1;
    for (int32_t k = name.length() - 1; k >= 0 && cut < 0; --k)
        if (isSeparator(name.charAt(k))) cut = k;
    if (cut < 0) cut = name.findCharFromEnd(':');
    AliasLocation out;
    out.namePart = name.rightPart(name.length() - cut - 1);
    out.aliasFile = concatTexts(name.leftPart(cut + 1), "ALIASES.INI");
    return out;
}

values::Text readAlias() {
    if (readFileName().isEmpty()) {
        setFileError();
        return {};
    }
    const AliasLocation where = aliasLocation(readFileName());
    const values::Text fallback = withoutExtension(where.namePart);
    const std::optional<std::string> path = aliasFilePath(where.aliasFile);
    // A path that is too long or a file that does not load is not an error when reading; only an
    // empty read file name sets the file error.
    if (!path) return fallback;
    const std::optional<IniFile> ini = IniFile::load(*path);
    if (!ini) return fallback;
    const std::string key = bytesOf(where.namePart);
    for (int32_t row : lookupRows()) {
        const std::optional<std::string> v = ini->value(sectionOf(row), key);
        // An empty value counts as missing, so the search goes on to the next language.
        if (v && !v->empty()) return values::Text::fromChars(v->data(), int32_t(v->size()));
    }
    return fallback;
}

void writeAlias(const values::Text& text) {
    values::Text alias = text;
    // Trimmed before the emptiness tests, so a text that trims to nothing deletes the alias.
    alias.trimLeft();
    alias.trimRight();
    if (writeFileName().isEmpty()) {
        setFileError();
        return;
    }
    const AliasLocation where = aliasLocation(writeFileName());
    const std::optional<std::string> path = aliasFilePath(where.aliasFile);
    if (!path || isReadOnly(*path)) {
        setFileError();
        return;
    }
    std::optional<IniFile> loaded = IniFile::load(*path);
    if (!loaded && ::access(path->c_str(), F_OK) == 0) {  // there, but unreadable: never overwrite it
        setFileError();
        return;
    }
    if (!loaded && alias.isEmpty()) return;  // nothing to delete
    // The change is made to the loaded contents, so other keys and languages go back into the
    // saved file; without a file it starts from an empty one.
    IniFile ini = loaded.value_or(IniFile{});
    const std::string section = sectionOf(host::localeState().currentRow);
    if (alias.isEmpty()) ini.removeKey(section, bytesOf(where.namePart));
    else ini.setValue(section, bytesOf(where.namePart), bytesOf(alias));
    if (!ini.save(*path)) setFileError();
}

}  // namespace kesto::files
