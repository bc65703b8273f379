// Code page tables built once from ICU's converters.
#include "asm/code_pages.h"

#include <unicode/ucnv.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kesto::kasm {

namespace {
constexpr uint32_t kUndefined = 0xFFFFFFFFu;

UConverter* openConverter(uint32_t number) {
    const std::string names[] = {"windows-" + std::to_string(number), "ibm-" + std::to_string(number),
                                 "cp" + std::to_string(number)};
    for (const auto& n : names) {
        UErrorCode err = U_ZERO_ERROR;
        UConverter* c = ucnv_open(n.c_str(), &err);
        if (U_SUCCESS(err) && c) {
            if (ucnv_getMaxCharSize(c) == 1) return c;
            ucnv_close(c);
        }
    }
    return nullptr;
}
}  // namespace

CodePage::CodePage(uint32_t number) {
    for (auto& u : toUnicode_) u = kUndefined;
    UConverter* conv = openConverter(number);
    if (!conv) {
        for (uint32_t b = 0x20; b < 0x7F; ++b) toUnicode_[b] = b;
        return;
    }
    known_ = true;
    for (int b = 0; b < 256; ++b) {
        UErrorCode err = U_ZERO_ERROR;
        ucnv_reset(conv);
        ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        char in = static_cast<char>(b);
        UChar out[4];
        int32_t n = ucnv_toUChars(conv, out, 4, &in, 1, &err);
        if (U_FAILURE(err) || n != 1 || (out[0] >= 0xD800 && out[0] <= 0xDFFF)) continue;
        // keep the byte only if the character converts back to it
        char back[4];
        UErrorCode err2 = U_ZERO_ERROR;
        ucnv_reset(conv);
        ucnv_setFromUCallBack(conv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err2);
        int32_t m = ucnv_fromUChars(conv, back, 4, out, 1, &err2);
        if (U_SUCCESS(err2) && m == 1 && static_cast<unsigned char>(back[0]) == b) toUnicode_[b] = out[0];
    }
    ucnv_close(conv);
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
