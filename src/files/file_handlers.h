// Registration of the handlers of the files subsystem: data files, the
// file system and disks, and running commands.
#pragma once

namespace kesto::files {

void registerFileHandlers();

void registerDataFileHandlers();
void registerFileSystemHandlers();
void registerSystemServiceHandlers();

}  // namespace kesto::files
