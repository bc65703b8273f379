// The subsystem's one registration entry.
#include "files/file_handlers.h"

namespace kesto::files {

void registerFileHandlers() {
    registerDataFileHandlers();
    registerFileSystemHandlers();
    registerSystemServiceHandlers();
}

}  // namespace kesto::files
