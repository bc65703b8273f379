// Bytes in double quotes for the text dumps and logs of a run: quotation
// marks and backslashes escaped, CR and LF as \r and \n, other control
// characters as \xHH; everything else as it is.
#pragma once
#include <string>

namespace kesto::platform {

std::string quotedBytes(const std::string& bytes);

}  // namespace kesto::platform
