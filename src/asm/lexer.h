// Lexer of the program source format: identifiers, numbers, strings, raw
// type ids (@N), item references (#N) and punctuation. "//" starts a comment
// that runs to the end of the line. Whitespace and newlines only separate.
#pragma once
#include <cstdint>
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

const char* tokenName(Tok kind);

}  // namespace kesto::kasm
