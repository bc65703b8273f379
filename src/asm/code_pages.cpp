// The source format's view of a code page: only the bytes the code page
// defines, and only where the character converts back to the same byte, so
// that a text goes into a container and out again unchanged. Built on the
// run-time's own code-page tables.
#include "asm/code_pages.h"

#include <map>
#include <memory>
#include <mutex>

#include "values/code_page.h"

namespace kesto::kasm {

namespace {
constexpr uint32_t kUndefined = 0xFFFFFFFFu;

bool isSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }
}  // namespace

CodePage::CodePage(uint32_t number) {
    for (auto& u : toUnicode_) u = kUndefined;
    // 0 and 3 stand for the system code page at run time; a source has no
    // system, so those blocks (like unknown code pages) hold printable ASCII.
    const values::codepage::Table* table =
        number == 0 || number == 3 || number > 65535 ? nullptr : values::codepage::tableFor(int32_t(number));
    if (!table) {
        for (uint32_t b = 0x20; b < 0x7F; ++b) toUnicode_[b] = b;
        return;
    }
    known_ = true;
    for (int b = 0; b < 256; ++b) {
        const char16_t u = table->toWide[b];
        if (table->defined[b] && !isSurrogate(u) && table->byteOf(u) == b) toUnicode_[b] = u;
    }
}

std::optional<uint8_t> CodePage::encode(uint32_t codePoint) const {
    for (int b = 0; b < 256; ++b)
        if (toUnicode_[b] == codePoint) return static_cast<uint8_t>(b);
    return std::nullopt;
}

std::optional<uint32_t> CodePage::decode(uint8_t byte) const {
    if (toUnicode_[byte] == kUndefined) return std::nullopt;
    return toUnicode_[byte];
}

const CodePage& codePage(uint32_t number) {
    static std::mutex lock;
    static std::map<uint32_t, std::unique_ptr<CodePage>> cache;
    std::lock_guard<std::mutex> g(lock);
    auto& slot = cache[number];
    if (!slot) slot = std::make_unique<CodePage>(number);
    return *slot;
}

}  // namespace kesto::kasm
