// Text-language selection: loading each TEXT item in the current language
// (with the fallback rows), and reloading after a language change.
#include <array>

#include "container/loader.h"
#include "container/reader.h"
#include "host/locale.h"
#include "values/text_store.h"

namespace kesto::loader {

namespace {

const container::ContainerView* view = nullptr;
// Per language row: the block of that language, and the item the next load
// reads from it (-1: the row has no block).
std::array<int32_t, host::kLanguageCount> rowBlock;
std::array<uint32_t, host::kLanguageCount> rowItem;
int32_t textCounter = 0;

void rewindTexts() {
    rowItem.fill(0);
    textCounter = 0;
}

bool hasItem(int32_t row) {
    const int32_t block = rowBlock[size_t(row)];
    return block >= 0 && rowItem[size_t(row)] < view->count(container::Section::Text) &&
           !view->textItemBytes(uint32_t(block), rowItem[size_t(row)]).empty();
}

// The row whose item is used: current, fallback, English, then every row.
int32_t chooseRow() {
    const host::LocaleState& locale = host::localeState();
    int32_t last = -1;
    auto consider = [&](int32_t row) {
        if (rowBlock[size_t(row)] < 0) return false;
        last = row;
        return hasItem(row);
    };
    if (consider(locale.currentRow) || consider(locale.fallbackRow) || consider(host::kEnglishRow)) return last;
    for (int32_t row = 0; row < host::kLanguageCount; ++row)
        if (consider(row)) return row;
    return last;
}

}  // namespace

void bindTextBlocks(const container::ContainerView& v) {
    view = &v;
    rowBlock.fill(-1);
    host::LanguageRow* table = host::languageTable();
    for (uint32_t b = 0; b < v.textBlockCount(); ++b) {
        const int32_t row = host::findLanguageRow(int32_t(v.textBlock(b).languageId));
        if (row < 0) continue;  // a later block of the same language wins
        rowBlock[size_t(row)] = int32_t(b);
        table[row].textBlock = &v.textBlock(b);
    }
    rewindTexts();
}

values::Text loadNextText() {
    values::Text text;
    const int32_t row = chooseRow();
    if (row >= 0 && rowItem[size_t(row)] < view->count(container::Section::Text)) {
        const std::string bytes = view->textItemString(uint32_t(rowBlock[size_t(row)]), rowItem[size_t(row)]);
        text = values::Text::fromChars(bytes.data(), int32_t(bytes.size()));
    }
    for (int32_t r = 0; r < host::kLanguageCount; ++r)
        if (rowBlock[size_t(r)] >= 0) ++rowItem[size_t(r)];
    text.setSourceIndex(textCounter++);
    return text;
}

void loadTexts() {
    const uint32_t n = view ? view->count(container::Section::Text) : 0;
    for (uint32_t k = 0; k < n; ++k) values::textStore.appendValue(loadNextText());
}

void reloadTexts() {
    if (!view) return;
    rewindTexts();
    values::ValueStore<values::Text>& store = values::textStore;
    const uint32_t n = view->count(container::Section::Text);
    for (uint32_t k = 0; k < n; ++k) {
        const values::Text text = loadNextText();
        for (int32_t i = store.count() - 1; i >= 0; --i)
            if (store[i].sourceIndex() == int32_t(k)) store[i] = text;
        if (textReloadedHook) textReloadedHook(int32_t(k), text);
    }
}

void (*textReloadedHook)(int32_t sourceIndex, const values::Text& text) = nullptr;

}  // namespace kesto::loader
