// Handlers of the text functions and of the number functions that take text
// operands. Each text handler replaces the value of the Text it is given;
// operands are evaluated in element order into stack temporaries.
#include "values/text_functions.h"

#include <new>
#include <string>
#include <vector>

#include "compiler/catalogue.h"
#include "dialogs/console.h"
#include "engine/flow.h"
#include "engine/handlers.h"
#include "engine/operands.h"
#include "engine/variables.h"
#include "host/host_state.h"
#include "values/code_page.h"
#include "values/number_format.h"
#include "values/text_store.h"

namespace kesto::values {

using engine::readInteger;
using engine::readNumber;
using engine::readUnsigned;
using engine::runInto;
using engine::self;

namespace {

// --- text results --------------------------------------------------------

// Several operands: each one into one temporary, appended in turn. The
// first non-empty piece is shared rather than copied; when nothing was
// appended to it the result is still a new text, which no language change
// replaces (a program text joined with empty texts keeps its content).
void concatStepwise(Text& out) {
    int32_t remaining = self().a;
    out.clear();
    Text piece;
    for (;;) {
        runInto(piece);
        if (out.isEmpty()) out = piece;
        else out.append(piece);
        if (remaining-- == 0) break;
    }
    if (out.sourceIndex() >= 0) out.makeUnique();
}
void numberToText(Text& out);

// Up to kJoined operands, the usual case, are kept and joined at once into
// a block of the final length; the result is what the step-by-step join
// gives: a lone non-empty piece is shared, two or more make a new text. A
// formatted number among them is written on the stack, not into a text.
constexpr int32_t kJoined = 8;
class JoinPieces {
public:
    JoinPieces() {}
    JoinPieces(const JoinPieces&) = delete;
    JoinPieces& operator=(const JoinPieces&) = delete;
    ~JoinPieces() {
        for (int32_t k = 0; k < count_; ++k)
            if (isText_[k]) texts_[k].text.~Text();
    }

    // Runs the n operands in order.
    void run(int32_t n) {
        last_ = n - 1;
        for (int32_t k = 0; k < n; ++k) {
            runPiece(k);
            if (lengths_[k] != 0) {
                ++filled_;
                last_ = k;
            }
        }
    }
    // The pieces' texts keep their references, so a block that out shares
    // with one of them counts as shared and is not rewritten.
    void joinInto(Text& out) const {
        if (filled_ >= 2) return out.assignJoined(parts_, lengths_, count_);
        if (isText_[last_]) out = texts_[last_].text;
        else out = Text::fromChars(parts_[last_], lengths_[last_]);
        if (out.sourceIndex() >= 0) out.makeUnique();
    }

private:
    void runPiece(int32_t k) {
        const engine::Item& item = *engine::ip;
        if (item.handler.text == &numberToText) {
            ++engine::ip;
            isText_[k] = false;
            count_ = k + 1;
            parts_[k] = formatNumberChars(readNumber(), texts_[k].digits, lengths_[k]);
            return;
        }
        Text* t;
        if (item.handler.any == globalText_.any) {  // a constant or global: read as its handler does
            ++engine::ip;
            t = keep(k, textStore[item.a]);
        } else {
            t = keep(k, Text());
            runInto(*t);
        }
        parts_[k] = t->chars();
        lengths_[k] = t->length();
    }
    Text* keep(int32_t k, const Text& value) {
        Text* t = new (&texts_[k].text) Text(value);
        isText_[k] = true;
        count_ = k + 1;  // from here on the destructor releases it
        return t;
    }

