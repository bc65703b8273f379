// Display names of data files per language, kept in an ALIASES.INI file in
// the file's directory: the key is the file's name, the section
// "LANGID " and the language's primary identifier in decimal.
#pragma once
#include "values/text.h"

namespace kesto::files {

struct AliasLocation {
    values::Text namePart;   // after the last backslash, else the last colon
    values::Text aliasFile;  // directory part + "ALIASES.INI"
};
AliasLocation aliasLocation(const values::Text& fileName);

// The display name of the read file: the first non-empty value for the
// current language, the start-up language, English, then every other
// language of the table; without one the name without its last extension.
values::Text readAlias();
// Sets (or, for an empty text, deletes) the write file's display name in
// the current language.
void writeAlias(const values::Text& text);

}  // namespace kesto::files
