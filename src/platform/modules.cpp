/*
 * Loads a shared library with dlopen from the executable's own directory or, failing that, from
 * KESTO_MODULE_DIR; without that macro it only returns the complaint.
 */
#include "platform/modules.h"

#include <dlfcn.h>

#include <filesystem>

namespace kesto::platform {

std::string loadModule(const char* file) {
    std::string complaint = std::string(file) + " is not available in this build";
#ifdef KESTO_MODULE_DIR
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path candidates[] = {
        ec ? std::filesystem::path() : self.parent_path() / file,
        std::filesystem::path(KESTO_MODULE_DIR) / file,
    };
    // A failed load does not end the search, and the complaint of the last failure is the one
    // returned.
    for (const std::filesystem::path& path : candidates) {
        if (path.empty() || !std::filesystem::exists(path, ec)) continue;
        // The handle is not kept, so nothing here unloads the module again.
        if (dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL)) return {};
        const char* why = dlerror();
        complaint = std::string(file) + " could not be loaded: " + (why ? why : path.string());
    }
#endif
    return complaint;
}

}  // namespace kesto::platform
