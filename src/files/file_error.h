// The one error flag of file, disk and run-command operations. Failing
// operations anywhere in the run-time set it; only the program resets it.
#pragma once

namespace kesto::files {

extern bool fileError;

inline void setFileError() { fileError = true; }

}  // namespace kesto::files
