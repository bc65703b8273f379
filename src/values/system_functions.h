// The program's handles on the process: its user-interface language and
// code page, and the return code the process exits with.
#pragma once
#include <cstdint>

namespace kesto::values {

// operand + 0.5 truncated to 64 bits (out of range: negative), then
// limited to 0 .. 0xFFFFFFFF.
uint32_t returnCodeFromNumber(double v);

// Attaches the set-language, set-code-page and return-code handlers.
void registerSystemFunctionHandlers();

}  // namespace kesto::values
