// Lexer of the program source format.
#include "asm/lexer.h"

namespace kesto::kasm {

namespace {

// Turns source text into a list of tokens in one pass from left to right. The loop skips blanks
// and comments, notes the position, and then picks a reader for the token from its first few
// characters. The readers share the index and the line and column counters, which move only
// through advance(), so a reader that stepped the index itself would spoil the positions. The
// first error is reported and ends the list. With or without an error an End token comes last, and
// the parser relies on that. Token texts and string units are copies and do not point into the
// source.
bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Needs a character that isHexDigit() accepts. The OR with 0x20 turns 'A' to 'F' into lower case,
// so 'B' gives 'b' - 'a' + 10 = 11.
int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// Done before the counters start, so the first visible character is at column 1. Text shorter than
// three bytes is no problem, as substr() cuts the length to what is there.
std::string_view withoutByteOrderMark(std::string_view s) {
    return s.substr(0, 3) == "\xEF\xBB\xBF" ? s.substr(3) : s;
}

class Lexer {
public:
    // A UTF-8 byte-order mark, as some editors write, is no part of the text.
    Lexer(std::string_view src, Diagnostics& diags) : src_(withoutByteOrderMark(src)), diags_(diags) {}

    // The next token; an End token at the end of the source or at a lexical
    // error (reported).
    Token one() {
        skipSpaceAndComments();
        Token t;
        t.pos = pos();
        if (i_ >= src_.size()) return t;
        if (!next(t)) t.kind = Tok::End;
        return t;
    }

    std::vector<Token> run() {
        std::vector<Token> out;
        do out.push_back(one());
        while (out.back().kind != Tok::End);
        return out;
    }

private:
    std::string_view src_;
    Diagnostics& diags_;
    std::size_t i_ = 0;
    int line_ = 1, col_ = 1;

    SourcePos pos() const { return {line_, col_}; }
    // Past the end this gives '\0', which is neither a digit nor a letter, so the loops over names
    // and digits stop there without a bounds check of their own.
    char peek(std::size_t k = 0) const { return i_ + k < src_.size() ? src_[i_ + k] : '\0'; }

    // Columns count characters: continuation bytes of UTF-8 do not move them.
    void advance() {
        // The two bytes C3 A9 of one letter move the column once: C3 counts, while A9 has the top
        // bits 10 and does not.
        unsigned char c = static_cast<unsigned char>(src_[i_++]);
        if (c == '\n') {
            ++line_;
            col_ = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++col_;
        }
    }

    void skipSpaceAndComments() {
        while (i_ < src_.size()) {
            char c = peek();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                advance();
            } else if (c == '/' && peek(1) == '/') {
                while (i_ < src_.size() && peek() != '\n') advance();
            } else {
                return;
            }
        }
    }

    // Gives false so that a reader can report and leave in one return statement.
    bool fail(SourcePos p, std::string msg) {
        diags_.error(p, std::move(msg));
        return false;
    }

    bool next(Token& t) {
        char c = peek();
        if (isIdentStart(c)) return identifier(t);
        // A sign or a point starts a number only if a digit follows, or a point after the sign. So
        // -5, .5 and -.5 are read as numbers, while '->' goes on to punct().
        if (isDigit(c) || ((c == '-' || c == '.') && (isDigit(peek(1)) || (peek(1) == '.' && c == '-'))))
            return number(t);
        // The test of the character after the word keeps -info from being read as -inf with a
        // letter left over.
        if (c == '-' && src_.substr(i_ + 1, 3) == "inf" && !isIdentStart(peek(4)) && !isDigit(peek(4))) {
            t.kind = Tok::Number;
            t.text = "-inf";
            for (int k = 0; k < 4; ++k) advance();
            return true;
        }
        if (c == '"') return string(t);
        if (c == '@' || c == '#') return indexed(t);
        return punct(t);
    }

    bool identifier(Token& t) {
        t.kind = Tok::Ident;
        while (isIdentStart(peek()) || isDigit(peek())) {
            t.text += peek();
            advance();
        }
        return true;
    }

