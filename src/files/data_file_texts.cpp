// Reading and writing texts unit by unit at the data-file positions.
#include "files/data_file_texts.h"

#include <string>
#include <vector>

#include "files/data_files.h"

namespace kesto::files {
namespace {

bool unicode() { return dataFileSettings().unicodeTexts; }
int32_t unitSize() { return unicode() ? 2 : 1; }

// Collected units of a text being read, converted at the end.
struct TextUnits {
    std::u16string units;
    void add(uint16_t u) { units.push_back(char16_t(u)); }
    values::Text text() const {
        if (unicode()) return values::Text::fromWide(units.data(), int32_t(units.size()));
        std::string bytes(units.begin(), units.end());
        return values::Text::fromChars(bytes.data(), int32_t(bytes.size()));
    }
};

void stepBackOneUnit() { setReadPosition(readPosition() - unitSize()); }

}  // namespace

void writeUnit(uint16_t unit) {
    writeByte(uint8_t(unit));
    if (unicode()) writeByte(uint8_t(unit >> 8));
}

uint16_t readUnit() {
    const uint16_t low = readByte();
    if (!unicode()) return low;
    return uint16_t(low | (readByte() << 8));
}

void writeTextUnits(const values::Text& text, int32_t n) {
    if (n > text.length()) n = text.length();
    if (n <= 0) return;
    if (!unicode()) {
        writeBlock(text.chars(), n);
        return;
    }
    std::vector<char16_t> wide(size_t(text.length()) + 1);
    const int32_t units = text.toWide(wide.data());
    for (int32_t k = 0; k < n && k < units; ++k) writeUnit(wide[size_t(k)]);
}

values::Text readZeroTerminatedText() {
    TextUnits t;
    while (const uint16_t u = readUnit()) t.add(u);
    return t.text();
}

values::Text readTextLine() {
    TextUnits t;
    for (;;) {
        const uint16_t u = readUnit();
        if (u == 0) break;
        if (u == '\r' || u == '\n') {
            const uint16_t partner = u == '\r' ? '\n' : '\r';
            if (readUnit() != partner) stepBackOneUnit();
            break;
        }
        t.add(u);
    }
    return t.text();
}

values::Text readFixedLengthText() {
    const int32_t n = dataFileSettings().fixedTextLength;
    TextUnits t;
    // Spaces are held back until something follows them: trailing ones are
    // removed anyway, and a long length past the end of the file then costs
    // no memory.
    int32_t spaces = 0;
    for (int32_t k = 0; k < n; ++k) {
        const uint16_t u = readUnit();
        if (u == 0 || u == ' ') {
            ++spaces;
            continue;
        }
        t.units.append(size_t(spaces), u' ');
        spaces = 0;
        t.add(u);
    }
    return t.text();
}

void writeZeroTerminatedText(const values::Text& text) {
    writeTextUnits(text, text.length());
    writeUnit(0);
}

void writeTextLine(const values::Text& text) {
    writeTextUnits(text, text.length());
    writeUnit('\r');
    writeUnit('\n');
}

void writeFixedLengthText(const values::Text& text) {
    const int32_t n = dataFileSettings().fixedTextLength;
    writeTextUnits(text, n);
    // The padding counts units actually written: in Unicode mode a
    // character may take two units.
    int32_t written = text.length() < n ? text.length() : n;
    if (unicode()) {
        std::vector<char16_t> wide(size_t(text.length()) + 1);
        const int32_t units = text.toWide(wide.data());
        written = units < n ? units : n;
    }
    for (int32_t k = written; k < n; ++k) writeUnit(' ');
}

}  // namespace kesto::files
