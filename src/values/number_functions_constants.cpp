// Key constants and the language numbers. The catalogue compiles the
// constants inline; the key-code table here is what the input code and the
// tests look codes up in.
#include "compiler/catalogue.h"
#include "engine/items.h"
#include "host/locale.h"
#include "values/number_functions.h"

namespace kesto::values {

namespace {

// Types 134..233 in order: F1..F12, A..Z, keypad 0..9, keypad . + - * /,
// keypad Enter (the run-time's own code), Num Lock, digits 1..9 and 0,
// punctuation, then the named keys.
constexpr uint8_t keyCodes[kKeyConstantCount] = {
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123,
    65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,
    78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,
    96,  97,  98,  99,  100, 101, 102, 103, 104, 105,
    110, 107, 109, 106, 111, 173, 144,
    49,  50,  51,  52,  53,  54,  55,  56,  57,  48,
    192, 189, 187, 220, 219, 221, 186, 222, 188, 190, 191,
    27,  9,   20,  91,  8,   13,  93,
    37,  39,  38,  40,
    45,  46,  36,  35,  33,  34,  42,  145,
    19,  16,  17,  18,  32,
};
// Types 350..353: right Windows key, right Shift, right Ctrl, right Alt.
constexpr uint8_t rightKeyCodes[4] = {92, 161, 163, 165};

engine::Number numLanguageId() { return host::localeState().languageId; }
engine::Number numCodePage() { return host::localeState().codePage; }

}  // namespace

int keyCodeOf(int typeId) {
    if (typeId >= kFirstKeyConstant && typeId < kFirstKeyConstant + kKeyConstantCount)
        return keyCodes[typeId - kFirstKeyConstant];
    if (typeId >= 350 && typeId <= 353) return rightKeyCodes[typeId - 350];
    return -1;
}

void registerConstantHandlers() {
    compiler::attachHandler(397, compiler::Context::Number, compiler::slot::kMain, &numLanguageId);
    compiler::attachHandler(743, compiler::Context::Number, compiler::slot::kMain, &numCodePage);
}

}  // namespace kesto::values
