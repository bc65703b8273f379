// Data files: one read file and one write file, named by the program and
// worked on at their own byte positions. Reads go through a 61440-byte
// window that keeps 15360 bytes before the position; writes collect up to
// 61440 contiguous bytes before one disk write. Files open on first use and
// close after 10 idle ticks, at a name change, before operations on the
// files by name, and at the end of the run; pending bytes are written at
// every close. Every failure sets fileError.
#pragma once
#include <cstdint>

#include "values/text.h"

namespace kesto::files {

inline constexpr int32_t kWindowSize = 61440;
inline constexpr int32_t kWindowLookBack = 15360;
inline constexpr int32_t kIdleTicks = 10;

struct DataFileSettings {
    bool unicodeTexts = false;    // texts as 16-bit units
    int32_t fixedTextLength = 10; // at least 1
};
DataFileSettings& dataFileSettings();

// Names and positions. Setting a name closes both files first and resets
// that file's position.
const values::Text& readFileName();
const values::Text& writeFileName();
void setReadFileName(const values::Text& name);   // trimmed
void setWriteFileName(const values::Text& name);  // trimmed
int32_t readPosition();
int32_t writePosition();
void setReadPosition(int32_t position);   // negative becomes 0
void setWritePosition(int32_t position);  // negative becomes 0

// Byte access at the positions. A read past the end gives 0, sets
// fileError and still advances.
uint8_t readByte();
void writeByte(uint8_t b);
// Block reads stop quietly at the end of the file, leaving the rest of the
// destination unchanged; they return the bytes copied.
int32_t readBlock(void* destination, int32_t n);
void writeBlock(const void* source, int32_t n);
void flushWrites();

// Opens the read file when needed; false (and fileError) when it cannot be.
bool openForReading();
// Descriptor of the open read file, or -1.
int readDescriptor();

// Closes both files, writing pending bytes.
void closeDataFiles();
// One timer tick: counts the idle counter down and closes both files when
// it reaches 0.
void filesTick();
int32_t idleTicksLeft();

void resetDataFilesForTests();

}  // namespace kesto::files
