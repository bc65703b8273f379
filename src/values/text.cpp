// Text blocks: allocation through the memory manager, copy on write, and the
// byte-level queries, substrings and in-place edits. Code-page and
// locale-aware operations live in text_conversion.cpp, platform texts in
// text_platform.cpp.
#include "values/text.h"

#include <algorithm>
#include <cstring>

#include "host/memory.h"

namespace kesto::values {

// Constant initialisation puts this block in place before any constructor runs, so global texts in
// other files can point at it during start-up. It holds a count of 1, length 0, no source index
// and the terminating 0.
constinit EmptyTextBlock emptyTextBlock{{1, 0, -1}, 0};

namespace {

// Takes 64 bits so that callers can add two lengths without overflow before the sum is limited to
// 0..maxLength.
int32_t clampLength(int64_t n) {
    return n < 0 ? 0 : n > Text::maxLength ? Text::maxLength : static_cast<int32_t>(n);
}

// The extra byte is for the terminating 0: a text of 5 characters takes the header plus 6 bytes.
int32_t blockBytes(int32_t length) { return static_cast<int32_t>(sizeof(TextBlock)) + length + 1; }

// midPart's clamping: start into 0..length, n into 0..length - start.
void clampRange(int32_t length, int32_t& start, int32_t& n) {
    // A negative start moves to 0 without shortening n. With length 5, start -2 and n 9 become 0
    // and 5. The start is settled first because the limit of n depends on it.
    if (start < 0) start = 0;
    if (start > length) start = length;
    if (n < 0) n = 0;
    if (n > length - start) n = length - start;
}

// memcpy for the few bytes a join piece usually has, without a call: whole
// words, then the rest; never touches a byte outside either range.
inline void copyShort(char* to, const char* from, int32_t n) {
    if (n > 32) {
        std::memcpy(to, from, static_cast<size_t>(n));
        return;
    }
    // 15 bytes go as 8, 4, 2 and 1. After this loop n is below 8, so each smaller step is needed
    // at most once.
    for (; n >= 8; n -= 8, to += 8, from += 8) std::memcpy(to, from, 8);
    if (n >= 4) {
        std::memcpy(to, from, 4);
        to += 4, from += 4, n -= 4;
    }
    if (n >= 2) {
        std::memcpy(to, from, 2);
        to += 2, from += 2, n -= 2;
    }
    if (n) *to = *from;
}

// Backslash and colon are not in the set, so a drive and folder prefix survives. The unsigned
// parameter keeps bytes from 128 up out of the control range.
bool isFileNameJunk(uint8_t c) {
    return c < 32 || c == '"' || c == '*' || c == '/' || c == '<' || c == '>' || c == '?' || c == '|';
}

}  // namespace

// ---- blocks ---------------------------------------------------------------

TextBlock* Text::newBlock(int32_t length) {
    // Only the header and the terminator are set here; the caller must fill the `length`
    // characters.
    auto* b = static_cast<TextBlock*>(mem::allocate(blockBytes(length)));
    b->refCount = 1;
    b->length = length;
    b->sourceIndex = -1;
    b->chars()[length] = 0;
    return b;
}

void Text::freeBlock(TextBlock* b) {
    // The static block did not come from the memory manager and must not be handed to it, so its
    // count is restored instead.
    if (b == &emptyTextBlock.header) {  // only an unbalanced release gets here
        b->refCount = 1;
        return;
    }
    mem::release(b);
}

// Gives this text a block of its own with length n, keeping the first min(old length, n)
// characters. Added characters are left for the caller to fill, n must already be clamped, and
// pointers into the old block may be stale afterwards.
void Text::resizeUnique(int32_t n) {
    TextBlock* b = block_;
    if (b->refCount > 1 || b == &emptyTextBlock.header) {
        TextBlock* fresh = newBlock(n);
        std::memcpy(fresh->chars(), b->chars(), static_cast<size_t>(b->length < n ? b->length : n));
        block_ = fresh;
        // Released only after the copy, since the characters were read from it.
        release(b);
        return;
    }
    b = static_cast<TextBlock*>(mem::reallocate(b, blockBytes(n)));
    b->length = n;
    b->sourceIndex = -1;
    b->chars()[n] = 0;
    block_ = b;
}

// Must run before any write to the characters: a shared block is copied, so the other holders keep
// the old contents.
void Text::makeUnique() {
    if (block_->refCount > 1) {
        TextBlock* old = block_;
        block_ = newBlock(old->length);
        std::memcpy(block_->chars(), old->chars(), static_cast<size_t>(old->length));
        release(old);
    }
    // The characters are about to change, so a remembered source index would no longer describe
    // them.
    block_->sourceIndex = -1;
}

void Text::setLength(int32_t n) { resizeUnique(clampLength(n)); }

// The pointer holds until the next change of this text. Copies of a text share its block, so
// writing through it after a copy was taken would change the copy too.
char* Text::writableChars() {
    makeUnique();
    return block_->chars();
}

// The index lives in the block, not in the handle. A shared or static block is therefore
// duplicated first, or the index would show up in other texts.
void Text::setSourceIndex(int32_t index) {
    if (block_->refCount > 1 || block_ == &emptyTextBlock.header) {
        TextBlock* old = block_;
        block_ = newBlock(old->length);
        std::memcpy(block_->chars(), old->chars(), static_cast<size_t>(old->length));
        release(old);
    }
    block_->sourceIndex = index;
}

// ---- construction -----------------------------------------------------------

Text Text::fromChar(uint8_t c) {
    if (c == 0) return Text();
    TextBlock* b = newBlock(1);
    b->chars()[0] = static_cast<char>(c);
    return adopt(b);
}

Text Text::fromChars(const char* p, int32_t n) {
    if (!p) return Text();
    // A negative n means that p ends at its first 0 byte; with an explicit n the characters may
    // include 0 bytes.
    if (n < 0) n = clampLength(static_cast<int64_t>(std::strlen(p)));
    if (n == 0) return Text();
    TextBlock* b = newBlock(n);
    std::memcpy(b->chars(), p, static_cast<size_t>(n));
    return adopt(b);
}

// The new text is built before the old one is let go, so s may point into this text.
Text& Text::operator=(const char* s) { return *this = fromChars(s, -1); }

// ---- queries ----------------------------------------------------------------

int32_t Text::findChar(uint8_t b) const {
    // The scan covers the characters up to the first 0 byte; searching for 0
    // itself finds that byte, never the terminator.
    const char* s = chars();
    if (b == 0) {
        const void* z = std::memchr(s, 0, static_cast<size_t>(length()));
        return z ? static_cast<int32_t>(static_cast<const char*>(z) - s) : -1;
    }
    // b is not 0 here, so strchr cannot match the terminator, which is what ends the scan.
    const char* hit = std::strchr(s, b);
    return hit ? static_cast<int32_t>(hit - s) : -1;
}

int32_t Text::findCharFromEnd(uint8_t b) const {
    const uint8_t* s = bytes();
    for (int32_t i = length() - 1; i >= 0; --i)
        if (s[i] == b) return i;
    return -1;
}

int32_t Text::find(const Text& sub) const {
    int32_t m = sub.length();
    if (m == 0) return 0;
    // A single byte follows findChar's rule and is not found behind a 0 byte; longer needles are
    // searched through the whole length.
    if (m == 1) return findChar(sub.bytes()[0]);
    int32_t n = length();
    if (m > n) return -1;
    const char* s = chars();
    const char* needle = sub.chars();
    const char* last = s + (n - m);  // last candidate position
    const char* at = s;
    while (at <= last) {
        // Looks only at positions where the whole needle still fits, so the comparison below stays
        // inside the text. With n = 5 and m = 2 the last candidate is position 3.
        const void* first = std::memchr(at, needle[0], static_cast<size_t>(last - at + 1));
        if (!first) return -1;
        at = static_cast<const char*>(first);
        if (std::memcmp(at + 1, needle + 1, static_cast<size_t>(m - 1)) == 0)
            return static_cast<int32_t>(at - s);
        ++at;
    }
    return -1;
}

bool Text::equals(const Text& other) const {
    if (block_ == other.block_) return true;
    return length() == other.length() &&
           std::memcmp(chars(), other.chars(), static_cast<size_t>(length())) == 0;
}

// Null counts as the empty text. A text containing a 0 byte equals no C string, as strlen stops
// before its full length.
bool Text::equals(const char* s) const {
    if (!s) return length() == 0;
    size_t n = std::strlen(s);
    return n == static_cast<size_t>(length()) && std::memcmp(chars(), s, n) == 0;
}

int32_t Text::lineCount() const {
    int32_t n = length();
    if (n == 0) return 0;
    const char* s = chars();
    int32_t pairs = 0;
    for (const char* p = s; (p = std::strchr(p, '\r')) != nullptr; ++p)
        if (p[1] == '\n') ++pairs;
    // A final CR LF ends the last line and does not open another: "a\r\nb\r\n" has two pairs and
    // gives 1 + 2 - 1 = 2 lines.
    bool endsWithPair = n >= 2 && s[n - 2] == '\r' && s[n - 1] == '\n';
    return 1 + pairs - (endsWithPair ? 1 : 0);
}

namespace {

// Position of the next CR LF at or after from, or -1.
int32_t nextLineBreak(const char* s, int32_t n, int32_t from) {
    while (from < n - 1) {
        // The last byte is left out of the search because a CR there has no room for its LF; this
        // also keeps s[at + 1] inside the text.
        const void* cr = std::memchr(s + from, '\r', static_cast<size_t>(n - 1 - from));
        if (!cr) return -1;
        int32_t at = static_cast<int32_t>(static_cast<const char*>(cr) - s);
        if (s[at + 1] == '\n') return at;
        // A CR without LF is ordinary text, so the search goes on behind it.
        from = at + 1;
    }
    return -1;
}

}  // namespace

// Lines count from 0, and a negative index acts as 0. In "a\r\nb", index 1 finds the break at 1,
// starts at 3 and yields "b"; an index past the last line yields the empty text.
Text Text::line(int32_t index) const {
    const char* s = chars();
    int32_t n = length();
    int32_t start = 0;
    for (int32_t i = 0; i < index; ++i) {
        int32_t br = nextLineBreak(s, n, start);
        if (br < 0) return Text();
        start = br + 2;
    }
    int32_t end = nextLineBreak(s, n, start);
    return midPart(start, (end < 0 ? n : end) - start);
}

// Writes no terminator; the buffer must hold at least length() bytes.
int32_t Text::copyTo(char* buffer) const {
    std::memcpy(buffer, chars(), static_cast<size_t>(length()));
    return length();
}

// ---- substrings -------------------------------------------------------------

Text Text::leftPart(int32_t n) const { return midPart(0, n); }

Text Text::rightPart(int32_t n) const {
    int32_t len = length();
    // n is limited here as well as in midPart, because the start is computed from it.
    if (n < 0) n = 0;
    if (n > len) n = len;
    return midPart(len - n, n);
}

Text Text::midPart(int32_t start, int32_t n) const {
    clampRange(length(), start, n);
    if (n == length()) return *this;  // the whole text: share it
    if (n == 0) return Text();
    return fromChars(chars() + start, n);
}

// ---- in-place changes -------------------------------------------------------

void Text::appendBytes(const char* p, int32_t n) {
    int32_t old = length();
    // Reduces n to the room left below maxLength; a full text gets 0 and stays unchanged.
    n = clampLength(static_cast<int64_t>(old) + n) - old;
    if (n <= 0) return;
    // The source may lie inside this text's own block, which may move.
    const char* mine = chars();
    bool inside = p >= mine && p <= mine + old;
    // Kept as an offset because the old pointer may be stale after the resize; the same bytes sit
    // at the same offset in the new block.
    ptrdiff_t offset = p - mine;
    resizeUnique(old + n);
    std::memcpy(block_->chars() + old, inside ? block_->chars() + offset : p, static_cast<size_t>(n));
}

void Text::append(const Text& t) {
    if (t.block_ == block_) {  // doubling: copy from the (possibly moved) block itself
        int32_t old = length();
        if (old == 0) return;
        int32_t n = clampLength(2 * static_cast<int64_t>(old)) - old;
        // Works for a shared block too: the resize copies the old characters, which are then the
        // source of the second half.
        resizeUnique(old + n);
        std::memcpy(block_->chars() + old, block_->chars(), static_cast<size_t>(n));
        return;
    }
    // t keeps its own reference, so its characters stay put while this moves.
    appendBytes(t.chars(), t.length());
}

void Text::append(const char* s) {
    if (s) appendBytes(s, clampLength(static_cast<int64_t>(std::strlen(s))));
}

void Text::append(const char* p, int32_t n) {
    if (p && n > 0) appendBytes(p, n);
}

void Text::appendChar(uint8_t c) {
    int32_t old = length();
    if (old >= maxLength) return;
    resizeUnique(old + 1);
    block_->chars()[old] = static_cast<char>(c);
}

void Text::deleteRange(int32_t start, int32_t n) {
    int32_t len = length();
    clampRange(len, start, n);
    if (n == 0) return;
    int32_t rest = len - start - n;
    // The pieces are read through block_, so the fresh block replaces it only once both are
    // copied.
    if (block_->refCount > 1) {  // build the result directly instead of copying twice
        TextBlock* fresh = newBlock(len - n);
        std::memcpy(fresh->chars(), chars(), static_cast<size_t>(start));
        std::memcpy(fresh->chars() + start, chars() + start + n, static_cast<size_t>(rest));
        TextBlock* old = block_;
        block_ = fresh;
        release(old);
        return;
    }
    char* s = block_->chars();
    // The tail moves down before the block shrinks, as shrinking first would cut it off. Source
    // and target can overlap, hence memmove.
    std::memmove(s + start, s + start + n, static_cast<size_t>(rest));
    resizeUnique(len - n);
}

// Strips bytes 1 to 32 and stops at a 0 byte, whereas trimRight also removes 0 bytes.
void Text::trimLeft() {
    const uint8_t* s = bytes();
    int32_t i = 0;
    while (i < length() && s[i] >= 1 && s[i] <= 32) ++i;
    deleteRange(0, i);
}

void Text::trimRight() {
    const uint8_t* s = bytes();
    int32_t end = length();
    while (end > 0 && s[end - 1] <= 32) --end;
    if (end < length()) resizeUnique(end);
}

void Text::appendTwoDigits(int32_t v) {
    if (v < 0) v = 0;
    if (v > 99) v = 99;
    char digits[2] = {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
    appendBytes(digits, 2);
}

// Turns a leading zero into a space: 7 gives " 7", 0 gives " 0" and 42 stays "42". Writing in
// place works because an append that adds bytes leaves the block unshared.
void Text::appendTwoDigitsSpaced(int32_t v) {
    appendTwoDigits(v);
    int32_t first = length() - 2;
    if (first >= 0 && block_->chars()[first] == '0') block_->chars()[first] = ' ';
}

void Text::appendFourDigits(int32_t v) {
    if (v < 0) v = 0;
    if (v > 9999) v = 9999;
    // 1234 is written as 12 and 34, and 7 as 00 and 07.
    appendTwoDigits(v / 100);
    appendTwoDigits(v % 100);
}

// Returns where a caret at pos ends up. For "a*b?c" with pos 3 only the * lies before it, so the
// text becomes "abc" and the result is 2.
int32_t Text::stripFileNameChars(int32_t pos) {
    const uint8_t* s = bytes();
    int32_t len = length();
    int32_t removedBefore = 0, kept = 0;
    for (int32_t i = 0; i < len; ++i) {
        if (isFileNameJunk(s[i])) {
            if (i < pos) ++removedBefore;
        } else {
            ++kept;
        }
    }
    // Nothing to strip: a shared block stays shared and the source index is kept.
    if (kept == len) return pos;
    makeUnique();
    char* w = block_->chars();
    int32_t out = 0;
    for (int32_t i = 0; i < len; ++i)
        if (!isFileNameJunk(static_cast<uint8_t>(w[i]))) w[out++] = w[i];
    resizeUnique(out);
    return pos - removedBefore;
}

// ---- concatenation ----------------------------------------------------------

Text Text::join(const char* a, int32_t na, const char* b, int32_t nb) {
    // The first piece is kept whole and only the second is cut at maxLength, so na itself must not
    // exceed that limit.
    nb = clampLength(static_cast<int64_t>(na) + nb) - na;
    if (na + nb == 0) return Text();
    TextBlock* t = newBlock(na + nb);
    std::memcpy(t->chars(), a, static_cast<size_t>(na));
    std::memcpy(t->chars() + na, b, static_cast<size_t>(nb));
    return adopt(t);
}

Text Text::joinAll(const Text* pieces, int32_t n) {
    int64_t total = 0;
    for (int32_t k = 0; k < n; ++k) total += pieces[k].length();
    const int32_t length = clampLength(total);
    if (length == 0) return Text();
    TextBlock* t = newBlock(length);
    int32_t at = 0;
    // Stops once the clamped length is filled; the piece that crosses the limit is copied in part.
    for (int32_t k = 0; k < n && at < length; ++k) {
        const int32_t part = std::min(pieces[k].length(), length - at);
        std::memcpy(t->chars() + at, pieces[k].chars(), static_cast<size_t>(part));
        at += part;
    }
    return adopt(t);
}

// Rebuilds this text from pieces, reusing its block when no one else holds it. In that case no
// piece may point into this text, since the block can move and is overwritten from the front.
void Text::assignJoined(const char* const* parts, const int32_t* lengths, int32_t n) {
    int64_t total = 0;
    for (int32_t k = 0; k < n; ++k) total += lengths[k];
    const int32_t length = clampLength(total);
    if (length == 0) return clear();
    TextBlock* old = block_;
    const bool reuse = old->refCount == 1 && old != &emptyTextBlock.header;
    // Reallocation keeps a small block in place while the size stays in its
    // class; a text rebuilt at its old length needs not ask.
    TextBlock* t = !reuse ? newBlock(length)
                   : length == old->length ? old
                                           : static_cast<TextBlock*>(mem::reallocate(old, blockBytes(length)));
    // Set for each of the three cases above, because a reused or reallocated block still carries
    // its old header and terminator.
    t->length = length;
    t->sourceIndex = -1;
    t->chars()[length] = 0;
    char* to = t->chars();
    int32_t room = length;
    for (int32_t k = 0; k < n && room > 0; ++k) {
        const int32_t part = std::min(lengths[k], room);
        copyShort(to, parts[k], part);
        to += part;
        room -= part;
    }
    block_ = t;
    // Held until the pieces are copied, so they may point into the old block when it is not
    // reused.
    if (!reuse) release(old);
}

Text concatTexts(const Text& a, const Text& b) { return Text::join(a.chars(), a.length(), b.chars(), b.length()); }

// A null s joins as an empty piece, which gives a new text equal to a.
Text concatTexts(const Text& a, const char* s) {
    return Text::join(a.chars(), a.length(), s ? s : "", s ? clampLength(static_cast<int64_t>(std::strlen(s))) : 0);
}

Text concatTexts(uint8_t c, const Text& t) {
    char ch = static_cast<char>(c);
    return Text::join(&ch, 1, t.chars(), t.length());
}

Text concatTexts(const Text& t, uint8_t c) {
    char ch = static_cast<char>(c);
    return Text::join(t.chars(), t.length(), &ch, 1);
}

}  // namespace kesto::values
