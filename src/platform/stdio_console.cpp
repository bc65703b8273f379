// The process console: file descriptors 0, 1 and 2. The title goes out as
// the terminal's title escape, only when standard output is a terminal.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/line_input.h"

namespace kesto::platform {
namespace {

// The first of these variables that is set and not empty decides alone, in the order in which they
// override each other: with LC_ALL=C and LANG=en_US.UTF-8 the answer is false.
bool localeIsUtf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(name);
        if (!v || !*v) continue;
        const std::string s(v);
        return s.find("UTF-8") != std::string::npos || s.find("utf8") != std::string::npos ||
               s.find("utf-8") != std::string::npos || s.find("UTF8") != std::string::npos;
    }
    return false;
}

// Loops because write may take fewer bytes than it was offered; a count of zero or less writes
// nothing.
void writeAll(int fd, const char* p, int32_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, size_t(n));
        // A signal arrived before any byte was taken, so p and n still stand and the same write is
        // tried again.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // the count written is not the program's concern
        p += w;
        n -= int32_t(w);
    }
}

class StdioConsole final : public Console {
public:
    bool open() override { return false; }
    void close() override {}
    void writeOutput(const char* bytes, int32_t n) override { writeAll(STDOUT_FILENO, bytes, n); }
    void writeError(const char* bytes, int32_t n) override { writeAll(STDERR_FILENO, bytes, n); }
    int32_t readInput(char* buffer, int32_t capacity) override { return input_.readLine(buffer, capacity); }
    void setTitle(const char* bytes, int32_t n) override {
        if (!::isatty(STDOUT_FILENO)) return;
        std::string escape = "\033]0;";
        escape.append(bytes, size_t(n));
        escape += '\a';
        writeAll(STDOUT_FILENO, escape.data(), int32_t(escape.size()));
    }
    bool utf8() const override { return utf8_; }

private:
    // Read once, when the console object is constructed; later changes to the environment have no
    // effect.
    bool utf8_ = localeIsUtf8();
    LineInput input_{STDIN_FILENO};
};

StdioConsole processConsole;
Console* current = &processConsole;

}  // namespace

Console& console() { return *current; }
// Null goes back to the process console. The pointer is only borrowed, so a replacement must
// outlive its use through console().
void setConsole(Console* replacement) { current = replacement ? replacement : &processConsole; }

}  // namespace kesto::platform
