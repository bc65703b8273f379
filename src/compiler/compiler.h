// The compiler: turns the PROGRAM forest into one contiguous run of items
// per function body, then one item that calls the main function. Every
// compile function takes an element index and says whether it emitted
// anything; an element that does not compile leaves no items.
#pragma once
#include <cstdint>

#include "compiler/catalogue.h"
#include "compiler/item_array.h"

namespace kesto::compiler {

extern ItemArray items;
extern int32_t mainEntry;

// Compiles the loaded program (the loader's forests and stores).
void compileProgram();

bool compileStatement(int32_t e);
bool compileExpression(Context c, int32_t e);

// Result codes of calls: 20000 + the variable type of the result.
constexpr int32_t resultNone = 20047;

}  // namespace kesto::compiler
