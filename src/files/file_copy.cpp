// File copy through a buffer, move through rename without replacing.
#include "files/file_copy.h"

#include <fcntl.h>
#ifdef __linux__
#include <linux/fs.h>
#endif
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/file_attributes.h"

namespace kesto::files {
namespace {

// Copying creates a new target, streams the source into it in 64 KiB blocks and then applies
// times, permissions and stored attributes, removing the target if a step before the attributes
// fails. Moving tries a rename first and falls back to this copy, followed by deleting the source,
// when the two names lie on different file systems.
bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

bool copyContents(int in, int out) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t r = ::read(in, buffer.data(), buffer.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) return true;
        if (!writeAll(out, buffer.data(), size_t(r))) return false;
    }
}

}  // namespace

bool copyFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    // O_EXCL makes an existing target fail here. Mode 0600 keeps the contents private until the
    // final permissions are set.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = copyContents(in, out);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // The times come after the contents, because each write would move the last write time. Here
    // and below the call stands before ok, so it runs even after a failure.
    ok = ::futimens(out, times) == 0 && ok;
    ok = ::fchmod(out, st.st_mode & 07777) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) {
        ::unlink(to.c_str());  // no half copy stays behind
        return false;
    }
    copyStoredAttributes(from, to);
    return true;
}

bool moveFile(const std::string& from, const std::string& to) {
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0) return false;
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
#else
    errno = ENOSYS;  // a system without the no-replace form (the browser's)
#endif
    if (errno == EINVAL || errno == ENOSYS) {  // a file system without the no-replace form
        struct stat target;
        if (::lstat(to.c_str(), &target) == 0) return false;
        return ::rename(from.c_str(), to.c_str()) == 0;
    }
    if (errno != EXDEV || !S_ISREG(st.st_mode)) return false;
    return copyFile(from, to) && ::unlink(from.c_str()) == 0;
}

}  // namespace kesto::files
