// Floating-point unit mode of the whole run: x87 with a 64-bit mantissa and
// round-to-nearest, so long double arithmetic carries full extended precision.
#pragma once
#include <cstdint>

namespace kesto::host {

// Sets the precision-control field to 64 bits and rounding to nearest, and
// leaves the exception masks as they are. A no-op off x86.
void setExtendedPrecision();
// The x87 control word (0 off x86).
uint16_t fpuControlWord();
void setFpuControlWord(uint16_t word);

inline constexpr uint16_t kPrecisionMask = 0x0300;
inline constexpr uint16_t kPrecision64 = 0x0300;
inline constexpr uint16_t kRoundingMask = 0x0C00;
inline constexpr uint16_t kRoundNearest = 0x0000;

}  // namespace kesto::host
