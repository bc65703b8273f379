// A small static web server for trying a web build locally (`kesto serve`):
// GET and HEAD of the files under one folder, one connection at a time.
#pragma once
#include <cstdint>
#include <string>

namespace kesto::app {

// The file a request target names under root: percent-decoded, the query
// dropped, "/" and folders giving their index.html. Empty for targets that
// leave the folder (".." components), hold NUL bytes or are malformed.
std::string resolveRequestPath(const std::string& root, const std::string& target);

// The Content-Type for a file name.
const char* contentTypeFor(const std::string& path);

// Listens on address:port (port 0 picks a free one) and serves root until
// the process is stopped; `ready` is called with the port actually bound.
// Returns only on failure, with a message.
bool serveFolder(const std::string& root, const std::string& address, uint16_t port, void (*ready)(uint16_t port),
                 std::string& error);

}  // namespace kesto::app
