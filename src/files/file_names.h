// File names between the program and the file system: the program's names
// are bytes in the run-time's code page, the file system's are UTF-8. Also
// the case-insensitive comparison that Windows applies to names.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "values/text.h"

namespace kesto::files {

// Code-page bytes to UTF-8 (the current code page; bytes pass unchanged
// when it has no table).
std::string toSystemName(const char* bytes, int32_t n);
inline std::string toSystemName(const values::Text& t) { return toSystemName(t.chars(), t.length()); }

// UTF-8 to the current code page; characters it lacks and malformed bytes
// become '?'.
values::Text fromSystemName(std::string_view utf8);

// The name with Unicode simple case folding applied, as UTF-16: two names
// are the same to Windows when their folded forms are equal.
std::u16string foldedName(std::string_view utf8);
bool sameNameIgnoringCase(std::string_view a, std::string_view b);
// Order of names in a directory listing: by folded name, then by bytes.
bool listsBefore(std::string_view a, std::string_view b);

}  // namespace kesto::files
