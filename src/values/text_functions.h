// Text functions of the language, the number functions with text operands,
// the run-time's fixed texts (command line, program file, CR LF) and the
// ring of typed characters that the keyboard fills and the program reads.
#pragma once
#include <cstdint>

#include "values/text.h"

namespace kesto::values {

// Parameter i of a command line: i = 0 is the program's name as written;
// negative i or one past the last parameter gives the empty text. Blanks
// and control characters separate parameters outside quotation marks; the
// marks are removed from the result, a doubled mark standing for one.
Text commandParameter(const Text& commandLine, int32_t i);

// The host's command line and program path in the current code page,
// converted once on first use and shared from then on.
const Text& commandLineText();
const Text& programFileText();
const Text& crlfText();

// Characters typed in the main window, oldest first. The keyboard handling
// pushes; a push that catches up with the read position drops the oldest.
class TypedCharRing {
public:
    static constexpr int32_t kSize = 20;
    bool empty() const { return read_ == write_; }
    void push(uint8_t c);
    // The oldest character, removed; 0 when the ring is empty.
    uint8_t pop();
    void clear() { read_ = write_ = 0; }

private:
    uint8_t chars_[kSize] = {};
    int32_t read_ = 0;
    int32_t write_ = 0;
};
TypedCharRing& typedChars();

void registerTextFunctionHandlers();

// Forgets the converted fixed texts so that the next use takes the host's
// current command line and path again, and empties the typed ring.
void resetTextFunctionsForTests();

}  // namespace kesto::values
