// Windows file-name masks: '*' and '?' with the DOS rules Windows applies
// to directory searches ("*.*" matches every name, "*." the names without
// a dot, a '?' before a dot or at the end also matches nothing, ".*" at the
// end also matches a name without an extension). Case is ignored.
#pragma once
#include <string_view>

namespace kesto::files {

bool hasWildcards(std::string_view mask);
// mask and name are UTF-8.
bool maskMatches(std::string_view mask, std::string_view name);

}  // namespace kesto::files
