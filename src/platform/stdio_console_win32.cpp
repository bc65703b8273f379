// The process console on Windows: the standard handles. A program started
// without them (from the desktop, as a window program) gets a console of its
// own when it first switches to console mode. Bytes go through unchanged:
// the console subsystem converts to the OEM code page before they come here.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/line_input.h"

namespace kesto::platform {
namespace {

bool hasHandle(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

void writeAll(DWORD which, const char* p, int32_t n) {
    const HANDLE h = GetStdHandle(which);
    while (n > 0) {
        DWORD written = 0;
        if (!WriteFile(h, p, DWORD(n), &written, nullptr) || written == 0) return;
        p += written;
        n -= int32_t(written);
    }
}

class StdioConsole final : public Console {
public:
    // Files and the C streams hold bytes as they are, as on Linux: no
    // line-end translation anywhere in the run-time.
    StdioConsole() {
        _fmode = _O_BINARY;
        for (int fd = 0; fd < 3; ++fd) _setmode(fd, _O_BINARY);
    }
    bool open() override {
        if (hasHandle(STD_OUTPUT_HANDLE) || !AllocConsole()) return false;
        allocated_ = true;
        return true;
    }
    void close() override {
        if (allocated_) FreeConsole();
        allocated_ = false;
    }
    void writeOutput(const char* bytes, int32_t n) override { writeAll(STD_OUTPUT_HANDLE, bytes, n); }
    void writeError(const char* bytes, int32_t n) override { writeAll(STD_ERROR_HANDLE, bytes, n); }
    int32_t readInput(char* buffer, int32_t capacity) override { return input_.readLine(buffer, capacity); }
    void setTitle(const char* bytes, int32_t n) override {
        std::string title(bytes, size_t(n));
        SetConsoleTitleA(title.c_str());
    }
    bool utf8() const override { return false; }

private:
    bool allocated_ = false;
    LineInput input_{0};
};

StdioConsole processConsole;
Console* current = &processConsole;

}  // namespace

Console& console() { return *current; }
void setConsole(Console* replacement) { current = replacement ? replacement : &processConsole; }

}  // namespace kesto::platform
