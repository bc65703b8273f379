// Texts in data files: bytes of the code page, or in Unicode text mode
// 16-bit little-endian UTF-16 units.
#pragma once
#include <cstdint>

#include "values/text.h"

namespace kesto::files {

// The first n characters (n at most the text's length) at the write
// position; in Unicode mode the first n units of the text as UTF-16.
void writeTextUnits(const values::Text& text, int32_t n);
void writeUnit(uint16_t unit);
// One unit at the read position (0 past the end, with fileError).
uint16_t readUnit();

// Up to a zero unit.
values::Text readZeroTerminatedText();
// Up to CR, LF or a zero unit; a CR LF or LF CR pair counts as one line end.
values::Text readTextLine();
// fixedTextLength units, zero units as spaces, trailing spaces removed.
values::Text readFixedLengthText();

// The writing forms: with a zero unit; with CR LF; the first
// fixedTextLength characters padded with spaces.
void writeZeroTerminatedText(const values::Text& text);
void writeTextLine(const values::Text& text);
void writeFixedLengthText(const values::Text& text);

}  // namespace kesto::files
