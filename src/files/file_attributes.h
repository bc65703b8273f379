// DOS file attributes on a POSIX file system. Read-only is the absence of
// every write permission bit; directory is the file type; the other bits
// (hidden, system, archive, temporary, compressed, offline, ...) are kept in
// the extended attribute "user.kesto.dosattrib" as "0x" and hexadecimal
// digits, and read as clear where the file system keeps none. A name
// beginning with a dot always reads as hidden.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace kesto::files {

inline constexpr uint32_t kAttrReadOnly = 1;
inline constexpr uint32_t kAttrHidden = 2;
inline constexpr uint32_t kAttrSystem = 4;
inline constexpr uint32_t kAttrDirectory = 16;
inline constexpr uint32_t kAttrArchive = 32;
inline constexpr uint32_t kAttrTemporary = 256;
inline constexpr uint32_t kAttrCompressed = 2048;
inline constexpr uint32_t kAttrOffline = 4096;
inline constexpr const char* kAttributeXattr = "user.kesto.dosattrib";

// Nothing when the file does not exist.
std::optional<uint32_t> readAttributes(const std::string& path);
// Sets or clears one bit; false when the file system refuses. Where it
// keeps no extended attributes the stored bits are dropped without error.
bool writeAttribute(const std::string& path, uint32_t bit, bool on);
// The stored bits of one file onto another (a copy keeps them).
void copyStoredAttributes(const std::string& from, const std::string& to);

// Whether the file is read-only in the sense above (a missing file is not).
bool isReadOnly(const std::string& path);

}  // namespace kesto::files
