// Temporary file beside the target, then rename: see atomic_file.h.
#include "host/atomic_file.h"
#include "host/posix_io.h"

#ifndef _WIN32
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kesto::host {
namespace {

// ".NAME.kesto-XXXXXXXX" in the target's directory: the same file system,
// so the rename is atomic, and hidden from a plain listing.
std::string temporaryName(const std::string& target, unsigned attempt) {
    // "out/a.bin" splits into "out/" and "a.bin"; without a slash the directory stays empty and
    // the name is relative to the working directory.
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    static unsigned counter = 0;
    const auto now = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The counter rises with each call, so two calls at the same clock reading still give
    // different tags.
    const unsigned long long tag = now ^ (static_cast<unsigned long long>(::getpid()) << 32) ^ (++counter * 7919u + attempt);
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, "%08llx", tag & 0xFFFFFFFFull);
    return dir + "." + name + ".kesto-" + suffix;
}

// The file a symbolic link names, so that the link itself stays.
std::string followLinks(const std::string& path) {
    // With a null buffer realpath() allocates the result, which is freed below. If it fails, the
    // path is used as given.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string out = real;
    std::free(real);
    return out;
}

}  // namespace

// After a commit there is no descriptor and no temporary name left, so this does nothing.
AtomicFile::~AtomicFile() { discard(); }

// The error code comes in as an argument and the message is built before discard(), whose close
// and unlink could change errno.
bool AtomicFile::failed(std::string& error, const char* what, int code) {
    error = shown_ + ": " + what + ": " + std::strerror(code);
    discard();
    return false;
}

bool AtomicFile::open(const std::string& path, std::string& error, unsigned mode) {
    discard();
    target_ = shown_ = path;
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return failed(error, "cannot write", EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {  // a device or a pipe: written in place
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        return fd_ >= 0 || failed(error, "cannot write", errno);
    }
    const std::string real = exists ? followLinks(path) : path;
    const mode_t perms = exists ? (st.st_mode & 07777) | (mode & 0111) : static_cast<mode_t>(mode & 07777);
    if (!createTemporary(real, perms, error)) return false;
    if (exists) {  // the replacement keeps the old file's permissions and, where allowed, its owner
        ::fchmod(fd_, perms);
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {
            // not the owner: the file becomes ours, as any new file would
        }
    }
    target_ = real;
    return true;
}

bool AtomicFile::createTemporary(const std::string& beside, unsigned perms, std::string& error) {
    for (unsigned attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = temporaryName(beside, attempt);
        // Readable too, so that what was written can be mapped back.
        fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(perms));
        if (fd_ < 0 && errno != EEXIST) {
            const int code = errno;
            temporary_.clear();
            return failed(error, "cannot write", code);
        }
    }
    if (fd_ < 0) {
        temporary_.clear();
        return failed(error, "cannot write", EEXIST);
    }
    return true;
}

bool AtomicFile::openScratch(const std::string& path, std::string& error) {
    discard();
    target_ = shown_ = path;
    if (!createTemporary(path, 0600, error)) return false;
    scratch_ = true;
    return true;
}

bool AtomicFile::write(const void* data, std::size_t size, std::string& error) {
    if (fd_ < 0) return failed(error, "cannot write", EBADF);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failed(error, "cannot write", n < 0 ? errno : EIO);
        p += n;
        size -= static_cast<std::size_t>(n);
        written_ += static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFile::writeInPieces(std::span<const uint8_t> data, std::size_t piece,
                               const std::function<void()>& afterEach, std::string& error) {
    for (std::size_t at = 0; at < data.size(); at += piece) {
        if (!write(data.data() + at, std::min(piece, data.size() - at), error)) return false;
        if (afterEach) afterEach();
    }
    return true;
}

bool AtomicFile::commit(std::string& error) {
    if (fd_ < 0 || scratch_) return failed(error, "cannot write", EBADF);
    if (!temporary_.empty() && ::fsync(fd_) != 0 && errno != EINVAL) return failed(error, "cannot write", errno);
    unmap();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return failed(error, "cannot write", errno);
    if (temporary_.empty()) return true;
    if (host::renameReplacing(temporary_.c_str(), target_.c_str()) != 0) return failed(error, "cannot write", errno);
    temporary_.clear();
    return true;
}

void AtomicFile::discard() {
    unmap();
    written_ = 0;
    scratch_ = false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

// Windows has no mapping here: the caller keeps its own copy instead.
std::span<const uint8_t> AtomicFile::mapWritten() {
#ifndef _WIN32
    if (fd_ < 0 || temporary_.empty() || written_ == 0) return {};
    if (map_ && mapSize_ == written_) return {static_cast<const uint8_t*>(map_), mapSize_};
    unmap();
    void* m = ::mmap(nullptr, written_, PROT_READ, MAP_SHARED, fd_, 0);
    if (m == MAP_FAILED) return {};
    map_ = m;
    mapSize_ = written_;
    return {static_cast<const uint8_t*>(map_), mapSize_};
#else
    return {};
#endif
}

void AtomicFile::dropResident() {
#ifndef _WIN32
    if (map_) ::madvise(map_, mapSize_, MADV_DONTNEED);
#endif
}

void AtomicFile::unmap() {
#ifndef _WIN32
    if (map_) ::munmap(map_, mapSize_);
#endif
    map_ = nullptr;
    mapSize_ = 0;
}

// The chain stops at the first failure, which has already filled error and removed the temporary
// file.
bool writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error, unsigned mode) {
    AtomicFile file;
    return file.open(path, error, mode) && file.write(bytes.data(), bytes.size(), error) && file.commit(error);
}

}  // namespace kesto::host
