// Storage of the file error flag.
#include "files/file_error.h"

namespace kesto::files {

bool fileError = false;

}  // namespace kesto::files
