// Source positions and error reports of the program source tools. An error
// names file, line and column and quotes the offending text, so a report can
// be printed as "FILE:LINE:COL: message" followed by the source line.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kesto::kasm {

struct SourcePos {
    int line = 0;    // 1-based; 0 when the error has no place in the source
    int column = 0;  // 1-based, counted in characters (UTF-8 code points)
};

struct Diagnostic {
    SourcePos pos;
    std::string message;
};

// Collects errors; the tools stop early once an error is known when going on
// would only produce follow-up noise.
class Diagnostics {
public:
    void error(SourcePos pos, std::string message) { list_.push_back({pos, std::move(message)}); }
    bool any() const { return !list_.empty(); }
    const std::vector<Diagnostic>& all() const { return list_; }

private:
    std::vector<Diagnostic> list_;
};

// "FILE:LINE:COL: message", then the source line and a caret under the
// column when the line exists.
std::string formatDiagnostic(std::string_view file, std::string_view source, const Diagnostic& d);

// Quotes a piece of source for a message, shortened to a readable length.
std::string quote(std::string_view text);

}  // namespace kesto::kasm
