// Attribute bits as the file system keeps them.
#include <windows.h>

#include "files/file_attributes.h"

namespace kesto::files {

std::optional<uint32_t> readAttributes(const std::string& path) {
    const DWORD bits = GetFileAttributesA(path.c_str());
    if (bits == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return uint32_t(bits);
}

bool writeAttribute(const std::string& path, uint32_t bit, bool on) {
    const DWORD bits = GetFileAttributesA(path.c_str());
    if (bits == INVALID_FILE_ATTRIBUTES) return false;
    if (bit & kAttrDirectory) return true;  // never written
    DWORD next = on ? bits | bit : bits & ~DWORD(bit);
    next &= ~DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_COMPRESSED);  // not set this way
    return SetFileAttributesA(path.c_str(), next ? next : FILE_ATTRIBUTE_NORMAL) != 0;
}

void copyStoredAttributes(const std::string&, const std::string&) {}  // the copy keeps them

bool isReadOnly(const std::string& path) {
    const DWORD bits = GetFileAttributesA(path.c_str());
    return bits != INVALID_FILE_ATTRIBUTES && !(bits & FILE_ATTRIBUTE_DIRECTORY) && (bits & FILE_ATTRIBUTE_READONLY);
}

}  // namespace kesto::files
