// Attribute bits from the mode, the name and the extended attribute.
#include "files/file_attributes.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace kesto::files {
namespace {

// Reading merges three sources: the write permission bits, the file type, and a hexadecimal number
// held in an extended attribute; a leading dot adds hidden on top. Writing splits them again:
// read-only becomes a chmod, while a stored bit is changed by loading the number, altering it and
// writing it back whole. The two bits of this mask are stripped on both load and store, so a
// stored number cannot contradict the mode or the type.
constexpr uint32_t kNotStored = kAttrReadOnly | kAttrDirectory;

bool unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

uint32_t storedBits(const std::string& path) {
    char value[32];
    const ssize_t n = ::getxattr(path.c_str(), kAttributeXattr, value, sizeof value - 1);
    // A missing attribute, a refusal and a value over 31 bytes end here as no stored bits.
    if (n <= 0) return 0;
    value[n] = 0;
    char* end = nullptr;
    const unsigned long bits = std::strtoul(value, &end, 16);
    return end && *end == 0 ? uint32_t(bits) & ~kNotStored : 0;
}

bool storeBits(const std::string& path, uint32_t bits) {
    char value[16];
    const int n = std::snprintf(value, sizeof value, "0x%X", unsigned(bits & ~kNotStored));
    if (::setxattr(path.c_str(), kAttributeXattr, value, size_t(n), 0) == 0) return true;
    return unsupported(errno);
}

bool nameIsDotted(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    return start < path.size() && path[start] == '.';
}

mode_t writeBitsAllowed() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A umask of 002 gives 0220. Owner write is added even when the mask forbids it, so clearing
    // read-only takes effect.
    return (0222 & ~mask) | 0200;
}

}  // namespace

std::optional<uint32_t> readAttributes(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    uint32_t bits = storedBits(path);
    if ((st.st_mode & 0222) == 0) bits |= kAttrReadOnly;
    if (S_ISDIR(st.st_mode)) bits |= kAttrDirectory;
    if (nameIsDotted(path)) bits |= kAttrHidden;
    return bits;
}

bool writeAttribute(const std::string& path, uint32_t bit, bool on) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    if (bit == kAttrReadOnly) {
        const mode_t mode = on ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | writeBitsAllowed());
        return ::chmod(path.c_str(), mode & 07777) == 0;
    }
    if (bit & kNotStored) return true;  // never written
    const uint32_t bits = storedBits(path);
    // The other stored bits are carried over, since the attribute is replaced as a whole.
    return storeBits(path, on ? bits | bit : bits & ~bit);
}

void copyStoredAttributes(const std::string& from, const std::string& to) {
    const uint32_t bits = storedBits(from);
    if (bits) storeBits(to, bits);
}

bool isReadOnly(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

}  // namespace kesto::files
