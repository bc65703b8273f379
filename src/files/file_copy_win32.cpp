// File copy and move through the system, neither replacing a file.
#include <windows.h>

#include "files/file_copy.h"

namespace kesto::files {

bool copyFile(const std::string& from, const std::string& to) { return CopyFileA(from.c_str(), to.c_str(), TRUE); }

// Across drives a file is copied and removed; a directory is not moved there.
bool moveFile(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED);
}

}  // namespace kesto::files
