// Text: the run-time's one text value. A handle to a shared, reference-counted
// block of 8-bit characters in the current ANSI code page; copies share the
// block and every change first makes it private (copy on write). Never null:
// the empty text is one static block whose count never reaches zero.
#pragma once
#include <cstdint>

namespace kesto::values {

// Block layout: this header, then `length` characters, then a 0 terminator.
// Allocated through kesto::mem with 12 + length + 1 bytes.
struct TextBlock {
    int32_t refCount;
    int32_t length;       // terminator not counted; never negative
    int32_t sourceIndex;  // ordinal of the program text it was loaded from, or -1

    char* chars() { return reinterpret_cast<char*>(this) + sizeof(TextBlock); }
    const char* chars() const { return reinterpret_cast<const char*>(this) + sizeof(TextBlock); }
};
static_assert(sizeof(TextBlock) == 12);

// The one static empty block {1, 0, -1, terminator}; constant-initialised so
// that global texts may be built before any dynamic initialiser runs.
struct EmptyTextBlock {
    TextBlock header;
    char terminator;
};
extern constinit EmptyTextBlock emptyTextBlock;

// A window or dialog item as far as its text is concerned; the platform layer
// implements it. A dialog item that does not exist is passed as null.
class TextWindow {
public:
    virtual ~TextWindow() = default;
    virtual int32_t textLength() const = 0;
    // Copies at most capacity - 1 characters and a terminator; returns the
    // number of characters copied.
    virtual int32_t readText(char* buffer, int32_t capacity) const = 0;
    virtual void writeText(const char* text) = 0;
};

class Text {
public:
    // Longest text the run-time builds; growth beyond it is cut off so that
    // block sizes stay inside the allocator's 32-bit size.
    static constexpr int32_t maxLength = INT32_MAX - 64;

    Text() noexcept : block_(&emptyTextBlock.header) { ++block_->refCount; }
    Text(const Text& other) noexcept : block_(other.block_) { ++block_->refCount; }
    // A moved-from text is the empty text.
    Text(Text&& other) noexcept : block_(other.block_) {
        other.block_ = &emptyTextBlock.header;
        ++other.block_->refCount;
    }
    ~Text() { release(block_); }
    Text& operator=(const Text& other) noexcept {
        TextBlock* old = block_;
        ++other.block_->refCount;  // before the release: self-assignment stays safe
        block_ = other.block_;
        release(old);
        return *this;
    }
    Text& operator=(Text&& other) noexcept {
        TextBlock* mine = block_;
        block_ = other.block_;
        other.block_ = mine;  // released by the other's owner
        return *this;
    }
    Text& operator=(const char* s);  // copy of the zero-terminated string (null: empty)
    Text& operator=(char c) { return *this = fromChar(static_cast<uint8_t>(c)); }

    static Text fromChar(uint8_t c);
    // n < 0 or p null: the zero-terminated length (0 for null). Zeros inside
    // the n bytes are kept.
    static Text fromChars(const char* p, int32_t n);
    // The n texts one after the other in one new block (sourceIndex -1),
    // cut at maxLength.
    static Text joinAll(const Text* pieces, int32_t n);
    // This text becomes the n character runs one after the other (cut at
    // maxLength, sourceIndex -1). A block held by this text alone is
    // rewritten where it lies when the new length fits its size class;
    // a shared one is left as it was. No run may point into this
    // text's block unless another text shares that block.
    void assignJoined(const char* const* parts, const int32_t* lengths, int32_t n);
    // UTF-16 to the current code page; n as for fromChars.
    static Text fromWide(const char16_t* p, int32_t n);

    void clear() {
        TextBlock* old = block_;
        block_ = &emptyTextBlock.header;
        ++block_->refCount;
        release(old);
    }

