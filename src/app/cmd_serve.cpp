// `kesto serve DIR [--port N] [--bind ADDRESS]`: serves a folder (a web
// build) over HTTP on this machine, for trying it in a browser.
#include <cstdio>
#include <filesystem>

#include "app/static_server.h"
#include "cli.h"

namespace kesto::app {
namespace {

// Declared ahead because kServe stores the function's address, while the function's body names
// kServe in its usage errors.
int runServe(const std::vector<std::string>& args);
const Command kServe{"serve", "serve DIR [--port N] [--bind ADDRESS]",
                     "serve a folder (a `build --web` site) on a local web server", runServe,
                     "Serves the files under DIR to GET and HEAD requests until stopped\n"
                     "(Ctrl+C), one connection at a time. It prints the address to open.\n"
                     "\n"
                     "  --port N        the port, 8000 unless given; 0 picks a free one\n"
                     "  --bind ADDRESS  the IPv4 address to listen on, 127.0.0.1 unless given\n"};
KESTO_COMMAND(kServe);

// Carries the address from runServe to announce, since the ready callback of serveFolder receives
// only the port. It must be set before serveFolder is called.
std::string servedAddress;

void announce(uint16_t port) {
    std::printf("Serving at http://%s:%u/ (Ctrl+C stops)\n", servedAddress.c_str(), unsigned(port));
    // serveFolder goes straight on into its accept loop, so without the flush the line could stay
    // in the buffer when standard output is a pipe or a file.
    std::fflush(stdout);
}

int runServe(const std::vector<std::string>& args) {
    std::string dir;
    std::string address = "127.0.0.1";
    long port = 8000;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--port" || args[i] == "--bind") {
            if (i + 1 >= args.size()) return usageError(kServe, args[i] + " needs a value");
            const std::string& v = args[++i];
            // i has already moved on to the value, so args[i - 1] is the option's name.
            if (args[i - 1] == "--bind") {
                address = v;
                continue;
            }
            char* end = nullptr;
            port = std::strtol(v.c_str(), &end, 10);
            // strtol turns an empty value into 0, which would ask for a free port, so emptiness is
            // tested apart. *end catches trailing text as in 80a, and a number too large for long
            // comes back as LONG_MAX and fails the range test.
            if (v.empty() || *end || port < 0 || port > 65535) return usageError(kServe, "--port needs 0 to 65535");
        } else if (!args[i].empty() && args[i][0] == '-') {
            return usageError(kServe, "unknown option '" + args[i] + "'");
        } else if (dir.empty()) {
            dir = args[i];
        } else {
            return usageError(kServe, "unexpected argument '" + args[i] + "'");
        }
    }
    if (dir.empty()) return usageError(kServe, "serve needs a DIR");
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return fail(kExitUnreadable, dir + ": not a folder");
    const std::string root = std::filesystem::absolute(dir, ec).lexically_normal().string();
    servedAddress = address;
    std::string error;
    // resolveRequestPath appends a path that begins with a slash, so a trailing one is cut here:
    // `.` inside /srv/site normalises to /srv/site/ and is passed as /srv/site. The call comes
    // back only on failure, so the exit code below is an error.
    serveFolder(root.size() > 1 && root.back() == '/' ? root.substr(0, root.size() - 1) : root, address,
                uint16_t(port), &announce, error);
    return fail(kExitUnreadable, error);
}

}  // namespace
}  // namespace kesto::app
