// File times: the program's time numbers are local times in seconds since
// 1601-01-01; the file system keeps universal time. The local offset is the
// one in force at the moment converted. Creation times that the file system
// cannot set are kept in the extended attribute "user.kesto.created"
// (decimal 100-nanosecond units since 1601, universal time); without it the
// birth time is read where the system reports one, else the last write time.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace kesto::files {

enum class FileTimeKind { Creation, LastAccess, LastWrite };
inline constexpr const char* kCreationXattr = "user.kesto.created";

// 100-nanosecond units since 1601 between local time and universal time.
int64_t localToUniversalFileTime(int64_t local);
int64_t universalToLocalFileTime(int64_t universal);

// Universal file times of a file; nothing when it is missing.
std::optional<int64_t> readFileTime(const std::string& path, FileTimeKind kind);
bool writeFileTime(const std::string& path, FileTimeKind kind, int64_t universal);

}  // namespace kesto::files
