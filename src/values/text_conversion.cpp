// The code-page and locale-aware text operations: UTF-16 conversion with the
// current code page, case conversion and the locale-aware comparison.
#include <cstring>

#include "host/memory.h"
#include "values/code_page.h"
#include "values/text.h"
#include "values/text_locale.h"
#include "values/unicode/unicode_chars.h"

namespace kesto::values {
namespace {

int32_t wideLength(const char16_t* p) {
    int32_t n = 0;
    while (n < Text::maxLength && p[n] != 0) ++n;
    return n;
}

// UTF-16 copy of a text for the collator: on the stack when short.
class WideCopy {
public:
    WideCopy(const Text& t, const codepage::Table* table) {
        int32_t n = t.length() < kMaxCompared ? t.length() : kMaxCompared;
        data_ = n <= kInline ? inline_
                             : static_cast<char16_t*>(mem::allocate(n * static_cast<int32_t>(sizeof(char16_t))));
        length_ = codepage::bytesToWide(table, t.bytes(), n, data_);
    }
    ~WideCopy() {
        if (data_ != inline_) mem::release(data_);
    }
    WideCopy(const WideCopy&) = delete;
    WideCopy& operator=(const WideCopy&) = delete;
    const char16_t* data() const { return data_; }
    int32_t length() const { return length_; }

private:
    static constexpr int32_t kInline = 256;
    static constexpr int32_t kMaxCompared = INT32_MAX / 2 - 64;  // the copy's byte size must fit the allocator
    char16_t inline_[kInline];
    char16_t* data_;
    int32_t length_ = 0;
};

}  // namespace

Text Text::fromWide(const char16_t* p, int32_t n) {
    if (!p) n = 0;
    else if (n < 0) n = wideLength(p);
    if (n > maxLength) n = maxLength;
    if (n == 0) return Text();
    TextBlock* b = newBlock(n);
    Text t = adopt(b);
    int32_t written = codepage::wideToBytes(codepage::currentTable(), p, n, b->chars(), n);
    if (written != n) t.resizeUnique(written);
    return t;
}

void Text::appendWide(const char16_t* p, int32_t n) { append(fromWide(p, n)); }

int32_t Text::toWide(char16_t* buffer) const {
    return codepage::bytesToWide(codepage::currentTable(), bytes(), length(), buffer);
}

namespace {

void mapCase(Text& t, bool upper) {
    if (t.isEmpty()) return;
    const codepage::Table* table = codepage::currentTable();
    char* s = t.writableChars();
    if (!table) return;
    const uint8_t* map = upper ? table->upper : table->lower;
    for (; *s; ++s) *s = static_cast<char>(map[static_cast<uint8_t>(*s)]);
}

}  // namespace

void Text::toUpper() { mapCase(*this, true); }
void Text::toLower() { mapCase(*this, false); }

bool Text::isLessOrEqual(const Text& other) const {
    if (block_ == other.block_) return true;
    const codepage::Table* table = codepage::currentTable();
    if (!table) return true;  // a failed comparison counts as "less or equal"
    WideCopy a(*this, table), b(other, table);
    return unicode::collate(a.data(), a.length(), b.data(), b.length(), textlocale::userLocale()) !=
           unicode::Order::Greater;
}

}  // namespace kesto::values
