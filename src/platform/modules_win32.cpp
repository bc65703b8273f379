// The Windows run-time is one static executable: the parts that are
// modules on Linux are either linked in or absent, never loaded later.
#include "platform/modules.h"

namespace kesto::platform {

std::string loadModule(const char* file) { return std::string(file) + " is not available in this build"; }

}  // namespace kesto::platform
