// Mask matching: the mask is first rewritten into the expression form of
// the Windows file system (a star before a dot, a dot before a wildcard or
// at the end, and every question mark get their DOS meanings), then matched
// by backtracking over folded UTF-16 units.
#include "files/wildcard.h"

#include <cstdint>
#include <string>
#include <vector>

#include "files/file_names.h"

namespace kesto::files {
namespace {

enum class Token { Unit, Star, DosStar, DosOne, DosDot };

struct Piece {
    Token token;
    char16_t unit = 0;
};

std::vector<Piece> expression(std::string_view mask) {
    std::vector<Piece> out;
    if (mask == "*.*") return {Piece{Token::Star}};
    const std::u16string m = foldedName(mask);
    for (size_t i = 0; i < m.size(); ++i) {
        const char16_t c = m[i];
        const char16_t next = i + 1 < m.size() ? m[i + 1] : 0;
        if (c == u'?') out.push_back({Token::DosOne});
        else if (c == u'*') out.push_back({next == u'.' ? Token::DosStar : Token::Star});
        else if (c == u'.' && (next == 0 || next == u'?' || next == u'*')) out.push_back({Token::DosDot});
        else out.push_back({Token::Unit, c});
    }
    return out;
}

// Results are remembered per (pattern, name) position, so that a mask full
// of stars costs no more than pattern length times name length.
struct Matcher {
    const std::vector<Piece>& pattern;
    const std::u16string& name;
    std::vector<int8_t> memo = std::vector<int8_t>((pattern.size() + 1) * (name.size() + 1), -1);

    size_t lastDotFrom(size_t n) const {
        const size_t dot = name.rfind(u'.');
        return dot != std::u16string::npos && dot >= n ? dot : name.size();
    }

    bool match(size_t p, size_t n) {
        int8_t& known = memo[p * (name.size() + 1) + n];
        if (known < 0) known = compute(p, n) ? 1 : 0;
        return known == 1;
    }

    bool compute(size_t p, size_t n) {
        if (p == pattern.size()) return n == name.size();
        const Piece& piece = pattern[p];
        const bool atEnd = n == name.size();
        switch (piece.token) {
            case Token::Star:
                for (size_t k = n; k <= name.size(); ++k)
                    if (match(p + 1, k)) return true;
                return false;
            case Token::DosStar:  // up to the last dot, never past it
                for (size_t k = n, last = lastDotFrom(n); k <= last; ++k)
                    if (match(p + 1, k)) return true;
                return false;
            case Token::DosOne:
                if (atEnd || name[n] == u'.') {
                    while (p < pattern.size() && pattern[p].token == Token::DosOne) ++p;
                    return match(p, n);
                }
                return match(p + 1, n + 1);
            case Token::DosDot:
                if (atEnd) return match(p + 1, n);
                return name[n] == u'.' && match(p + 1, n + 1);
            case Token::Unit:
                return !atEnd && name[n] == piece.unit && match(p + 1, n + 1);
        }
        return false;
    }
};

}  // namespace

bool hasWildcards(std::string_view mask) { return mask.find_first_of("*?") != std::string_view::npos; }

bool maskMatches(std::string_view mask, std::string_view name) {
    const std::vector<Piece> pattern = expression(mask);
    const std::u16string folded = foldedName(name);
    Matcher m{pattern, folded};
    return m.match(0, 0);
}

}  // namespace kesto::files
