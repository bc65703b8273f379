// Host state and the process queries behind it.
#include "host/host_state.h"

#include <link.h>
#include <unistd.h>

#include "host/settings.h"

namespace kesto::host {
namespace {

// Holds the one host state and asks Linux about the running process: its path, load address and
// arguments. joinCommandLine() turns an argument list back into one quoted line.
HostState g_host;

int firstObject(struct dl_phdr_info* info, size_t, void* out) {
    *static_cast<const void**>(out) = reinterpret_cast<const void*>(info->dlpi_addr);
    // A nonzero result ends the walk.
    return 1;  // the first object listed is the executable
}

}  // namespace

HostState& hostState() { return g_host; }

std::string executablePath() {
    std::string path(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) return {};
    // readlink() adds no terminator, so the length comes from its result.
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
        // Arguments end in NUL, and empty ones are kept: "a", NUL, NUL, "b" gives three.
        if (end == std::string::npos) end = text->size();
        args.push_back(text->substr(start, end - start));
        start = end + 1;
    }
    return args;
}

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
