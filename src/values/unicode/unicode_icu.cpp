// Unicode services through ICU: its simple case mapping and a collator for
// the user locale.
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/utf8.h>

#include <cstring>

#include "values/unicode/unicode_chars.h"

namespace kesto::values::unicode {
namespace {

// One collator for the user locale, reopened when the locale changes.
UCollator* collatorFor(const char* localeId) {
    static UCollator* collator = nullptr;
    static char openedFor[64] = {1};  // never a valid id, so the first call opens
    if (std::strncmp(openedFor, localeId, sizeof openedFor) != 0) {
        if (collator) ucol_close(collator);
        UErrorCode status = U_ZERO_ERROR;
        collator = ucol_open(localeId, &status);
        if (U_FAILURE(status)) {
            if (collator) ucol_close(collator);
            collator = nullptr;
        }
        std::strncpy(openedFor, localeId, sizeof openedFor - 1);
        openedFor[sizeof openedFor - 1] = 0;
    }
    return collator;
}

}  // namespace

int32_t toUpper(int32_t cp) { return u_toupper(cp); }
int32_t toLower(int32_t cp) { return u_tolower(cp); }
int32_t foldCase(int32_t cp) { return u_foldCase(cp, U_FOLD_CASE_DEFAULT); }

int32_t nextUtf8(std::string_view s, size_t& i) {
    int32_t pos = int32_t(i);
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, int32_t(s.size()), c);
    i = size_t(pos);
    return c < 0 ? -1 : c;
}

// ICU's collator is the one wanted: a platform's is not needed.
void setCollator(Collator) {}

Order collate(const char16_t* a, int32_t an, const char16_t* b, int32_t bn, const char* localeId) {
    UCollator* collator = collatorFor(localeId);
    if (!collator) return Order::Unknown;
    switch (ucol_strcoll(collator, a, an, b, bn)) {
        case UCOL_LESS: return Order::Less;
        case UCOL_EQUAL: return Order::Equal;
        case UCOL_GREATER: return Order::Greater;
    }
    return Order::Unknown;
}

}  // namespace kesto::values::unicode