    // A text operand's value or a formatted number's characters; only the
    // slots of text operands hold a live Text.
    union Slot {
        Slot() {}
        ~Slot() {}
        Text text;
        char digits[kFormattedNumberMax];
    };
    Slot texts_[kJoined];
    bool isText_[kJoined];
    const char* parts_[kJoined];
    int32_t lengths_[kJoined];
    int32_t count_ = 0, filled_ = 0, last_ = 0;
    const engine::Handler globalText_ = engine::typeHandlers[2].read[0];
};

void concatSeveral(Text& out) {
    const int32_t count = self().a + 1;
    if (count > kJoined) return concatStepwise(out);
    JoinPieces pieces;
    pieces.run(count);
    pieces.joinInto(out);
}

// x = concat(...) of a global or local text: the pieces are all evaluated
// first (they may read or change x), then joined into x, whose block is
// rewritten in place when x alone holds it.
bool isJoin(const engine::Item& it) { return it.handler.text == &concatSeveral && it.a + 1 <= kJoined; }

void assignGlobalText() {
    const int32_t a = self().a;
    if (!isJoin(*engine::ip)) {
        Text value;
        runInto(value);
        textStore[a] = std::move(value);
        return;
    }
    const int32_t count = engine::ip++->a + 1;
    JoinPieces pieces;
    pieces.run(count);
    pieces.joinInto(textStore[a]);
}

void assignLocalText() {
    const int32_t a = self().a;
    if (!isJoin(*engine::ip)) {
        Text value;
        runInto(value);
        engine::setLocalEntry<Text>(a, std::move(value));
        return;
    }
    const int32_t count = engine::ip++->a + 1;
    JoinPieces pieces;
    pieces.run(count);
    // An offset outside the frame writes nowhere, as the plain assignment.
    const int32_t i = engine::localIndex<Text>(a);
    if (i < 0 || i >= textStore.count()) return;
    pieces.joinInto(textStore[i]);
}
void concatOne(Text& out) { runInto(out); }

void textLeft(Text& out) {
    const int32_t n = readInteger();
    Text t;
    runInto(t);
    out = t.leftPart(n);
}

void textSkip(Text& out) {
    const int32_t n = readInteger();
    Text t;
    runInto(t);
    // In 64 bits: a count of -2147483648 must keep the whole text.
    const int64_t keep = int64_t(t.length()) - n;
    out = t.rightPart(keep > t.length() ? t.length() : int32_t(keep));
}

void textMid(Text& out) {
    const int32_t start = readInteger();
    const int32_t n = readInteger();
    Text t;
    runInto(t);
    out = t.midPart(start, n);
}

void textLine(Text& out) {
    const int32_t n = readInteger();
    Text t;
    runInto(t);
    out = t.line(n);
}

void lowerCase(Text& out) {
    runInto(out);
    out.toLower();
}

void upperCase(Text& out) {
    runInto(out);
    out.toUpper();
}

void numberToText(Text& out) { out = formatNumber(readNumber()); }

void charFromCode(Text& out) { out = Text::fromChar(uint8_t(readInteger())); }

void twoDigits(Text& out) {
    const int32_t v = readInteger();
    out.clear();
    out.appendTwoDigits(v);
}

void hexText(Text& out) { out = formatHex8(readUnsigned()); }

void newLine(Text& out) { out = crlfText(); }
void emptyText(Text& out) { out.clear(); }
void commandLine(Text& out) { out = commandLineText(); }

void commandParam(Text& out) {
    out.clear();
    const int32_t i = readInteger();
    out = commandParameter(commandLineText(), i);
}

void programFile(Text& out) { out = programFileText(); }

TypedCharRing ring;

void typedChar(Text& out) { out = Text::fromChar(ring.pop()); }

// The window procedure fills the ring while the pump waits; a pending stop
// or console mode (no window input) ends the wait with the empty text.
void typedCharWait(Text& out) {
    while (ring.empty()) {
        if (engine::flags != 0 || dialogs::consoleMode()) return out.clear();
        engine::pump.waitTicks(1);
    }
    out = Text::fromChar(ring.pop());
}
void typedCharWaitDiscard() {
    Text discarded;
    typedCharWait(discarded);
}

// --- number results ------------------------------------------------------

engine::Number textLength() {
    Text t;
    runInto(t);
    return t.length();
}

engine::Number textToNumber() {
    Text t;
    runInto(t);
    return double(parseNumber(t.chars()));
}

engine::Number textFind() {
    Text sought, t;
    runInto(sought);
    runInto(t);
    return t.find(sought);
}

engine::Number charCode() {
    Text t;
    runInto(t);
    return t.charAt(0);
}

engine::Number lineCount() {
    Text t;
    runInto(t);
    return t.lineCount();
}

// --- command line --------------------------------------------------------

// Taken as a signed byte, as the splitting rules count: 128..255 are
// negative and never separate parameters.
int32_t signedCode(uint8_t c) { return int8_t(c); }
bool isBlank(uint8_t c) { return signedCode(c) >= 1 && signedCode(c) <= 32; }
bool endsParameter(uint8_t c) { return signedCode(c) >= 0 && signedCode(c) <= 32; }

// Removes quotation marks; a mark directly after a removed one stays.
Text withoutQuotes(const uint8_t* p, int32_t n) {
    Text out = Text::fromChars(reinterpret_cast<const char*>(p), n);
    char* s = out.writableChars();
    int32_t kept = 0;
    for (int32_t k = 0; k < n; ++k) {
        if (p[k] != '"') s[kept++] = char(p[k]);
        else if (k + 1 < n && p[k + 1] == '"') s[kept++] = char(p[++k]);
    }
    out.setLength(kept);
    return out;
}

// Operating-system strings are UTF-8; programs see them in their code page.
Text fromSystemString(const std::string& s) {
    const codepage::Table* table = codepage::currentTable();
    if (!table) return Text::fromChars(s.data(), int32_t(s.size()));
    std::vector<char16_t> wide;
    wide.reserve(s.size());
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const uint8_t b = p[i];
        size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        uint32_t cp = len == 1 ? b : b & (0x7Fu >> len);
        bool valid = len > 0 && i + len <= n;
        for (size_t k = 1; valid && k < len; ++k) {
            valid = (p[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3Fu);
        }
        wide.push_back(valid && cp <= 0xFFFF ? char16_t(cp) : u'?');
        i += valid ? len : 1;
    }
    return Text::fromWide(wide.data(), int32_t(wide.size()));
}

struct FixedTexts {
    bool ready = false;
    Text commandLine, programFile, crlf;
};
// Built on first use, after start-up has stored the host's strings.
FixedTexts& fixedTexts() {
    static FixedTexts texts;
    if (!texts.ready) {
        texts.commandLine = fromSystemString(host::hostState().commandLine);
        texts.programFile = fromSystemString(host::hostState().programPath);
        texts.crlf = "\r\n";
        texts.ready = true;
    }
    return texts;
}

}  // namespace

Text commandParameter(const Text& line, int32_t i) {
    if (i < 0) return Text();
    const uint8_t* p = line.bytes();
    const int32_t n = line.length();
    int32_t start = 0, end = 0;
    for (int32_t round = 0; round <= i; ++round) {
        start = end;
        while (start < n && isBlank(p[start])) ++start;
        bool quoted = false;
        end = start;
        while (end < n && (quoted || !endsParameter(p[end]))) {
            if (p[end] == '"') quoted = !quoted;
            ++end;
        }
        // Past the last parameter, or stuck at a zero byte: every later
        // round would find the same empty parameter.
        if (end == start) return Text();
    }
    return withoutQuotes(p + start, end - start);
}

const Text& commandLineText() { return fixedTexts().commandLine; }
const Text& programFileText() { return fixedTexts().programFile; }
const Text& crlfText() { return fixedTexts().crlf; }

void TypedCharRing::push(uint8_t c) {
    chars_[write_] = c;
    write_ = (write_ + 1) % kSize;
    if (write_ == read_) read_ = (read_ + 1) % kSize;
}

uint8_t TypedCharRing::pop() {
    if (empty()) return 0;
    const uint8_t c = chars_[read_];
    read_ = (read_ + 1) % kSize;
    return c;
}

TypedCharRing& typedChars() { return ring; }

void registerTextFunctionHandlers() {
    using compiler::attachHandler;
    using compiler::Context;
    namespace slot = compiler::slot;
    constexpr Context T = Context::Text, N = Context::Number;
    attachHandler(285, T, slot::kSeveral, &concatSeveral);
    engine::typeHandlers[2].assign[0] = &assignGlobalText;
    engine::typeHandlers[2].assign[2] = &assignLocalText;
    attachHandler(285, T, slot::kOne, &concatOne);
    attachHandler(277, T, slot::kMain, &textLeft);
    attachHandler(279, T, slot::kMain, &textSkip);
    attachHandler(281, T, slot::kMain, &textMid);
    attachHandler(381, T, slot::kMain, &textLine);
    attachHandler(289, T, slot::kMain, &lowerCase);
    attachHandler(290, T, slot::kMain, &upperCase);
    attachHandler(287, T, slot::kMain, &numberToText);
    attachHandler(297, T, slot::kMain, &charFromCode);
    attachHandler(512, T, slot::kMain, &twoDigits);
    attachHandler(513, T, slot::kMain, &hexText);
    attachHandler(523, T, slot::kMain, &newLine);
    attachHandler(717, T, slot::kMain, &emptyText);
    attachHandler(718, T, slot::kMain, &emptyText);
    attachHandler(244, T, slot::kMain, &commandLine);
    attachHandler(580, T, slot::kMain, &commandParam);
    attachHandler(581, T, slot::kMain, &programFile);
    attachHandler(126, T, slot::kMain, &typedChar);
    attachHandler(348, T, slot::kMain, &typedCharWait);
    attachHandler(348, Context::Command, slot::kMain, &typedCharWaitDiscard);
    attachHandler(284, N, slot::kMain, &textLength);
    attachHandler(286, N, slot::kMain, &textToNumber);
    attachHandler(291, N, slot::kMain, &textFind);
    attachHandler(296, N, slot::kMain, &charCode);
    attachHandler(380, N, slot::kMain, &lineCount);
}

void resetTextFunctionsForTests() {
    fixedTexts().ready = false;
    ring.clear();
}

}  // namespace kesto::values
