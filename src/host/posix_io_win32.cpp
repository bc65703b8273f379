// The POSIX behaviours posix_io.h gives Windows that need the system's calls.
#include <windows.h>

#include <cerrno>

#include "host/posix_io.h"

namespace kesto::host {

int renameReplacing(const char* from, const char* to) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return 0;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return -1;
}

}  // namespace kesto::host
