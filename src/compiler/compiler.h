// The compiler: turns the PROGRAM forest into one contiguous run of items
// per function body, then one item that calls the main function. Every
// compile function takes an element index and says whether it emitted
// anything; an element that does not compile leaves no items.
#pragma once
#include <cstdint>
#include <functional>

#include "compiler/catalogue.h"
#include "compiler/item_array.h"
#include "container/format.h"

namespace kesto::compiler {

extern ItemArray items;
extern int32_t mainEntry;

// Compiles the loaded program (the loader's forests and stores).
void compileProgram();

// compileProgram in its steps, for a caller that holds one top-level
// subtree of PROGRAM at a time (loader::loadProgramWindow): startProgram;
// noteElement for every PROGRAM record in order; compileBody for each
// top-level element in order, with its subtree held; finishProgram. A body
// reads no PROGRAM element outside its subtree. With link false, calls keep
// the PROGRAM index of their body, and no body's subtree need be held.
void startProgram();
void noteElement(const container::ElementRecord& r);
void compileBody(int32_t top);
// Lets go of the items compiled so far (a caller that only wants the drops).
void discardItems();
void finishProgram(bool link);

bool compileStatement(int32_t e);
bool compileExpression(Context c, int32_t e);

// Why the compiler leaves an element out of the program.
enum class DropReason : uint8_t {
    Unknown,       // a type id the catalogue does not know
    WrongContext,  // has no form where it stands
    Unsupported,   // has a form there, but this run-time has no handler for it
    NoValue,       // a variable or list without a value entry
    NotCallable,   // a call of no function, or of one without a result of the wanted type
    NotArgument,   // a child of a call that is none of the callee's parameters
    NotOperand,    // a child that is neither an operand nor a parameter of its parent
    Incomplete,    // an operand or parameter it needs is missing
    TooDeep,       // nested deeper than the compiler's limit
};

// What became of the dropped element.
enum class DropEffect : uint8_t {
    Removed,    // left out (a statement, an operand, a case value, an argument)
    Defaulted,  // replaced by the default of its parameter or argument
};

// One element the compiler dropped, and the element whose failure is the
// reason: the element itself or one nested inside it. Indices are PROGRAM
// forest indices; each context is where that element stood.
struct Drop {
    int32_t element;
    Context context;
    int32_t cause;
    Context causeContext;
    DropReason reason;
    DropEffect effect;
};

// Told of every drop while compileProgram runs; empty (the run-time's
// default for containers): drops stay silent.
using DropSink = std::function<void(const Drop&)>;
void setDropSink(DropSink sink);

// Elements nested deeper than this many levels do not compile.
constexpr int32_t kMaxNesting = 256;

// Result codes of calls: 20000 + the variable type of the result.
constexpr int32_t resultNone = 20047;

}  // namespace kesto::compiler
