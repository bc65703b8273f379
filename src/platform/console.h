// The process's standard input, output and error as the console of console
// mode. Bytes are in the terminal's encoding; the console subsystem converts.
#pragma once
#include <cstdint>

namespace kesto::platform {

class Console {
public:
    virtual ~Console() = default;
    // Makes sure the three standard handles exist (creating a console where
    // the system needs one); true when the run-time created it.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual void writeOutput(const char* bytes, int32_t n) = 0;
    virtual void writeError(const char* bytes, int32_t n) = 0;
    // One read: the next line of input with its line end, at most capacity
    // bytes; returns the count (0 at end or error).
    virtual int32_t readInput(char* buffer, int32_t capacity) = 0;
    virtual void setTitle(const char* bytes, int32_t n) = 0;
    // Whether the terminal takes UTF-8 (else bytes pass through unchanged).
    virtual bool utf8() const = 0;
};

// The console of this process: stdio handles. Replaceable for tests.
Console& console();
void setConsole(Console* replacement);  // null restores the process console

}  // namespace kesto::platform