    // A number is kept as written: the digit-element form maps each
    // character to one element, so "007" and "7" are different programs.
    bool number(Token& t) {
        t.kind = Tok::Number;
        // The prefix is stored as 0x even if written 0X, but the digits keep their case. There is
        // no signed hexadecimal form: in -0x10 the sign and the 0 are read as decimal, and
        // endOfNumber() then refuses the x.
        if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
            t.text = "0x";
            advance();
            advance();
            if (!isHexDigit(peek())) return fail(t.pos, "hexadecimal number without digits");
            while (isHexDigit(peek())) {
                t.text += peek();
                advance();
            }
            return endOfNumber(t);
        }
        if (peek() == '-') {
            t.text += '-';
            advance();
        }
        while (isDigit(peek()) || peek() == '.') {
            t.text += peek();
            advance();
        }
        if (peek() == 'e' || peek() == 'E') {
            t.text += peek();
            advance();
            if (peek() == '-' || peek() == '+') {  // '+' only reads as a value, never as digits
                t.text += peek();
                advance();
            }
            while (isDigit(peek()) || peek() == '.') {
                t.text += peek();
                advance();
            }
        }
        return endOfNumber(t);
    }

    bool endOfNumber(Token& t) {
        // Without this check 12ab would split into the number 12 and the name ab. The error points
        // at the stray character, not at the start of the number.
        if (isIdentStart(peek())) return fail(pos(), "unexpected " + quote(std::string(1, peek())) + " after number " + quote(t.text));
        return true;
    }

    bool indexed(Token& t) {
        char sigil = peek();
        t.kind = sigil == '@' ? Tok::RawType : Tok::ItemRef;
        t.text += sigil;
        advance();
        bool negative = false;
        if (peek() == '-') {
            negative = true;
            t.text += '-';
            advance();
        }
        if (!isDigit(peek())) return fail(t.pos, std::string("expected a number after '") + sigil + "'");
        int64_t v = 0;
        while (isDigit(peek())) {
            v = v * 10 + (peek() - '0');
            t.text += peek();
            advance();
            // Testing after each digit keeps v from overflowing however many digits follow. The
            // limit applies before the sign, so values from -4294967295 to 4294967295 come
            // through, and node() narrows type ids further.
            if (v > 0xFFFFFFFFLL) return fail(t.pos, "number too large: " + quote(t.text));
        }
        t.number = negative ? -v : v;
        return endOfNumber(t);
    }

    bool string(Token& t) {
        t.kind = Tok::String;
        advance();  // opening quote
        while (true) {
            // Tested before each character, so a string cannot run on to the next line. A line
            // break inside it has to be written as an escape.
            if (i_ >= src_.size() || peek() == '\n') return fail(t.pos, "unterminated string");
            SourcePos p = pos();
            char c = peek();
            if (c == '"') {
                advance();
                return true;
            }
            StringUnit u;
            u.pos = p;
            if (c == '\\') {
                if (!escape(u)) return false;
            } else if (!utf8(u)) {
                return false;
            }
            t.units.push_back(u);
        }
    }

    bool escape(StringUnit& u) {
        advance();
        char e = peek();
        switch (e) {
            case 'n': u.value = '\n'; break;
            case 'r': u.value = '\r'; break;
            case 't': u.value = '\t'; break;
            case '"': u.value = '"'; break;
            case '\\': u.value = '\\'; break;
            case 'x': {
                if (!isHexDigit(peek(1)) || !isHexDigit(peek(2))) return fail(u.pos, "\\x needs two hexadecimal digits");
                // Example: \x4A gives 4 * 16 + 10 = 74. rawByte keeps it apart from the character
                // with the same code.
                u.value = static_cast<uint32_t>(hexValue(peek(1)) * 16 + hexValue(peek(2)));
                u.rawByte = true;
                // Together with the advance() after the switch, this passes the x and both digits.
                advance();
                advance();
                break;
            }
            default:
                return fail(u.pos, "unknown escape " + quote(std::string("\\") + (e ? e : ' ')));
        }
        advance();
        return true;
    }

