// Texts that come from the platform: window and dialog item texts through
// the TextWindow interface, the current directory and unique temporary file
// names.
#ifdef _WIN32
#include <windows.h>
#endif
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "values/text.h"

namespace kesto::values {

void Text::fromWindowText(const TextWindow& window) {
    int32_t n = window.textLength();
    if (n < 0) n = 0;
    if (n > maxLength) n = maxLength;
    Text fresh = adopt(newBlock(n));
    int32_t read = window.readText(fresh.block_->chars(), n + 1);
    fresh.resizeUnique(read < 0 ? 0 : read > n ? n : read);
    *this = static_cast<Text&&>(fresh);
}

void Text::fromDialogItemText(const TextWindow* item) {
    if (item) fromWindowText(*item);
    else clear();
}

void Text::setWindowText(TextWindow& window) const { window.writeText(chars()); }

void Text::setDialogItemText(TextWindow* item) const {
    if (item) item->writeText(chars());
}

void Text::fromCurrentDirectory() {
    constexpr int kMaxPath = 260;
    char buffer[kMaxPath + 1];
    if (getcwd(buffer, sizeof buffer)) *this = buffer;
    else clear();  // longer than the limit, or gone
}

namespace {

// The temporary directory with a trailing separator, at most 255 characters.
bool tempDirectory(char* out, size_t size) {
#ifdef _WIN32
    char system[MAX_PATH + 1];
    const DWORD got = GetTempPathA(sizeof system, system);
    const char* dir = got > 0 && got <= MAX_PATH ? system : ".";
#else
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
#endif
    size_t n = std::strlen(dir);
#ifdef _WIN32
    const bool slash = dir[n - 1] == '\\' || dir[n - 1] == '/';
    const char separator = '\\';
#else
    const bool slash = dir[n - 1] == '/';
    const char separator = '/';
#endif
    if (n + (slash ? 0 : 1) > 255 || n + 2 > size) return false;
    std::memcpy(out, dir, n);
    if (!slash) out[n++] = separator;
    out[n] = 0;
    return true;
}

}  // namespace

void Text::fromTempFileName() {
    char dir[260];
    clear();
    if (!tempDirectory(dir, sizeof dir)) return;
    // "KES" and four hexadecimal digits, starting from a time-derived number
    // and counting up until a name is free; the file is created empty.
    unsigned start = static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(getpid());
    for (unsigned i = 0; i < 0x10000; ++i) {
        unsigned number = (start + i) & 0xFFFF;
        if (number == 0) continue;
        char name[300];
        std::snprintf(name, sizeof name, "%sKES%04X.TMP", dir, number);
        int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            close(fd);
            *this = name;
            return;
        }
        if (errno != EEXIST) return;
    }
}

}  // namespace kesto::values
