/*
 * Builds the quoted text in one pass over the bytes.
 */
#include "platform/quoted_bytes.h"

#include <cstdio>

namespace kesto::platform {

std::string quotedBytes(const std::string& s) {
    std::string out = "\"";
    for (const char ch : s) {
        // Where char is signed, a byte such as 0xE9 would be negative, pass the test for c < 32
        // and be escaped instead of copied.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 32) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

}  // namespace kesto::platform
