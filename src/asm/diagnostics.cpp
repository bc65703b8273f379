// Formatting of source errors.
#include "asm/diagnostics.h"

namespace kesto::kasm {

namespace {

std::string_view lineOf(std::string_view source, int line) {
    std::size_t start = 0;
    for (int l = 1; l < line; ++l) {
        std::size_t nl = source.find('\n', start);
        if (nl == std::string_view::npos) return {};
        start = nl + 1;
    }
    std::size_t end = source.find('\n', start);
    std::string_view text = source.substr(start, end == std::string_view::npos ? source.size() - start : end - start);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

// Column in characters -> number of bytes of the line before it, so that the
// caret sits under the character (tabs are kept as tabs).
std::string caretPrefix(std::string_view line, int column) {
    std::string prefix;
    int col = 1;
    for (std::size_t i = 0; i < line.size() && col < column; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte of the same character
        prefix += c == '\t' ? '\t' : ' ';
        ++col;
    }
    return prefix;
}

}  // namespace

std::string formatDiagnostic(std::string_view file, std::string_view source, const Diagnostic& d) {
    std::string out(file);
    out += ':' + std::to_string(d.pos.line) + ':' + std::to_string(d.pos.column) + ": " + d.message + '\n';
    if (d.pos.line > 0) {
        std::string_view line = lineOf(source, d.pos.line);
        if (!line.empty()) {
            out += "    ";
            out += line;
            out += "\n    " + caretPrefix(line, d.pos.column) + "^\n";
        }
    }
    return out;
}

std::string quote(std::string_view text) {
    constexpr std::size_t kMax = 40;
    std::string out = "'";
    for (std::size_t i = 0; i < text.size() && i < kMax; ++i) {
        char c = text[i];
        if (c == '\n') out += "\\n";
        else if (static_cast<unsigned char>(c) < 0x20) out += '?';
        else out += c;
    }
    if (text.size() > kMax) out += "...";
    return out + "'";
}

}  // namespace kesto::kasm
