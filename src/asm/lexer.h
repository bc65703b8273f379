// Lexer of the program source format: identifiers, numbers, strings, raw
// type ids (@N), item references (#N) and punctuation. "//" starts a comment
// that runs to the end of the line. Whitespace and newlines only separate.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "asm/diagnostics.h"

namespace kesto::kasm {

enum class Tok {
    End,
    Ident,
    Number,    // digits, '.', exponent; optionally a leading '-'; or 0x hex
    String,    // "..." with escapes; see StringUnit
    RawType,   // @123
    ItemRef,   // #12
    LParen, RParen, LBrace, RBrace, LBracket, RBracket,
    Comma, Colon, Equals, Pipe, Arrow,
};

// One character of a string literal: a Unicode scalar written in the source,
// or a byte given as \xNN that goes into the container unchanged.
struct StringUnit {
    uint32_t value = 0;
    bool rawByte = false;
    SourcePos pos;
};

struct Token {
    Tok kind = Tok::End;
    SourcePos pos;
    std::string text;                 // the token as written (for strings: without quotes)
    std::vector<StringUnit> units;    // String only
    int64_t number = 0;               // RawType and ItemRef: the integer after @ or #
};

// Splits the whole source; on a lexical error reports it and ends the list
// with an End token at the error.
std::vector<Token> tokenize(std::string_view source, Diagnostics& diags);

// The tokens of a source as a parser reads them: made one at a time as the
// parser looks ahead, so that only a window of them is held. A reference to
// a token stays good until release() (references from before it do not).
class TokenStream {
public:
    TokenStream(std::string_view source, Diagnostics& diags);
    ~TokenStream();
    TokenStream(const TokenStream&) = delete;
    TokenStream& operator=(const TokenStream&) = delete;

    // The token k places ahead; at the end, or after a lexical error, the
    // End token that closed the list.
    const Token& peek(std::size_t k = 0);
    // The token before the current one (the current one at the start).
    const Token& previous();
    // Moves to the next token; never past the End token.
    void advance();
    // Drops the tokens before the previous one.
    void release();

private:
    bool more();

    class Lexer;
    std::unique_ptr<Lexer> lexer_;
    std::deque<Token> window_;
    std::size_t at_ = 0;  // the current token's place in window_
    bool ended_ = false;
};

const char* tokenName(Tok kind);

}  // namespace kesto::kasm
