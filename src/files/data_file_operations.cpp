// Times, size, attributes, copy and move of the data files by name.
#include "files/data_file_operations.h"
#include "host/posix_io.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "files/data_files.h"
#include "files/file_attributes.h"
#include "files/file_copy.h"
#include "files/file_error.h"
#include "files/path_mapping.h"

namespace kesto::files {
namespace {

// Acts on the files behind the two current names. An operation first brings the disk up to date
// through closeDataFiles or flushWrites, then turns the stored name into a system path with pathOf
// and calls a helper on that path; only the size query uses the open read descriptor instead.
// Failures end in setFileError and, where there is a result, in 0 or false. Copy and move share
// one routine and differ only in the function passed to it.
constexpr double kTicksPerSecond = 10000000.0;

// The file behind a data-file name; nothing (and fileError) for an empty or
// unmappable name.
std::optional<std::string> pathOf(const values::Text& name) {
    std::optional<std::string> path;
    if (!name.isEmpty()) path = mapToSystem(name);
    if (!path) setFileError();
    return path;
}

}  // namespace

double readFileTimeNumber(FileTimeKind kind) {
    closeDataFiles();
    const std::optional<std::string> path = pathOf(readFileName());
    if (!path) return 0;
    const std::optional<int64_t> universal = readFileTime(*path, kind);
    if (!universal) {
        setFileError();
        return 0;
    }
    // Ten million units make one second, so 25000000 local units give 2.5.
    return double(universalToLocalFileTime(*universal)) / kTicksPerSecond;
}

void setWriteFileTime(FileTimeKind kind, int64_t localFileTime) {
    closeDataFiles();
    const std::optional<std::string> path = pathOf(writeFileName());
    if (path && !writeFileTime(*path, kind, localToUniversalFileTime(localFileTime))) setFileError();
}

double readFileSize() {
    // Pending bytes go to the disk first, so they count when both names mean the same file.
    flushWrites();
    if (!openForReading()) return 0;
    struct stat st;
    if (::fstat(readDescriptor(), &st) != 0) {
        setFileError();
        return 0;
    }
    return double(st.st_size);
}

void setWriteFileSize(int64_t size) {
    closeDataFiles();
    const std::optional<std::string> path = pathOf(writeFileName());
    if (!path) return;
    // truncate does not create a missing file and refuses a negative size; both end in fileError.
    // The read-only check comes first because a privileged process could truncate such a file
    // anyway.
    if (isReadOnly(*path) || ::truncate(path->c_str(), off_t(size)) != 0) setFileError();
}

bool readFileAttribute(uint32_t bit) {
    closeDataFiles();
    const std::optional<std::string> path = pathOf(readFileName());
    if (!path) return false;
    const std::optional<uint32_t> bits = readAttributes(*path);
    if (!bits) {
        setFileError();
        return false;
    }
    return (*bits & bit) != 0;
}

void setWriteFileAttribute(uint32_t bit, bool on) {
    closeDataFiles();
    const std::optional<std::string> path = pathOf(writeFileName());
    if (!path) return;
    const std::optional<uint32_t> bits = readAttributes(*path);
    if (!bits) {
        setFileError();
        return;
    }
    // An attribute already in the wanted state is left alone and counts as success.
    if (((*bits & bit) != 0) == on) return;
    if (!writeAttribute(*path, bit, on)) setFileError();
}

namespace {
using Transfer = bool (*)(const std::string& from, const std::string& to);

// The read file copied or moved to the write file's name; fileError when a
// name does not map or the transfer fails.
bool readFileToWriteFile(Transfer transfer) {
    closeDataFiles();
    setReadPosition(0);
    setWritePosition(0);
    const std::optional<std::string> from = pathOf(readFileName());
    // The write name is mapped only after the read name was, so a bad read name stops here with
    // nothing transferred.
    const std::optional<std::string> to = from ? pathOf(writeFileName()) : std::nullopt;
    if (!to) return false;
    if (!transfer(*from, *to)) {
        setFileError();
        return false;
    }
    return true;
}
}  // namespace

bool copyReadFileToWriteFile() { return readFileToWriteFile(&copyFile); }

bool moveReadFileToWriteFile() { return readFileToWriteFile(&moveFile); }

}  // namespace kesto::files
