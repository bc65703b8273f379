// Conversion of code-page bytes to UTF-8 for messages shown by the host
// (standard error, message boxes). Works into caller buffers so that it
// needs no managed memory, even when memory has run out.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kesto::host {

// Converts the NUL-terminated text from the Windows code page to UTF-8 into
// out (always NUL-terminated when outSize > 0). Bytes the code page leaves
// undefined become '?'. Returns false when the code page is unknown to the
// converter; out then holds the text with every non-ASCII byte as '?'.
bool codePageToUtf8(const char* text, int32_t codePage, char* out, size_t outSize);

}  // namespace kesto::host
