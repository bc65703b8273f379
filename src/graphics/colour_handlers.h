// The colour functions of the language as handlers, and the colour constant,
// which the compiler evaluates once.
#pragma once
#include <cstdint>

namespace kesto::gfx {

// The colour number of a colour constant whose element names its icon by
// data section 9 (PICTURE) and data index; white when that is not an entry
// of the icon table. Unpacks the icon. Needs the colour tables.
double colourConstantOf(int32_t dataSection, int32_t dataIndex);

void registerColourHandlers();

}  // namespace kesto::gfx
