// Fusing just-emitted items into the engine's fused kinds (engine/fused.h):
// two-operand operators with variable or constant operands, inc and dec of
// a variable, x = y, and x = op(x, e) as an update in place. Each step only
// rewrites the items of the element it was given; removeItem takes one item
// out of the array and keeps the compiler's own item indices right.
#pragma once
#include <cstdint>

namespace kesto::compiler {

using RemoveItem = void (*)(int32_t index);

// A block element with two number operands, compiled in the number or the
// logic context: header, then the operands at header + 1 and at second, up
// to the end of the array. An add, subtract, multiply or divide of a held
// operand and a fused one of those four becomes a nest (engine/fused_nest.h).
void fuseTwoOperands(int32_t header, int32_t second, int elementId, bool logic, RemoveItem removeItem);
// inc or dec (an operand element) emitted from item i to the end.
void fuseStep(int32_t i, int elementId);
// The assignment of a number variable (form 0 global, 1 global list element,
// 2 local) at item i, its operand following: x = y, x = op(x, e) and
// x = a nest; a list element = op(x, y) of variables and constants.
void fuseUpdate(int32_t i, int form, RemoveItem removeItem);

// A while loop or an if at item i, its condition following: a two-operand
// comparison of variables and constants moves into the while or if item.
void fuseLoop(int32_t i, RemoveItem removeItem);
void fuseIf(int32_t i, RemoveItem removeItem);

// The assignment of a logic variable (form 0 global, 1 global list element,
// 2 local of the frame) at item i from the constant true or false.
void fuseLogicConstant(int32_t i, int form);

// A number argument pushed by item i, its operand following: op(x, y) of
// variables and constants.
void fusePush(int32_t i);
// A command or number call at item i whose frame was just compiled; totals
// are the entries it pushes per store kind (9: list records).
void fuseCall(int32_t i, const int32_t (&totals)[10]);

}  // namespace kesto::compiler
