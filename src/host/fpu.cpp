// x87 control word access.
#include "host/fpu.h"

namespace kesto::host {

#if defined(__x86_64__) || defined(__i386__)
// Reads and writes the x87 control word with inline assembly, and does nothing off x86.
uint16_t fpuControlWord() {
    uint16_t word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

void setFpuControlWord(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }
#else
uint16_t fpuControlWord() { return 0; }
void setFpuControlWord(uint16_t) {}
#endif

void setExtendedPrecision() {
#if defined(__x86_64__) || defined(__i386__)
    uint16_t word = fpuControlWord();
    // Both fields are cleared before they are set, other bits kept: 0x027F becomes 0x037F.
    word = static_cast<uint16_t>((word & ~(kPrecisionMask | kRoundingMask)) | kPrecision64 | kRoundNearest);
    setFpuControlWord(word);
#endif
}

}  // namespace kesto::host
