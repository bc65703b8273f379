// Files and directories by name: creating, deleting, testing for existence
// and listing by masks. Names are the program's Windows paths, mapped onto
// the file system; failures set fileError where the operation says so.
#pragma once
#include "values/text.h"

namespace kesto::files {

// The path trimmed and without trailing backslashes; true when it is a
// directory afterwards (newly made or already there). No fileError.
bool createDirectory(const values::Text& path);
// Creates every missing directory of the path; no fileError.
bool createDirectoryPath(const values::Text& path);

// These close the data files first and set fileError on failure.
bool createFileByName(const values::Text& name);
bool createDirectoryByName(const values::Text& path);
bool deleteByName(const values::Text& name);

// A drive ("D:", or "D:\" which also needs its medium), or a name or mask
// that at least one directory entry matches.
bool existsByName(const values::Text& name);

// The names matching each mask of a ';'-separated list, each followed by
// CR LF; within one mask in the order of the Windows file system (names
// compared ignoring case).
values::Text fileList(const values::Text& masks);

}  // namespace kesto::files
