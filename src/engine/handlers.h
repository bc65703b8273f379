// The engine's own handlers, which the compiler emits for structure,
// constants, variables, frames and calls.
#pragma once
#include "engine/items.h"

namespace kesto::engine {

// Blocks and control flow.
void hBlock();
void hBlockOne();
void hNoOp();
void hIf();
void hWhile();
void hRepeat();
void hBreak();
void hReturn();
void hWaitSeconds();
void hWaitTick();

// Calls and list frames. A call's creation and destruction blocks run every
// item whatever the flags, so each store has the same length after the call
// as before it even when the program ends inside the call.
void hFrameBlock();
void callCommand();
void callInFrame();
void pushListCopy();
void popLists();

// Constants.
Number hNumberConstant();  // the item's a and b hold the double
bool hTrue();
bool hFalse();

// Lists through a declaration: b is the list record (global) or its
// ordinal from the end of the list store (local).
void hSetListIndexGlobal();
void hSetListIndexLocal();
void hSetListIncrementGlobal();
void hSetListIncrementLocal();
Number hListIndexGlobal();
Number hListIndexLocal();
Number hListIncrementGlobal();
Number hListIncrementLocal();

// Per value type (by store kind, see values/stores.h): the handlers of its
// variables, frames and calls. Filled by the subsystem that defines the
// type; a null entry means that type's variables do not compile yet.
struct TypeHandlers {
    Handler read[4];    // global, global list element, local, local list element
    Handler assign[4];  // same forms
    // A local the compiler proved inside every frame its body runs in: read
    // and written without a check of the offset (null: numbers and logic
    // only have them).
    Handler readInFrame, assignInFrame;
    Handler pushCopy, pushCopies, pushArgument, pop;
    Handler valueCall;
    Handler caseOf;
    Handler emptyValue;  // the parameter default of the type (null: none)
};
extern TypeHandlers typeHandlers[9];

// Fills the entries of the types the engine knows (numbers, logic, texts).
void registerCoreTypeHandlers();

}  // namespace kesto::engine
