#include "platform/modules.h"

#include <dlfcn.h>

#include <filesystem>

namespace kesto::platform {

std::string loadModule(const char* file) {
    std::string complaint = std::string(file) + " is not available in this build";
#ifdef KESTO_MODULE_DIR
    // Beside the executable (a build tree), in ../lib/kesto (an installed
    // tree, wherever it was moved), in the installed tree it was built for
    // (a stand-alone program anywhere on this machine), in the build tree.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path candidates[] = {
        ec ? std::filesystem::path() : self.parent_path() / file,
        ec ? std::filesystem::path() : self.parent_path().parent_path() / "lib" / "kesto" / file,
        std::filesystem::path(KESTO_INSTALLED_MODULE_DIR) / file,
        std::filesystem::path(KESTO_MODULE_DIR) / file,
    };
    bool found = false;
    for (const std::filesystem::path& path : candidates) {
        if (path.empty() || !std::filesystem::exists(path, ec)) continue;
        found = true;
        if (dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL)) return {};
        const char* why = dlerror();
        complaint = std::string(file) + " could not be loaded: " + (why ? why : path.string());
    }
    if (!found)
        complaint = std::string(file) + " was not found beside this program, in ../lib/kesto or in " +
                    KESTO_INSTALLED_MODULE_DIR + " (install kesto, or copy it beside the program)";
#endif
    return complaint;
}

}  // namespace kesto::platform