    // Queries.
    int32_t length() const { return block_->length; }
    bool isEmpty() const { return block_->length == 0; }
    const char* chars() const { return block_->chars(); }  // always zero-terminated
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(block_->chars()); }
    int32_t sourceIndex() const { return block_->sourceIndex; }
    uint8_t charAt(int32_t i) const {
        return static_cast<uint32_t>(i) < static_cast<uint32_t>(block_->length) ? bytes()[i] : 0;
    }
    uint8_t lastChar() const { return block_->length > 0 ? bytes()[block_->length - 1] : 0; }
    int32_t findChar(uint8_t b) const;
    int32_t findCharFromEnd(uint8_t b) const;
    int32_t find(const Text& sub) const;
    bool equals(const Text& other) const;
    bool equals(const char* s) const;
    bool equalsChar(uint8_t b) const { return block_->length == 1 && bytes()[0] == b; }
    // Locale-aware: true when this <= other, and when the comparison fails.
    bool isLessOrEqual(const Text& other) const;
    int32_t lineCount() const;
    Text line(int32_t n) const;
    // Converts all characters into a buffer of length() + 1 wide characters;
    // returns the number written, no terminator added.
    int32_t toWide(char16_t* buffer) const;
    int32_t copyTo(char* buffer) const;

    // Clamped substrings.
    Text leftPart(int32_t n) const;
    Text rightPart(int32_t n) const;
    Text midPart(int32_t start, int32_t n) const;

    // In-place changes.
    void makeUnique();
    void setLength(int32_t n);      // new characters are undefined
    char* writableChars();          // makeUnique, then the characters
    void append(const Text& t);
    void append(const char* s);     // zero-terminated; null appends nothing
    void append(const char* p, int32_t n);  // n <= 0 appends nothing
    void appendChar(uint8_t c);
    void appendWide(const char16_t* p, int32_t n);
    void deleteRange(int32_t start, int32_t n);
    void trimLeft();
    void trimRight();
    void toUpper();
    void toLower();
    void appendTwoDigits(int32_t v);
    void appendTwoDigitsSpaced(int32_t v);
    void appendFourDigits(int32_t v);
    int32_t stripFileNameChars(int32_t pos);

    // Only the program loader marks texts with the ordinal of their program
    // text; the block is made private first (and the static empty block is
    // never marked).
    void setSourceIndex(int32_t index);

    // Platform texts.
    void fromWindowText(const TextWindow& window);
    void fromDialogItemText(const TextWindow* item);
    void setWindowText(TextWindow& window) const;
    void setDialogItemText(TextWindow* item) const;
    void fromCurrentDirectory();
    void fromTempFileName();

    // For owners that need to know whether a block is shared (stores, tests).
    int32_t shareCount() const { return block_->refCount; }
    bool sharesBlockWith(const Text& other) const { return block_ == other.block_; }
    bool usesStaticEmpty() const { return block_ == &emptyTextBlock.header; }

private:
    explicit Text(TextBlock* adopted) noexcept : block_(adopted) {}
    static void release(TextBlock* b) {
        if (--b->refCount == 0) freeBlock(b);
    }
    static void freeBlock(TextBlock* b);
    static TextBlock* newBlock(int32_t length);
    static Text adopt(TextBlock* b) { return Text(b); }
    // Private block of exactly n characters (old characters kept, terminator
    // written); sourceIndex -1.
    void resizeUnique(int32_t n);
    void appendBytes(const char* p, int32_t n);
    static Text join(const char* a, int32_t na, const char* b, int32_t nb);

    TextBlock* block_;

    friend Text concatTexts(const Text& a, const Text& b);
    friend Text concatTexts(const Text& a, const char* s);
    friend Text concatTexts(uint8_t c, const Text& t);
    friend Text concatTexts(const Text& t, uint8_t c);
};

Text concatTexts(const Text& a, const Text& b);
Text concatTexts(const Text& a, const char* s);
Text concatTexts(uint8_t c, const Text& t);
Text concatTexts(const Text& t, uint8_t c);

}  // namespace kesto::values
