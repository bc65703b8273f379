// Copying and moving files with the Windows rules: neither replaces an
// existing target; a copy keeps the contents, permissions, last write time
// and stored attributes; a move to another file system copies and deletes.
#pragma once
#include <string>

namespace kesto::files {

bool copyFile(const std::string& from, const std::string& to);
bool moveFile(const std::string& from, const std::string& to);

}  // namespace kesto::files
