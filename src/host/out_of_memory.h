// The out-of-memory report: the current language's memory caption and text,
// shown through a replaceable reporter, then the process ends with 253.
#pragma once

namespace kesto::mem {

// Shows the message; both texts are UTF-8. The desktop backend installs one
// that opens a message box with the error icon.
using ExhaustionReporter = void (*)(const char* captionUtf8, const char* textUtf8);

// Null restores the default reporter, which writes to standard error.
void setExhaustionReporter(ExhaustionReporter reporter);
void writeExhaustionToStderr(const char* captionUtf8, const char* textUtf8);

// Shows the current language's memory message and exits with 253.
[[noreturn]] void reportExhaustion();

}  // namespace kesto::mem
