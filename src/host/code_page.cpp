// Code page to UTF-8 through iconv.
#include "host/code_page.h"

#include <iconv.h>

#include <cerrno>

#include <cstdio>
#include <cstring>

namespace kesto::host {
namespace {

// Converts code-page text to UTF-8 in the caller's buffer through iconv, and falls back to this
// ASCII copy when iconv does not know the code page.
void asciiOnly(const char* text, char* out, size_t outSize) {
    size_t n = 0;
    for (; text[n] && n + 1 < outSize; ++n) out[n] = static_cast<unsigned char>(text[n]) < 0x80 ? text[n] : '?';
    out[n] = '\0';
}

}  // namespace

bool codePageToUtf8(const char* text, int32_t codePage, char* out, size_t outSize) {
    if (outSize == 0) return false;
    char name[16];
    std::snprintf(name, sizeof name, "CP%d", static_cast<int>(codePage));
    iconv_t cd = iconv_open("UTF-8", name);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        asciiOnly(text, out, outSize);
        return false;
    }
    char* in = const_cast<char*>(text);
    size_t inLeft = std::strlen(text);
    char* dst = out;
    // One byte is held back for the terminator.
    size_t dstLeft = outSize - 1;
    while (inLeft > 0 && dstLeft > 0) {
        // iconv advances both pointers and counts up to the byte it rejects, so one '?' replaces
        // that byte and the loop resumes behind it.
        if (iconv(cd, &in, &inLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
        if (errno != EILSEQ && errno != EINVAL) break;  // E2BIG: out is full
        *dst++ = '?';  // undefined byte in this code page
        --dstLeft;
        ++in;
        --inLeft;
    }
    *dst = '\0';
    iconv_close(cd);
    return true;
}

}  // namespace kesto::host
