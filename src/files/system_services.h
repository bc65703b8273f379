// Running other programs and commands. A command names a program when its
// first word (Windows command-line rules; a Windows path is mapped) can be
// started as one; otherwise it runs through "/bin/sh -c", where Windows
// would use its command interpreter. "X:" and "cd DIR" change the current
// directory without starting anything. Not waiting, the program runs in a
// session of its own with no console (standard handles on /dev/null);
// waiting, it shares the console and the run-time does nothing else until
// it ends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "values/text.h"

namespace kesto::files {

// The exit code when waiting (128 + the signal for a program killed by
// one), else 0; 1 with fileError when nothing could be started or the
// directory could not be changed.
uint32_t runCommand(const values::Text& command, bool wait);

// Windows command-line splitting: the program name up to a blank or inside
// quotation marks; the arguments with the C run-time's rules for quotation
// marks and backslashes.
std::vector<std::string> splitCommandLine(std::string_view line);

}  // namespace kesto::files
