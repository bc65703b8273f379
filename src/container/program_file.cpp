// Reading a program file and finding and validating its container.
#include "container/program_file.h"

#include "host/posix_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kesto::container {

namespace {

template <class Bytes>
bool readWhole(const std::string& path, Bytes& out, std::string& error) {
    // POSIX calls: a stream would throw on a directory rather than report it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + ": not a regular file";
        return false;
    }
    out.clear();
    // Held once, not grown by doubling: sources and containers can be large.
    constexpr off_t kReserveAtMost = off_t(1) << 30;
    if (st.st_size > 0) out.reserve(std::size_t(std::min(st.st_size, kReserveAtMost)));
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = path + ": cannot read: " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return true;
}

}  // namespace

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    return readWhole(path, out, error);
}

bool readWholeFile(const std::string& path, std::string& out, std::string& error) {
    return readWhole(path, out, error);
}

LoadStatus loadProgramBytes(std::vector<uint8_t> bytes, const std::string& name, ProgramFile& out,
                            std::string& error) {
    // The bytes must reach their final place first: the view is parsed from out.fileBytes and goes
    // on pointing into it. After BadContainer, out holds whatever was filled in up to then.
    out.fileBytes = std::move(bytes);
    if (!findProgramSection(out.fileBytes, out.section, error)) {
        error = name + ": " + error;
        return LoadStatus::BadContainer;
    }
    if (!out.view.parse(out.container(), error)) {
        error = name + ": " + error;
        return LoadStatus::BadContainer;
    }
    return LoadStatus::Ok;
}

LoadStatus loadProgramFile(const std::string& path, ProgramFile& out, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes, error)) return LoadStatus::Unreadable;
    return loadProgramBytes(std::move(bytes), path, out, error);
}

}  // namespace kesto::container
