// Handlers of the data-file elements: names, positions, the flags, numbers
// and texts at the positions, and the operations by name.
#include <cmath>
#include <cstring>

#include "compiler/catalogue.h"
#include "engine/operands.h"
#include "files/aliases.h"
#include "files/data_file_operations.h"
#include "files/data_file_texts.h"
#include "files/data_files.h"
#include "files/file_attributes.h"
#include "files/file_error.h"
#include "files/file_handlers.h"
#include "files/number_encoding.h"

namespace kesto::files {
namespace {

using engine::readInteger;
using engine::readNumber;
using values::Text;

// Runs the items that follow as a text expression, so a handler may call it once per text operand
// it owns.
Text readTextOperand() {
    Text t;
    engine::runInto(t);
    return t;
}

// ---- names, positions, settings
void cmdReadName() { setReadFileName(readTextOperand()); }
// The operand is run to its end before the name changes, so the new name may be built from the old
// one.
void cmdWriteName() { setWriteFileName(readTextOperand()); }
void txtReadName(Text& out) { out = readFileName(); }
void txtWriteName(Text& out) { out = writeFileName(); }
// As with the names, the operand runs first, so an expression may use the position it is about to
// replace.
void cmdReadOffset() { setReadPosition(readInteger()); }
void cmdWriteOffset() { setWritePosition(readInteger()); }
engine::Number numReadOffset() { return readPosition(); }
engine::Number numWriteOffset() { return writePosition(); }
void cmdFileError() { fileError = engine::runLogic(); }
bool logFileError() { return fileError; }
void cmdTextLength() {
    const int32_t n = readInteger();
    // Keeps the fixed length at 1 or more: 0 and -5 both become 1.
    dataFileSettings().fixedTextLength = n <= 0 ? 1 : n;
}
engine::Number numTextLength() { return dataFileSettings().fixedTextLength; }
void cmdUnicode() { dataFileSettings().unicodeTexts = engine::runLogic(); }
bool logUnicode() { return dataFileSettings().unicodeTexts; }

// ---- numbers
template <int Bytes>
void writeLittleEndian(uint64_t v) {
    // Lowest byte first, whatever the host's byte order: 0x1234 in two bytes is written as 34 12.
    // Bits above the width are dropped, which leaves a negative value in two's complement; -2 in
    // two bytes becomes FE FF.
    uint8_t bytes[Bytes];
    for (int k = 0; k < Bytes; ++k) bytes[k] = uint8_t(v >> (8 * k));
    writeBlock(bytes, Bytes);
}

// readByte here takes a byte from the data file; engine::readByte would run an operand instead.
// Each byte is widened to 64 bits before the shift, because the upper bytes of an eight-byte value
// move by 32 bits or more, too far for an int.
template <int Bytes>
uint64_t readLittleEndian() {
    uint64_t v = 0;
    for (int k = 0; k < Bytes; ++k) v |= uint64_t(readByte()) << (8 * k);
    return v;
}

// The one, two and three-byte writers pass the limits of their width to clampedInteger, so that
// cutting the value down to its low bytes afterwards loses nothing. The limits must match both the
// byte count and the signedness.
void cmdByteSigned() { writeLittleEndian<1>(uint64_t(clampedInteger(readNumber(), -128, 127))); }
void cmdByteUnsigned() { writeLittleEndian<1>(uint64_t(clampedInteger(readNumber(), 0, 255))); }
void cmdWordSigned() { writeLittleEndian<2>(uint64_t(clampedInteger(readNumber(), -32768, 32767))); }
void cmdWordUnsigned() { writeLittleEndian<2>(uint64_t(clampedInteger(readNumber(), 0, 65535))); }
void cmdTripleSigned() { writeLittleEndian<3>(uint64_t(clampedInteger(readNumber(), -0x800000, 0x7FFFFF))); }
void cmdTripleUnsigned() { writeLittleEndian<3>(uint64_t(clampedInteger(readNumber(), 0, 0xFFFFFF))); }
// No limits are passed here: readInteger already yields 32 bits, and the cast keeps their pattern,
// so -1 is written as four FF bytes.
void cmdDwordSigned() { writeLittleEndian<4>(uint64_t(uint32_t(readInteger()))); }
void cmdDwordUnsigned() { writeLittleEndian<4>(unsignedDword(readNumber())); }
// Narrowing to float rounds to single precision, so a number such as 0.1 does not read back as the
// same double. The bits are then copied to an integer so that the shifts settle the byte order.
void cmdFloat() {
    const float f = float(readNumber());
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    writeLittleEndian<4>(bits);
}
void cmdDouble() {
    const double d = readNumber();
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    writeLittleEndian<8>(bits);
}

// The cast to a signed type of the same width restores the sign: a byte FF reads as -1 here and as
// 255 in the unsigned form.
engine::Number numByteSigned() { return int8_t(readLittleEndian<1>()); }
engine::Number numByteUnsigned() { return double(readLittleEndian<1>()); }
engine::Number numWordSigned() { return int16_t(readLittleEndian<2>()); }
engine::Number numWordUnsigned() { return double(readLittleEndian<2>()); }
// There is no 24-bit integer type to cast to, so the sign has to be extended by hand from the top
// bit of the third byte.
engine::Number numTripleSigned() { return signExtend24(uint32_t(readLittleEndian<3>())); }
engine::Number numTripleUnsigned() { return double(readLittleEndian<3>()); }
engine::Number numDwordSigned() { return int32_t(uint32_t(readLittleEndian<4>())); }
engine::Number numDwordUnsigned() { return double(readLittleEndian<4>()); }
engine::Number numFloat() {
    // Reverses cmdFloat: the integer is assembled first and its bits are then copied into the
    // float, with no numeric conversion.
    const uint32_t bits = uint32_t(readLittleEndian<4>());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
engine::Number numDouble() {
    const uint64_t bits = readLittleEndian<8>();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// ---- texts
void cmdTextZero() { writeZeroTerminatedText(readTextOperand()); }
void cmdTextLine() { writeTextLine(readTextOperand()); }
void cmdTextFixed() { writeFixedLengthText(readTextOperand()); }
void txtTextZero(Text& out) { out = readZeroTerminatedText(); }
void txtTextLine(Text& out) { out = readTextLine(); }
void txtTextFixed(Text& out) { out = readFixedLengthText(); }

// ---- by name
template <FileTimeKind K>
void cmdTime() { setWriteFileTime(K, engine::readFileTime()); }
// Handlers take no parameters, so the kind is a template argument and each kind gets a function of
// its own.
template <FileTimeKind K>
engine::Number numTime() { return readFileTimeNumber(K); }

void cmdSize() {
    // Rounded to 64 bits because readInteger would not hold sizes of 2 GiB and more. NaN and
    // values out of range come back as INT64_MIN, which the next line turns into 0 like other
    // negative sizes.
    const int64_t size = engine::roundToInt64(readNumber());
    setWriteFileSize(size < 0 ? 0 : size);
}
engine::Number numSize() { return readFileSize(); }

template <uint32_t Bit>
void cmdAttribute() { setWriteFileAttribute(Bit, engine::runLogic()); }
template <uint32_t Bit>
bool logAttribute() { return readFileAttribute(Bit); }

// The command form does the same work as logCopy and drops the result; a program that wants the
// outcome uses the logic form.
void cmdCopy() { copyReadFileToWriteFile(); }
bool logCopy() { return copyReadFileToWriteFile(); }
void cmdMove() { moveReadFileToWriteFile(); }
bool logMove() { return moveReadFileToWriteFile(); }
void cmdAlias() { writeAlias(readTextOperand()); }
void txtAlias(Text& out) { out = readAlias(); }

using compiler::Context;

// F is deduced, so the handler is passed on with its exact signature, which is what tells a
// command from a number, logic or text handler.
template <class F>
void attach(int id, Context c, F h) {
    compiler::attachHandler(id, c, compiler::slot::kMain, h);
}

// One element id serves both directions: as a command it sets or writes, as a number it gets or
// reads. The context decides which handler is used.
void attachValue(int id, void (*command)(), engine::Number (*number)()) {
    attach(id, Context::Command, command);
    attach(id, Context::Number, number);
}

void attachText(int id, void (*command)(), void (*text)(Text&)) {
    attach(id, Context::Command, command);
    attach(id, Context::Text, text);
}

// A null command leaves the element without a command form, so that it can be read but not set.
void attachLogic(int id, void (*command)(), bool (*logic)()) {
    if (command) attach(id, Context::Command, command);
    attach(id, Context::Logic, logic);
}

// Each pair must agree on width, signedness and encoding, since a program reads back with the
// second handler what it wrote with the first.
void registerNamesAndNumbers() {
    attachText(448, cmdReadName, txtReadName);
    attachText(449, cmdWriteName, txtWriteName);
    attachValue(481, cmdReadOffset, numReadOffset);
    attachValue(482, cmdWriteOffset, numWriteOffset);
    attachLogic(509, cmdFileError, logFileError);
    attachValue(510, cmdTextLength, numTextLength);
    attachLogic(729, cmdUnicode, logUnicode);
    attachValue(466, cmdByteSigned, numByteSigned);
    attachValue(467, cmdByteUnsigned, numByteUnsigned);
    attachValue(468, cmdWordSigned, numWordSigned);
    attachValue(469, cmdWordUnsigned, numWordUnsigned);
    attachValue(514, cmdTripleSigned, numTripleSigned);
    attachValue(515, cmdTripleUnsigned, numTripleUnsigned);
    attachValue(470, cmdDwordSigned, numDwordSigned);
    attachValue(471, cmdDwordUnsigned, numDwordUnsigned);
    attachValue(472, cmdFloat, numFloat);
    attachValue(473, cmdDouble, numDouble);
    attachText(474, cmdTextZero, txtTextZero);
    attachText(475, cmdTextLine, txtTextLine);
    attachText(476, cmdTextFixed, txtTextFixed);
}

void registerOperationsByName() {
    attachValue(462, cmdTime<FileTimeKind::Creation>, numTime<FileTimeKind::Creation>);
    attachValue(463, cmdTime<FileTimeKind::LastAccess>, numTime<FileTimeKind::LastAccess>);
    attachValue(464, cmdTime<FileTimeKind::LastWrite>, numTime<FileTimeKind::LastWrite>);
    attachValue(508, cmdSize, numSize);
    attachLogic(454, cmdAttribute<kAttrReadOnly>, logAttribute<kAttrReadOnly>);
    attachLogic(455, cmdAttribute<kAttrHidden>, logAttribute<kAttrHidden>);
    attachLogic(456, cmdAttribute<kAttrSystem>, logAttribute<kAttrSystem>);
    attachLogic(458, cmdAttribute<kAttrArchive>, logAttribute<kAttrArchive>);
    // The directory, temporary, compressed and offline attributes can only be queried, hence the
    // null commands.
    attachLogic(457, nullptr, logAttribute<kAttrDirectory>);
    attachLogic(459, nullptr, logAttribute<kAttrTemporary>);
    attachLogic(460, nullptr, logAttribute<kAttrCompressed>);
    attachLogic(461, nullptr, logAttribute<kAttrOffline>);
    attachLogic(450, cmdCopy, logCopy);
    attachLogic(451, cmdMove, logMove);
    attachText(751, cmdAlias, txtAlias);
}

}  // namespace

// The two groups use different element ids, so neither replaces a handler of the other.
void registerDataFileHandlers() {
    registerNamesAndNumbers();
    registerOperationsByName();
}

}  // namespace kesto::files
