// Operations on the read and write files by name: times, size, attributes,
// copying and moving. Each closes both data files first (the size of the
// read file only flushes), and sets fileError when it fails.
#pragma once
#include <cstdint>

#include "files/file_times.h"

namespace kesto::files {

// Time numbers: local seconds since 1601; 0 when the read file is missing.
double readFileTimeNumber(FileTimeKind kind);
// localFileTime: local 100-nanosecond units since 1601.
void setWriteFileTime(FileTimeKind kind, int64_t localFileTime);

double readFileSize();
void setWriteFileSize(int64_t size);

bool readFileAttribute(uint32_t bit);
void setWriteFileAttribute(uint32_t bit, bool on);

// Both reset the positions to 0. Copying fails when the write file exists.
bool copyReadFileToWriteFile();
bool moveReadFileToWriteFile();

}  // namespace kesto::files