    bool utf8(StringUnit& u) {
        unsigned char c = static_cast<unsigned char>(peek());
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // For a single byte the bound is one higher, so it cannot fail here. For longer forms the
        // last byte must still lie inside the source.
        if (extra < 0 || i_ + extra >= src_.size() + (extra == 0 ? 1 : 0)) return fail(u.pos, "invalid UTF-8 in string");
        // The shift leaves the 5, 4 or 3 payload bits of the first byte. For E2 82 AC, E2 & 0x0F
        // is 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, which is U+20AC.
        uint32_t v = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(peek(k));
            if ((cc & 0xC0) != 0x80) return fail(u.pos, "invalid UTF-8 in string");
            v = (v << 6) | (cc & 0x3F);
        }
        // The smallest value that needs each length. A lower one is an overlong form, such as C0
        // 80 for zero, and is refused like surrogates and values above U+10FFFF.
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (v < kMin[extra] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return fail(u.pos, "invalid UTF-8 in string");
        if (v < 0x20 && v != '\t') return fail(u.pos, "control character in string (write it as an escape)");
        for (int k = 0; k <= extra; ++k) advance();
        u.value = v;
        return true;
    }

    bool punct(Token& t) {
        char c = peek();
        Tok k;
        switch (c) {
            case '(': k = Tok::LParen; break;
            case ')': k = Tok::RParen; break;
            case '{': k = Tok::LBrace; break;
            case '}': k = Tok::RBrace; break;
            case '[': k = Tok::LBracket; break;
            case ']': k = Tok::RBracket; break;
            case ',': k = Tok::Comma; break;
            case ':': k = Tok::Colon; break;
            case '=': k = Tok::Equals; break;
            case '|': k = Tok::Pipe; break;
            case '-':
                // A minus gets here only if neither a number nor -inf begins with it. Without the
                // '>' it is an unexpected character.
                if (peek(1) == '>') {
                    t.kind = Tok::Arrow;
                    t.text = "->";
                    advance();
                    advance();
                    return true;
                }
                [[fallthrough]];
            default: {
                std::size_t n = 1;
                unsigned char u = static_cast<unsigned char>(c);
                // Takes the continuation bytes along, so that the message quotes a whole character
                // and not a piece of one.
                if (u >= 0x80) {
                    while (i_ + n < src_.size() && (static_cast<unsigned char>(src_[i_ + n]) & 0xC0) == 0x80 && n < 4) ++n;
                }
                return fail(t.pos, "unexpected character " + quote(src_.substr(i_, n)));
            }
        }
        t.kind = k;
        t.text = std::string(1, c);
        advance();
        return true;
    }
};

}  // namespace

std::vector<Token> tokenize(std::string_view source, Diagnostics& diags) { return Lexer(source, diags).run(); }

class TokenStream::Lexer : public kasm::Lexer {
    using kasm::Lexer::Lexer;
};

TokenStream::TokenStream(std::string_view source, Diagnostics& diags)
    : lexer_(std::make_unique<Lexer>(source, diags)) {
    more();
}

TokenStream::~TokenStream() = default;

bool TokenStream::more() {
    if (ended_) return false;
    window_.push_back(lexer_->one());
    ended_ = window_.back().kind == Tok::End;
    return true;
}

const Token& TokenStream::peek(std::size_t k) {
    while (at_ + k >= window_.size() && more()) {
    }
    return at_ + k < window_.size() ? window_[at_ + k] : window_.back();
}

const Token& TokenStream::previous() { return window_[at_ == 0 ? 0 : at_ - 1]; }

void TokenStream::advance() {
    peek(1);
    if (at_ + 1 < window_.size()) ++at_;
}

void TokenStream::release() {
    while (at_ > 1) {
        window_.pop_front();
        --at_;
    }
}

// The texts complete the parser's "expected ..." messages, so punctuation carries its own quotes.
const char* tokenName(Tok kind) {
    switch (kind) {
        case Tok::End: return "end of file";
        case Tok::Ident: return "name";
        case Tok::Number: return "number";
        case Tok::String: return "string";
        case Tok::RawType: return "type id";
        case Tok::ItemRef: return "item reference";
        case Tok::LParen: return "'('";
        case Tok::RParen: return "')'";
        case Tok::LBrace: return "'{'";
        case Tok::RBrace: return "'}'";
        case Tok::LBracket: return "'['";
        case Tok::RBracket: return "']'";
        case Tok::Comma: return "','";
        case Tok::Colon: return "':'";
        case Tok::Equals: return "'='";
        case Tok::Pipe: return "'|'";
        case Tok::Arrow: return "'->'";
    }
    return "token";
}

}  // namespace kesto::kasm
