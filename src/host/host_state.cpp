// Host state and the process queries behind it.
#include "host/host_state.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#else
#include <link.h>
#include <unistd.h>
#endif

#include "host/settings.h"

namespace kesto::host {
namespace {

HostState g_host;

#ifndef _WIN32
int firstObject(struct dl_phdr_info* info, size_t, void* out) {
    *static_cast<const void**>(out) = reinterpret_cast<const void*>(info->dlpi_addr);
    return 1;  // the first object listed is the executable
}
#endif

}  // namespace

HostState& hostState() { return g_host; }

#ifdef _WIN32
std::string executablePath() {
    char path[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return n == 0 || n >= sizeof path ? std::string() : std::string(path, n);
}

const void* executableBase() { return GetModuleHandleA(nullptr); }

// The C run-time splits the command line by the Windows rules.
std::vector<std::string> processArguments() { return std::vector<std::string>(__argv, __argv + __argc); }

#else
std::string executablePath() {
    std::string path(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) return {};
    path.resize(static_cast<size_t>(n));
    return path;
}

const void* executableBase() {
    const void* base = nullptr;
    dl_iterate_phdr(firstObject, &base);
    return base;
}

std::vector<std::string> processArguments() {
    std::vector<std::string> args;
    auto text = readTextFile("/proc/self/cmdline");
    if (!text) return args;
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\0', start);
        if (end == std::string::npos) end = text->size();
        args.push_back(text->substr(start, end - start));
        start = end + 1;
    }
    return args;
}
#endif

std::string joinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& a : arguments) {
        if (!line.empty()) line += ' ';
        // An empty argument is quoted, or it would vanish from the line.
        bool quote = a.empty();
        // Unsigned, so bytes above 127 do not count as blanks.
        for (unsigned char c : a) quote = quote || c <= 32 || c == '"';
        if (!quote) {
            line += a;
            continue;
        }
        line += '"';
        // Inner quotes are doubled: a"b becomes "a""b".
        for (char c : a) line += c == '"' ? std::string("\"\"") : std::string(1, c);
        line += '"';
    }
    return line;
}

}  // namespace kesto::host
