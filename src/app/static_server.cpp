/*
 * Serves the files of one folder over HTTP/1.1 to GET and HEAD requests. serveFolder binds the
 * socket, reports the real port and then accepts connections, giving each a detached thread that
 * answers one request and closes. Within a thread the request head is read, its target is turned
 * into a path under the root, and the whole file is loaded before the reply goes out. The threads
 * share only the counting semaphore, which the accept loop acquires and each thread releases when
 * done.
 */
#include "app/static_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <semaphore>
#include <thread>
#include <vector>

namespace kesto::app {
namespace {

// Tested before each read, so a head can grow to 16384 + 2048 = 18432 bytes before it is refused.
constexpr size_t kMaxRequestHead = 16384;
// Bounds each single blocking receive or send on a connection.
constexpr int kTimeoutSeconds = 10;
// Connections served at once; more wait to be accepted.
std::counting_semaphore<64> connections(64);

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns each %XX into one byte, so %2F gives 2 * 16 + 15 = 47, a slash; a plus sign stays as it
// is. Returns false for a cut-off or non-hex escape, and for a decoded NUL, at which the C string
// handed to stat would end early.
bool percentDecode(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Both digits must exist: %41 at the end of the text passes with 2 < 3, while %4 fails
        // with 2 >= 2.
        if (i + 2 >= in.size()) return false;
        const int hi = hexValue(in[i + 1]), lo = hexValue(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out.find('\0') == std::string::npos;
}

bool endsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

void sendAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error, where SIGPIPE would by default end the whole process.
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // the client went away
        p += w;
        n -= size_t(w);
    }
}

// Content-Length is the size of the body even when withBody is false, so a HEAD reply carries the
// same length as the matching GET.
void respond(int fd, int status, const char* reason, const char* type, const std::string& body, bool withBody) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
                       "\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
    sendAll(fd, head.data(), head.size());
    if (withBody) sendAll(fd, body.data(), body.size());
}

// Reads up to the blank line that ends the request head; false when the
// client sends none in time or too much.
bool readHead(int fd, std::string& head) {
    char buffer[2048];
    // The search covers all the text gathered so far, so a blank line split between two reads is
    // still found. Bytes after it may also land in head; serveOne looks only at the first line.
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (head.size() > kMaxRequestHead) return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        head.append(buffer, size_t(n));
    }
    return true;
}

void serveOne(int fd, const std::string& root) {
    std::string head;
    if (!readHead(fd, head)) return;
    const size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    // The target is what lies between the first and last space: in `GET / HTTP/1.1` these are at 3
    // and 5, which leaves the one character at 4. A line with fewer than two spaces is answered
    // with 400.
    const size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
    if (sp1 == std::string::npos || sp2 == sp1) return respond(fd, 400, "Bad Request", "text/plain", "bad request\n", true);
    const std::string method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const bool get = method == "GET", headOnly = method == "HEAD";
    if (!get && !headOnly) return respond(fd, 405, "Method Not Allowed", "text/plain", "GET or HEAD only\n", true);
    const std::string path = resolveRequestPath(root, target);
    struct stat st;
    // An empty path is how resolveRequestPath refuses a target. Requiring a regular file keeps
    // directories and pipes from being opened.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return respond(fd, 404, "Not Found", "text/plain", "not found\n", get);
    std::ifstream in(path, std::ios::binary);
    const std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A failed open sets failbit but not eofbit, so a file that exists but cannot be opened gets a
    // 404.
    if (!in.good() && !in.eof()) return respond(fd, 404, "Not Found", "text/plain", "not found\n", get);
    respond(fd, 200, "OK", contentTypeFor(path), body, get);
}

}  // namespace

// Maps a request target to a file path under root, or to empty text when it is refused. The query
// is cut off before decoding, so an encoded question mark stays part of the name. The component
// check runs after decoding, so %2e%2e is refused just like two plain dots.
std::string resolveRequestPath(const std::string& root, const std::string& target) {
    if (target.empty() || target[0] != '/') return {};
    std::string decoded;
    if (!percentDecode(target.substr(0, target.find_first_of("?#")), decoded)) return {};
    // Every component must stay inside the folder.
    for (size_t start = 1; start <= decoded.size();) {
        // find gives npos for the last component, and min turns that into the end of the text. For
        // /a/b the parts are at 1 and 3, and start = 5 then ends the loop.
        const size_t end = std::min(decoded.find('/', start), decoded.size());
        const std::string part = decoded.substr(start, end - start);
        if (part == ".." || part == "." || part.find('\\') != std::string::npos) return {};
        start = end + 1;
    }
    // root has no trailing slash and decoded begins with one. A folder gets its index.html whether
    // or not the request ended in a slash, so /docs and /docs/ give the same file.
    std::string path = root + decoded;
    struct stat st;
    if (endsWith(path, "/") || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        path += endsWith(path, "/") ? "index.html" : "/index.html";
    return path;
}

// Matches suffixes by exact case, so .HTML falls through to the general binary type. Browsers need
// application/wasm to compile a module while it streams in.
const char* contentTypeFor(const std::string& path) {
    static const struct {
        const char* suffix;
        const char* type;
    } kTypes[] = {{".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
                  {".wasm", "application/wasm"},         {".css", "text/css; charset=utf-8"},
                  {".json", "application/json"},         {".png", "image/png"},
                  {".ttf", "font/ttf"},                  {".txt", "text/plain; charset=utf-8"}};
    for (const auto& t : kTypes)
        if (endsWith(path, t.suffix)) return t.type;
    return "application/octet-stream";
}

// Returns only on failure, with the message in error. ready may be null; otherwise it is called
// once, after listen has succeeded, so a client can connect as soon as the port is known.
bool serveFolder(const std::string& root, const std::string& address, uint16_t port, void (*ready)(uint16_t),
                 std::string& error) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) return error = address + ": not an IPv4 address", false;
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return error = std::string("socket: ") + std::strerror(errno), false;
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 64) != 0) {
        // The message is built before close, which may change errno.
        error = address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(listener);
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    // After getsockname addr holds the bound port, so a request for port 0 reports the one the
    // system chose.
    if (ready) ready(ntohs(addr.sin_port));
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // These errors do not end the server: a signal, a client that left before being
            // accepted, or a shortage of descriptors, which eases as running connections close
            // theirs.
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) continue;
            error = std::string("accept: ") + std::strerror(errno);
            ::close(listener);
            return false;
        }
        timeval timeout{kTimeoutSeconds, 0};  // a silent or stalled client lets go of its connection
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        // Each connection has a thread of its own: a client that reads a
        // large file slowly, or not at all while it asks for another, would
        // otherwise hold every other request.
        connections.acquire();
        // The thread is detached, so it takes its own copies of fd and root. With 64 connections
        // running, the acquire above holds the accept loop, and further clients wait in the listen
        // queue.
        std::thread([fd, root] {
            serveOne(fd, root);
            ::close(fd);
            // Released after the close, so a freed place also means a freed descriptor.
            connections.release();
        }).detach();
    }
}

}  // namespace kesto::app
