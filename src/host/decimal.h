// A decimal number read from the whole of [begin, end) in the C locale's
// form, as std::from_chars reads it. Older C++ libraries (the one the
// WebAssembly build uses) have from_chars for integers only; there strtod
// serves, which in that C library always takes '.' as the decimal point.
#pragma once
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace kesto::host {

inline bool parseDecimal(const char* begin, const char* end, double& out) {
#if defined(__cpp_lib_to_chars)
    const auto r = std::from_chars(begin, end, out);
    return r.ec == std::errc() && r.ptr == end;
#else
    if (begin == end || *begin == '+' || *begin == ' ' || *begin == '\t' || *begin == '\n') return false;
    const std::string copy(begin, end);  // strtod needs a terminator
    char* stop = nullptr;
    const double v = std::strtod(copy.c_str(), &stop);
    if (stop != copy.c_str() + copy.size()) return false;
    out = v;
    return true;
#endif
}

}  // namespace kesto::host
