// The compiler: statements, expressions, blocks, operands, parameters,
// variables, calls, case-of and constants.
#include "compiler/compiler.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compiler/fusion.h"
#include "container/loader.h"
#include "engine/handlers.h"
#include "graphics/colour_handlers.h"
#include "values/text_store.h"

namespace kesto::compiler {

// Turns the loaded program trees into one flat item array in which an element's header item comes
// directly before the items of its operands. compileProgram clears the shared state, compiles the
// top-level trees as statement blocks, adds the start call and then patches the body references of
// calls. compileStatement and compileExpression recurse into one another, and an attempt that
// fails takes back the items it added. File-level state carries the stack depth of open calls, the
// calls still to patch and the first cause of a failure, so compiling is not reentrant and depends
// on the order of steps.
ItemArray items;
// Item index of the start call, which is added after the bodies; 0 when that call does not
// compile.
int32_t mainEntry = 0;

namespace {

using loader::globals;
using loader::locals;
using loader::program;
using values::listStore;

// Slots 0 to 8 are the store kinds, so the lists take slot 9 here and in a call's totals.
constexpr int kLists = 9;  // pending/total slot of the list records
// Values already pushed for calls still being compiled, per store kind. Locals are addressed with
// this count added: after two number pushes, a number local at offset 1 is reached at 3 while the
// next argument compiles. compileFrame leaves the counts as it found them on success, and
// compileCall restores them on failure.
int32_t pending[10];
// Indices of call items whose field a still holds a program index; compileProgram turns it into an
// item index at the end.
std::vector<int32_t, mem::Allocator<int32_t>> callItems;

// Ids as they are stored in the elements, so they cannot be renumbered here. Types without a rule
// of their own in this code go through the catalogue's forms.
enum TypeId : int32_t {
    tGroup = 1, tIf = 2, tIfCond = 3, tThen = 4, tElse = 5, tWhile = 6, tWhileCond = 7,
    tBody = 8, tBreak = 9, tCase = 11, tCaseExpr = 12, tCaseOn = 13, tCaseEqu = 14,
    tDefault = 15, tNum = 16, tFunction = 47, tOutput = 54, tList = 56, tTextConst = 64,
    tReturn = 73, tWait = 122, tRepeat = 247, tRepeatNum = 248, tListSize = 255,
    tListIndex = 256, tListIncrement = 257, tColourConstant = 301,
};

// Store kind of each expression context (Command has none).
constexpr int kindOf(Context c) {
    // The kind is the context's enum value less one: Number (1) gives 0, Music (9) gives 8. It
    // indexes storeSlot, typeHandlers and pending alike, so the order here must match all of them.
    switch (c) {
        case Context::Number: return 0;
        case Context::Logic: return 1;
        case Context::Text: return 2;
        case Context::Icon: return 3;
        case Context::Map: return 4;
        case Context::Picture: return 5;
        case Context::Sprite: return 6;
        case Context::Sound: return 7;
        case Context::Music: return 8;
        default: return -1;
    }
}
// Inverse of kindOf. The array is read unchecked, so kind must be 0 to 8; Command's -1 must not
// get here.
constexpr Context contextOfKind(int kind) {
    constexpr Context byKind[9] = {Context::Number, Context::Logic, Context::Text, Context::Icon, Context::Map,
                                   Context::Picture, Context::Sprite, Context::Sound, Context::Music};
    return byKind[kind];
}
// The element type that refers to a variable of this kind. Added to 20000 it also names the result
// a call must deliver, so a number call asks for 20043.
constexpr int32_t variableTypeOfKind(int kind) {
    constexpr int32_t types[9] = {43, 63, 51, 44, 48, 246, 49, 45, 46};
    return types[kind];
}

// A store without a count is taken as empty, which makes every variable lookup in it fail.
int32_t storeCount(int kind) {
    const values::StoreSlot& slot = values::storeSlot(kind);
    return slot.count ? *slot.count : 0;
}

const loader::ElementRecord& rec(int32_t e) { return program.rec(e); }
int32_t typeOf(int32_t e) { return program.rec(e).typeId; }
// The subtree size includes the element itself, so a leaf has 1. When this holds, e + 1 is the
// first child, and callers compile it without further lookup.
bool hasChildren(int32_t e) { return program.at(e).subtreeSize > 1; }
bool usable(int32_t e) { return program.valid(e) && !program.rec(e).switchedOff(); }

// Direct children in order: each follows the previous one's subtree.
template <class F>
void forEachChild(const loader::Forest& f, int32_t e, F&& visit) {
    // With e at 5 and a first child at 6 whose subtree ends at 9, the next child is 9. Returning
    // false from visit stops the walk.
    for (int32_t c = e + 1; c < f.end(e); c = f.end(c))
        if (!visit(c)) return;
}
// First direct child of type t that has children, or -1.
int32_t findParameterChild(int32_t e, int32_t t, int32_t after = -1) {
    int32_t found = -1;
    // A childless parameter element is passed over, so a later one of the same type can still be
    // found.
    forEachChild(program, e, [&](int32_t c) {
        if (c > after && typeOf(c) == t && hasChildren(c)) found = c;
        return found < 0;
    });
    return found;
}

bool compileIn(Context c, int32_t e) { return c == Context::Command ? compileStatement(e) : compileExpression(c, e); }

// Programs from outside can nest elements as deeply as their container
// holds. The compiler recurses once per level, and the items it emits are
// run by handlers that recurse the same way, 200 calls deep at most; an
// element nested deeper than this does not compile, so neither compiling
// nor running can exhaust the machine stack. The editor's programs stay far
// below it (kMaxNesting).
int32_t nesting = 0;

// Counts for as long as it is in scope, so the early returns of the compile functions cannot leave
// the count too high.
struct NestingLevel {
    NestingLevel() { ++nesting; }
    ~NestingLevel() { --nesting; }
    // The current level is already counted, so an element at exactly kMaxNesting still compiles.
    bool tooDeep() const { return nesting > kMaxNesting; }
};

// --- drops ---------------------------------------------------------------------

// A failing element notes why; the first note since the last drop is the
// innermost one, the cause. Where a failure stops spreading (a statement
// left out of its block, a parameter that takes its default) the dropped
// element is reported with that cause. A success forgets failures that
// were tried and given up silently.
DropSink dropSink;
// An element of -1 means that nothing is noted, which is how fail and absorb tell a fresh state.
struct Failure {
    int32_t element = -1;
    Context context = Context::Command;
    DropReason reason = DropReason::Unknown;
};
Failure failure;
// Drops of a trial compile wait here until the trial is kept.
std::vector<Drop>* trialDrops = nullptr;

// Keeps an earlier note, because inner elements fail before the ones around them and theirs is the
// real cause. It returns false so that callers can fail in one statement.
bool fail(int32_t e, Context c, DropReason reason) {
    if (failure.element < 0) failure = {e, c, reason};
    return false;
}

void report(const Drop& d) {
    if (trialDrops) trialDrops->push_back(d);
    else if (dropSink) dropSink(d);
}

// Reports only if a cause was noted: a switched-off element fails without a note and so vanishes
// silently. The note is cleared in either case, or the next failure would be blamed on this one.
void absorb(int32_t e, Context c, DropEffect effect) {
    if (failure.element >= 0) report({e, c, failure.element, failure.context, failure.reason, effect});
    failure = {};
}

// Looks through all slots because a form may fill only some of them, for example the one for local
// variables but not slot 0.
bool hasAnyHandler(const Form& form) {
    for (int s = 0; s < kHandlerSlots; ++s)
        if (form.handler(s)) return true;
    return false;
}

// The reason of an element that failed without a more precise note.
DropReason reasonOf(int32_t e, Context c) {
    const int32_t type = typeOf(e);
    if (!findById(type)) return DropReason::Unknown;
    const Form* form = findForm(type, c);
    // Constants and literals are emitted without a handler of their own, so having none does not
    // make them unsupported.
    if (form && form->pattern != Pattern::Constant && form->pattern != Pattern::Literal && !hasAnyHandler(*form))
        return DropReason::Unsupported;
    switch (type) {
        case tIf: case tWhile: case tRepeat: case tCase: return DropReason::Incomplete;
        default: break;
    }
    // A form that exists but failed lacks something it needs; without a form the element does not
    // belong in this context.
    return form ? DropReason::Incomplete : DropReason::WrongContext;
}

// --- blocks, operands, parameters ------------------------------------------

void walkBlockChildren(int32_t e, Context c, int32_t header, std::vector<int32_t>& starts) {
    // Adds the compiled children behind the header and records where each begins. The header's a
    // starts at -1 and grows by one per child, so it ends as the number of operands less one.
    forEachChild(program, e, [&](int32_t child) {
        if (typeOf(child) == tGroup && hasChildren(child)) {
            const NestingLevel level;  // groups nest without a statement of their own
            if (!level.tooDeep()) walkBlockChildren(child, c, header, starts);  // a group stands for its children
            else fail(child, c, DropReason::TooDeep), absorb(child, c, DropEffect::Removed);
            return true;
        }
        // Neither an empty group nor a branch's values are lost: nothing to compile or report.
        if ((typeOf(child) == tGroup && !hasChildren(child)) || (typeOf(child) == tCaseEqu && typeOf(e) == tCaseOn))
            return true;
        // The start must be taken before compiling, since one child can add many items.
        const int32_t s = items.count();
        if (compileIn(c, child)) {
            ++items[header].a;
            starts.push_back(s);
        } else {
            absorb(child, c, DropEffect::Removed);
        }
        return true;
    });
}

// Takes item i out of the array; the items after it move down by one.
void removeItem(int32_t i) {
    // Only callItems is corrected here. Start indices held by callers and distances already stored
    // in items are not, so whoever removes an item must account for them.
    const int32_t n = items.count();
    for (int32_t k = i; k + 1 < n; ++k) items[k] = items[k + 1];
    items.takeBack(n - 1);
    // Calls behind the gap moved down with the rest; without this, compileProgram would patch the
    // wrong items.
    for (int32_t& call : callItems)
        if (call > i) --call;
}

// fuseId: the element type whose two-operand form may fuse (-1: none);
// fuseLogic: the block is a logic element over number operands.
bool compileBlock(int32_t e, Context c, Handler several, Handler single, int fuseId = -1, bool fuseLogic = false) {
    // The handler for several operands is provisional, as the number that compile is known only
    // after the walk.
    const int32_t header = items.add(several, -1);
    std::vector<int32_t> starts;
    walkBlockChildren(e, c, header, starts);
    // Distance from an operand's first item to the end of the block. With a header at 10 and
    // operands at 11 and 14 ending at 16, the jumps are 5 and 2. They can be set only when all
    // operands are in place.
    for (int32_t s : starts) items[s].jump = items.count() - s;
    // -1 means no operand compiled and 0 means exactly one, which gets the shorter handler.
    if (items[header].a == -1) {
        if (c != Context::Command) {  // only statement blocks may be empty
            items.takeBack(header);
            return false;
        }
        // The header stays as a no-op, so a statement block always occupies at least one item and
        // never fails.
        items[header].handler = &engine::hNoOp;
    } else if (items[header].a == 0) {
        items[header].handler = single;
    } else if (fuseId >= 0 && starts.size() == 2 && c == Context::Number) {
        // Fusion may take items out, so it comes after the jumps are set and before an enclosing
        // element measures its own distances.
        fuseTwoOperands(header, starts[1], fuseId, fuseLogic, &removeItem);
    }
    return true;
}

bool compileStatementBlock(int32_t e) { return compileBlock(e, Context::Command, &engine::hBlock, &engine::hBlockOne); }

// Emits a branch or loop body, or a no-op when it is missing, so the items of the parent keep a
// fixed order. The first item's jump holds the length of the body: a body of four items gets 4.
void compileSubBlock(int32_t e, int32_t parameterType) {
    const int32_t i = items.count();
    const int32_t child = findParameterChild(e, parameterType);
    if (child < 0 || !compileStatementBlock(child)) items.add(&engine::hNoOp);
    items[i].jump = items.count() - i;
}

// Puts the item first and its operand directly behind it. Only the first child is tried; if it
// fails, the item is taken back and the noted cause is left for the caller to report.
bool compileOperand(int32_t e, Handler h, int32_t a, int32_t b, Context c) {
    const int32_t i = items.add(h, a, b);
    if (hasChildren(e) && compileExpression(c, e + 1)) return true;
    items.takeBack(i);
    return false;
}

// The type's default when no parameter child compiles; false for the types
// without one.
bool addDefault(Context c, double value) {
    // Only numbers and logic use the value. The other types add an item that yields their fixed
    // default, and a missing handler counts as failure with nothing added.
    switch (c) {
        case Context::Number: items.addConstant(&engine::hNumberConstant, value); return true;
        case Context::Logic: items.add(value != 0 ? Handler(&engine::hTrue) : Handler(&engine::hFalse)); return true;
        case Context::Map: {
            const Handler h = engine::typeHandlers[4].read[0];
            if (!h.any) return false;
            items.add(h, 0);  // the main map
            return true;
        }
        case Context::Text: case Context::Icon: case Context::Picture: case Context::Sound: {
            const Handler h = engine::typeHandlers[kindOf(c)].emptyValue;
            if (!h.any) return false;
            items.add(h);
            return true;
        }
        default: return false;
    }
}

// Tries the children of the parameter type in order until one compiles, and otherwise adds the
// default. Parameters are thus emitted in the order of the calls, wherever their children stand in
// the tree.
bool compileParameter(int32_t e, int32_t parameterType, Context c, double defaultValue) {
    bool done = false;
    int32_t tried = -1;
    // The value is the first child of the parameter child, hence child + 1. tried remembers the
    // last one that was attempted, for the report.
    forEachChild(program, e, [&](int32_t child) {
        if (typeOf(child) == parameterType && hasChildren(child)) done = compileExpression(c, tried = child + 1);
        return !done;
    });
    if (done) return true;
    // The default comes before the report: if there is none, the whole element fails and the noted
    // cause must survive for it.
    if (!addDefault(c, defaultValue)) return false;
    if (tried >= 0) absorb(tried, c, DropEffect::Defaulted);
    return true;
}

// --- variables and lists -----------------------------------------------------

struct VariableAccess {
    int form;  // engine::TypeHandlers read/assign index
    int32_t a, b;
    bool inFrame = false;  // form 2 within every frame of the body (see bodyFrames)
};

// --- the frames bodies run in ---------------------------------------------------

// Entries per value store kind that a call's frame pushes.
using FrameSize = std::array<int64_t, 9>;

// For each top-level body, the entries that every frame it runs in holds
// above the frame's start: the least over the calls that can reach it, none
// for a local definition's body (it runs in its caller's frame) or a body no
// call reaches. A local whose offset lies within them, counted with what the
// body itself has pushed for calls in progress, is read and written without
// a check.
std::unordered_map<int32_t, FrameSize> bodyFrames;
FrameSize currentFrame{};

// As compileFrame pushes them: every variable of the definition's subtree,
// a list's variable with one entry per element.
FrameSize frameOf(int32_t definition) {
    FrameSize f{};
    for (int32_t j = definition; j < locals.end(definition); ++j) {
        const int kind = values::storeKindOfVariable(locals.rec(j).typeId);
        if (kind < 0 || kind >= 9) continue;
        const loader::ElementInfo& info = locals.at(j);
        const bool inList = info.listIndex >= 0 && info.listIndex < listStore.count();
        f[kind] += inList ? listStore[info.listIndex].size : 1;
    }
    return f;
}

void noteBody(int32_t body, const FrameSize& f) {
    auto [at, added] = bodyFrames.try_emplace(body, f);
    if (!added)
        for (int k = 0; k < 9; ++k) at->second[k] = std::min(at->second[k], f[k]);
}

void noteDefinition(int32_t definition) {
    if (locals.valid(definition) && locals.rec(definition).dataSection == 4)
        noteBody(locals.at(definition).valueIndex, frameOf(definition));
}

// An element that may compile as a call, as findCallee resolves it.
void noteCallSite(const loader::ElementRecord& r) {
    if (r.typeId != tFunction) return;
    if (r.refSection == 2 && globals.valid(r.refIndex) && globals.rec(r.refIndex).dataSection == 3) {
        noteDefinition(globals.at(r.refIndex).valueIndex);
    } else if (r.refSection == 3 && locals.valid(r.refIndex) && locals.rec(r.refIndex).dataSection == 4) {
        noteBody(locals.at(r.refIndex).valueIndex, FrameSize{});
    }
}

FrameSize frameOfBody(int32_t top) {
    const auto at = bodyFrames.find(top);
    return at == bodyFrames.end() ? FrameSize{} : at->second;
}

bool withinFrame(int kind, int32_t offset) { return offset >= 1 && offset <= currentFrame[kind] + pending[kind]; }

bool resolveVariable(int32_t e, int kind, VariableAccess& out) {
    const loader::ElementRecord& r = rec(e);
    const int32_t entries = storeCount(kind);
    if (r.refSection == 2) {
        if (!globals.valid(r.refIndex)) return false;
        const loader::ElementInfo& g = globals.at(r.refIndex);
        if (g.valueIndex < 0 || g.valueIndex >= entries) return false;
        if (g.listIndex < 0) {
            out = {0, g.valueIndex, -1};
            return true;
        }
        // Every entry the list can reach must exist.
        if (g.listIndex >= listStore.count() || g.valueIndex + listStore[g.listIndex].size > entries) return false;
        out = {1, g.valueIndex, g.listIndex};
        return true;
    }
    if (r.refSection == 3) {
        if (!locals.valid(r.refIndex)) return false;
        const loader::ElementInfo& l = locals.at(r.refIndex);
        if (l.valueIndex < 0 || l.valueIndex >= entries || l.localOffset < 0) return false;
        const int32_t offset = l.localOffset + pending[kind];
        if (l.listIndex < 0) {
            out = {2, offset, -1, withinFrame(kind, offset)};
            return true;
        }
        if (l.listOrdinal < 0) return false;
        out = {3, offset, l.listOrdinal + pending[kLists]};
        return true;
    }
    return false;
}

bool compileVariableRead(int32_t e, int kind) {
    VariableAccess v;
    if (!resolveVariable(e, kind, v)) return fail(e, contextOfKind(kind), DropReason::NoValue);
    const engine::TypeHandlers& t = engine::typeHandlers[kind];
    const Handler h = v.inFrame && t.readInFrame.any ? t.readInFrame : t.read[v.form];
    if (!h.any) return fail(e, contextOfKind(kind), DropReason::Unsupported);
    items.add(h, v.a, v.b);
    return true;
}

bool compileAssignment(int32_t e, int kind) {
    VariableAccess v;
    if (!resolveVariable(e, kind, v)) return fail(e, Context::Command, DropReason::NoValue);
    const engine::TypeHandlers& t = engine::typeHandlers[kind];
    const Handler h = v.inFrame && t.assignInFrame.any ? t.assignInFrame : t.assign[v.form];
    if (!h.any) return fail(e, Context::Command, DropReason::Unsupported);
    const int32_t start = items.count();
    if (!compileOperand(e, h, v.a, v.b, contextOfKind(kind))) return false;
    // Fused items write their local unchecked: only one of the frame.
    if (kind == 0 && (v.form != 2 || v.inFrame)) fuseUpdate(start, v.form, &removeItem);
    if (kind == 1 && (v.form != 2 || v.inFrame)) fuseLogicConstant(start, v.form);
    return true;
}

// The list a declaration belongs to: record index (global) or ordinal
// (local, with the lists already pushed by an enclosing call).
struct ListAccess {
    bool local;
    int32_t b;
    int32_t size;
};

// Unlike resolveVariable this needs no valid value entry, only the list. Its size is read from the
// loaded list record for locals too.
bool resolveList(int32_t e, ListAccess& out) {
    const loader::ElementRecord& r = rec(e);
    if (r.refSection == 2 && globals.valid(r.refIndex)) {
        const int32_t li = globals.at(r.refIndex).listIndex;
        if (li < 0 || li >= listStore.count()) return false;
        out = {false, li, listStore[li].size};
        return true;
    }
    if (r.refSection == 3 && locals.valid(r.refIndex)) {
        const loader::ElementInfo& l = locals.at(r.refIndex);
        if (l.listOrdinal < 0 || l.listIndex < 0 || l.listIndex >= listStore.count()) return false;
        out = {true, l.listOrdinal + pending[kLists], listStore[l.listIndex].size};
        return true;
    }
    return false;
}

bool compileListFunction(int32_t e) {
    ListAccess l;
    if (!resolveList(e, l)) return fail(e, Context::Number, DropReason::NoValue);
    switch (typeOf(e)) {
        // The size is fixed at compile time and becomes a plain constant; index and increment are
        // read at run time.
        case tListSize: items.addConstant(&engine::hNumberConstant, l.size); return true;
        case tListIndex: items.add(l.local ? &engine::hListIndexLocal : &engine::hListIndexGlobal, 0, l.b); return true;
        default: items.add(l.local ? &engine::hListIncrementLocal : &engine::hListIncrementGlobal, 0, l.b); return true;
    }
}

bool compileListStatement(int32_t e) {
    ListAccess l;
    if (!resolveList(e, l)) return fail(e, Context::Command, DropReason::NoValue);
    const bool index = typeOf(e) == tListIndex;
    const Handler h = index ? Handler(l.local ? &engine::hSetListIndexLocal : &engine::hSetListIndexGlobal)
                            : Handler(l.local ? &engine::hSetListIncrementLocal : &engine::hSetListIncrementGlobal);
    return compileOperand(e, h, 0, l.b, Context::Number);
}

// --- calls -------------------------------------------------------------------

// The callee's local definition, or -1. A local-definition call of the
// current frame is emitted here directly (inFrame set).
int32_t findCallee(int32_t e, int32_t result, bool& inFrame) {
    inFrame = false;
    // An element of -1 stands for the start of the program, whose definition is the first entry of
    // locals.
    if (e < 0) return 0;
    const loader::ElementRecord& r = rec(e);
    if (r.refSection == 2) {
        if (!globals.valid(r.refIndex) || globals.rec(r.refIndex).dataSection != 3) return -1;
        return globals.at(r.refIndex).valueIndex;
    }
    if (r.refSection == 3 && result == resultNone) {
        if (!locals.valid(r.refIndex) || locals.rec(r.refIndex).dataSection != 4) return -1;
        const int32_t body = locals.at(r.refIndex).valueIndex;
        if (!program.valid(body)) return -1;
        // A call within the frame pushes no locals, so a single item is enough. It is still
        // recorded, because its body index needs patching like that of other calls.
        callItems.push_back(items.add(&engine::callInFrame, body));
        inFrame = true;
    }
    return -1;
}

// The result variable's local offset, or -1.
int32_t findResultOffset(int32_t definition, int32_t result) {
    int32_t output = -1;
    forEachChild(locals, definition, [&](int32_t c) {
        if (locals.rec(c).typeId == tOutput) output = c;
        return output < 0;
    });
    if (output < 0) return -1;
    // result is 20000 plus a variable type, so 20043 looks for the first type 43 in the output's
    // subtree.
    for (int32_t j = output; j < locals.end(output); ++j)
        if (locals.rec(j).typeId == result - 20000) return locals.at(j).localOffset;
    return -1;
}

// The call-site argument for local j: a direct child of the call that
// refers to j and has children.
int32_t findArgument(int32_t e, int32_t j) {
    // Arguments are matched by the local they refer to, not by position, so their order at the
    // call site does not matter; the first match wins.
    int32_t found = -1;
    forEachChild(program, e, [&](int32_t c) {
        const loader::ElementRecord& r = rec(c);
        if (r.refSection == 3 && r.refIndex == j && hasChildren(c)) found = c;
        return found < 0;
    });
    return found;
}

// Emits the push of one local of the callee: the value of its argument, or else a copy of its
// initial value. False means that the needed copy handler is missing, and compileCall then undoes
// the whole call.
bool addPush(int32_t e, int32_t j, int kind, int32_t (&totals)[10]) {
    const loader::ElementInfo& info = locals.at(j);
    const bool inList = info.listIndex >= 0 && info.listIndex < listStore.count();
    const int32_t m = inList ? listStore[info.listIndex].size : 1;
    const engine::TypeHandlers& h = engine::typeHandlers[kind];
    bool pushed = false;
    // Only a single value can be passed. A list of two or more entries is pushed as a copy of its
    // initial values.
    if (e >= 0 && m == 1 && hasChildren(e)) {
        const int32_t arg = findArgument(e, j);
        const int32_t push = items.count();
        pushed = arg >= 0 && h.pushArgument.any && compileOperand(arg, h.pushArgument, 0, -1, contextOfKind(kind));
        // For a push at 10 with its operand in 11 to 13, the count is 14 and the length 3.
        if (pushed) items[push].b = items.count() - push - 1;  // the operand's length, to skip it
        // A pushed argument of another kind also gets to absorb, but its success has cleared the
        // note, so nothing is reported.
        if (pushed && kind == 0) fusePush(push);
        else if (arg >= 0) absorb(arg + 1, contextOfKind(kind), DropEffect::Defaulted);
    }
    if (!pushed) {
        const Handler copy = m == 1 ? h.pushCopy : h.pushCopies;
        if (!copy.any) return false;
        items.add(copy, info.valueIndex, m == 1 ? -1 : m);
    }
    // Counted only after the argument was compiled: its own value is not on the stack while it is
    // evaluated, but it is for the next argument.
    pending[kind] += m;
    totals[kind] += m;
    return true;
}

// Emits two blocks, one that pushes the callee's locals and one that pops them. totals receives
// what was pushed per kind. On failure pending and the items are left half changed, and
// compileCall restores both.
bool compileFrame(int32_t e, int32_t definition, int32_t (&totals)[10]) {
    // Frame blocks run whole whatever the flags (see engine::hFrameBlock).
    const int32_t creation = items.add(&engine::hFrameBlock, -1);
    // Walks the whole subtree of the definition in index order, nested entries included; entries
    // that are neither variables nor lists take no room in the frame.
    for (int32_t j = definition; j < locals.end(definition); ++j) {
        const int32_t type = locals.rec(j).typeId;
        const int kind = values::storeKindOfVariable(type);
        if (kind >= 0) {
            if (!addPush(e, j, kind, totals)) return false;
        } else if (type == tList) {
            // This pushes the list record alone. The values of the list are pushed by the
            // variables that belong to it.
            items.add(&engine::pushListCopy, locals.at(j).listIndex);
            ++pending[kLists];
            ++totals[kLists];
        } else {
            continue;
        }
        // Same count as in a statement block, the number of entries less one, so a frame without
        // locals keeps -1.
        ++items[creation].a;
    }
    const int32_t destruction = items.add(&engine::hFrameBlock, -1);
    // One pop per kind takes all its values at once, so kinds without locals need no item.
    constexpr int popOrder[10] = {0, 2, 1, 3, 4, 5, 6, 7, 8, kLists};
    for (int k : popOrder) {
        if (totals[k] <= 0) continue;
        const Handler pop = k == kLists ? Handler(&engine::popLists) : engine::typeHandlers[k].pop;
        if (!pop.any) return false;
        items.add(pop, totals[k]);
        ++items[destruction].a;
        pending[k] -= totals[k];
    }
    return true;
}

// Children of a call that pass nothing: only references to the callee's
// locals are arguments.
void reportNonArguments(int32_t e, int32_t definition, Context c) {
    forEachChild(program, e, [&](int32_t child) {
        const loader::ElementRecord& r = rec(child);
        const bool argument = r.refSection == 3 && r.refIndex > definition && r.refIndex < locals.end(definition);
        if (!argument && usable(child)) report({child, c, child, c, DropReason::NotArgument, DropEffect::Removed});
        return true;
    });
}

// Emits the call item followed by its frame blocks. result is resultNone for a statement,
// otherwise 20000 plus the variable type of the wanted value.
bool compileCall(int32_t e, int32_t result) {
    const int resultKind = result == resultNone ? -1 : values::storeKindOfVariable(result - 20000);
    const Context c = resultKind < 0 ? Context::Command : contextOfKind(resultKind);
    bool inFrame;
    const int32_t definition = findCallee(e, result, inFrame);
    // Must be tested before the definition, which is -1 here although the call has been emitted.
    if (inFrame) return true;
    if (!locals.valid(definition) || locals.rec(definition).dataSection != 4) return fail(e, c, DropReason::NotCallable);
    const int32_t body = locals.at(definition).valueIndex;
    if (!program.valid(body)) return fail(e, c, DropReason::NotCallable);
    int32_t resultOffset = -1;
    Handler h = &engine::callCommand;
    if (result != resultNone) {
        const int kind = values::storeKindOfVariable(result - 20000);
        if (kind < 0 || locals.at(definition).subtreeSize <= 1) return fail(e, c, DropReason::NotCallable);
        resultOffset = findResultOffset(definition, result);
        h = engine::typeHandlers[kind].valueCall;
        if (resultOffset == -1) return fail(e, c, DropReason::NotCallable);
        if (!h.any) return fail(e, c, DropReason::Unsupported);
    }
    const int32_t start = items.count();
    int32_t saved[10];
    // compileFrame can fail after some pushes are counted; without this copy, later locals would
    // be addressed at the wrong offset.
    std::copy(std::begin(pending), std::end(pending), saved);
    // The body is a program index for now, as it may be compiled only later. A statement call
    // keeps -1 as its result offset.
    const int32_t call = items.add(h, body, resultOffset);
    int32_t totals[10] = {};
    if (!compileFrame(e, definition, totals)) {
        std::copy(std::begin(saved), std::end(saved), pending);
        items.takeBack(start);
        return fail(e, c, DropReason::Unsupported);
    }
    if (e >= 0) reportNonArguments(e, definition, c);
    fuseCall(call, totals);
    callItems.push_back(call);
    return true;
}

// --- case-of -----------------------------------------------------------------

bool compileSelector(int32_t e, int32_t caseItem, Context& type) {
    // The first type in which the selector compiles decides the case, so one that works both as a
    // number and as a text is compared as a number.
    constexpr Context order[] = {Context::Number, Context::Logic, Context::Icon, Context::Map, Context::Sprite,
                                 Context::Music, Context::Picture, Context::Sound, Context::Text};
    bool found = false;
    forEachChild(program, e, [&](int32_t c) {
        if (typeOf(c) != tCaseExpr || !hasChildren(c)) return true;
        for (Context t : order) {
            const Handler h = engine::typeHandlers[kindOf(t)].caseOf;
            if (!h.any) continue;
            // A selector that compiles in a later type was no mistake in
            // the earlier ones: only the kept trial's drops count.
            std::vector<Drop> drops;
            // The previous target is put back after the trial, so a case inside another case's
            // selector hands its drops to the outer trial.
            std::vector<Drop>* outer = std::exchange(trialDrops, &drops);
            found = compileExpression(t, c + 1);
            trialDrops = outer;
            if (found) {
                for (const Drop& d : drops) report(d);
                items[caseItem].handler = h;
                type = t;
                break;
            }
        }
        return !found;
    });
    return found;
}

// Lays out the case item, the selector, all values of all branches, the default block and then the
// branch blocks. The case item's a is the number of values, counted from 0 and not from -1 as in
// blocks.
bool compileCaseOf(int32_t e) {
    if (!hasChildren(e)) return false;
    // The handler is provisional; compileSelector replaces it with the one for the type it finds.
    const int32_t caseItem = items.add(engine::typeHandlers[0].caseOf, 0);
    Context type;
    if (!compileSelector(e, caseItem, type)) {
        items.takeBack(caseItem);
        return false;
    }
    std::vector<int32_t> branches, valueItems, blockStarts;
    forEachChild(program, e, [&](int32_t branch) {
        if (typeOf(branch) != tCaseOn || !hasChildren(branch)) return true;
        branches.push_back(branch);
        // The branch's block has no position yet, so its values carry the negative branch number,
        // which cannot be mistaken for a forward distance.
        const int32_t tag = -int32_t(branches.size());
        forEachChild(program, branch, [&](int32_t value) {
            if (typeOf(value) != tCaseEqu || !hasChildren(value)) return true;
            const int32_t first = items.count();
            if (compileExpression(type, value + 1)) {
                ++items[caseItem].a;
                valueItems.push_back(first);
                items[first].jump = tag;
            } else {
                absorb(value + 1, type, DropEffect::Removed);
            }
            return true;
        });
        return true;
    });
    blockStarts.push_back(items.count());
    // The default stands directly behind the last value and is added even when absent, as a no-op.
    compileSubBlock(e, tDefault);
    for (size_t k = 0; k < branches.size(); ++k) {
        const int32_t g = items.count();
        compileStatementBlock(branches[k]);  // never fails: an empty block is a no-op
        blockStarts.push_back(g);
        const int32_t tag = -int32_t(k + 1);
        // Replaces the tag by the distance to the block: a value at 12 in the second branch goes
        // from -2 to 18 when that block starts at 30. Several values of one branch lead to the
        // same block.
        for (int32_t v : valueItems)
            if (items[v].jump == tag) items[v].jump = g - v;
    }
    // A block's jump leads past the end of the whole case, not just past itself, so it replaces
    // the length that compileSubBlock stored for the default.
    for (int32_t s : blockStarts) items[s].jump = items.count() - s;
    return true;
}

// --- statements and expressions ------------------------------------------------

bool compileIf(int32_t e) {
    const int32_t start = items.add(&engine::hIf);
    if (!compileParameter(e, tIfCond, Context::Logic, 1)) return items.takeBack(start), false;
    fuseIf(start, &removeItem);
    compileSubBlock(e, tThen);
    compileSubBlock(e, tElse);
    return true;
}

bool compileLoop(int32_t e, Handler h, int32_t conditionType, Context c, double defaultValue) {
    const int32_t start = items.add(h);
    if (!compileParameter(e, conditionType, c, defaultValue)) return items.takeBack(start), false;
    if (h.any == Handler(&engine::hWhile).any) fuseLoop(start, &removeItem);
    compileSubBlock(e, tBody);
    return true;
}

bool compileWait(int32_t e) {
    if (compileOperand(e, &engine::hWaitSeconds, 0, -1, Context::Number)) return true;
    // The operand was taken back, but its cause is still noted; it is reported before the wait for
    // one tick takes its place.
    if (hasChildren(e)) absorb(e + 1, Context::Number, DropEffect::Removed);
    items.add(&engine::hWaitTick);
    return true;
}

// Expects the form to have a main handler, which compileFormHere has checked. Items follow the
// table's order, and one parameter without value or default undoes the whole element.
bool compileParameters(int32_t e, const Form& form) {
    const int32_t start = items.add(form.handler());
    for (const Parameter& p : form.params()) {
        if (p.type == ValueType::Statements) {
            compileSubBlock(e, p.typeId);
        } else if (!compileParameter(e, p.typeId, contextOf(p.type), p.defaultValue)) {
            items.takeBack(start);
            return false;
        }
    }
    return true;
}

// Elements whose compile pattern the catalogue gives.
// A property of a sprite variable (position, direction, phase, ...): the
// form's handler for the kind of reference, reading the property or, as a
// statement, setting it from the operand.
bool compileSpriteProperty(int32_t e, const Form& form) {
    VariableAccess v;
    if (!resolveVariable(e, values::storeKindOfVariable(values::varSprite), v)) return false;
    // The reference forms 0 to 3 are also the handler slots kGlobal to kLocalList, so no
    // translation is needed.
    const AnyHandler h = form.handler(v.form);
    if (!h) return false;
    if (form.context == Context::Command) return compileOperand(e, Handler(h), v.a, v.b, contextOf(form.operand));
    items.add(Handler(h), v.a, v.b);
    return true;
}

// Children a form has no use for: those past the operand, and those that
// are none of its parameters.
void reportExtraChildren(int32_t e, const Form& form) {
    const bool operand = form.pattern == Pattern::Operand ||
                         (form.pattern == Pattern::Variable && form.context == Context::Command);
    int32_t position = 0;
    forEachChild(program, e, [&](int32_t child) {
        // The position is counted only for forms with an operand, and the first child counts as
        // used even if it failed, because its own drop is reported elsewhere.
        bool used = operand && position++ == 0;
        if (form.pattern == Pattern::Parameters)
            for (const Parameter& p : form.params()) used = used || p.typeId == typeOf(child);
        if (!used && usable(child))
            report({child, form.context, child, form.context, DropReason::NotOperand, DropEffect::Removed});
        return true;
    });
}

bool compileFormHere(int32_t e, const Form& form) {
    const AnyHandler main = form.handler(slot::kMain);
    switch (form.pattern) {
        case Pattern::Constant:
            if (form.context == Context::Number) return items.addConstant(&engine::hNumberConstant, form.constant), true;
            if (form.context == Context::Logic)
                return items.add(form.constant != 0 ? Handler(&engine::hTrue) : Handler(&engine::hFalse)), true;
            return false;
        case Pattern::Single:
            if (!main) return false;
            items.add(Handler(main));
            return true;
        case Pattern::Operand: {
            // Three attempts in order: the operand itself, its default number, then the handler
            // without operand. Each starts from the same item count, since compileOperand takes
            // back what it added.
            const int32_t start = items.count();
            if (main && compileOperand(e, Handler(main), 0, -1, contextOf(form.operand))) {
                if (form.context == Context::Number) fuseStep(start, typeOf(e));
                return true;
            }
            if (main && form.operandOptional && form.operandHasDefault) {
                const int32_t start = items.add(Handler(main));
                if (addDefault(contextOf(form.operand), form.operandDefault)) {
                    // Reported only once the default is in place, so a form without one leaves the
                    // cause for the whole element's failure.
                    if (hasChildren(e)) absorb(e + 1, contextOf(form.operand), DropEffect::Defaulted);
                    return true;
                }
                items.takeBack(start);
                return false;
            }
            const AnyHandler alone = form.operandOptional ? form.handler(slot::kWithoutOperand) : nullptr;
            if (!alone) return false;
            // With no handler for this case the lines above have returned, and the operand's cause
            // goes to the element instead.
            if (hasChildren(e)) absorb(e + 1, contextOf(form.operand), DropEffect::Removed);
            items.add(Handler(alone));
            return true;
        }
        case Pattern::Parameters:
            return main && compileParameters(e, form);
        case Pattern::Literal:
            // Digits standing alone are the constants 0 to 9.
            if (form.context == Context::Number && typeOf(e) >= 17 && typeOf(e) <= 26)
                return items.addConstant(&engine::hNumberConstant, typeOf(e) - 17), true;
            // A colour constant: the colour of its icon, fixed now.
            if (form.context == Context::Number && typeOf(e) == tColourConstant)
                return items.addConstant(&engine::hNumberConstant, gfx::colourConstantOf(rec(e).dataSection, rec(e).dataIndex)), true;
            return false;
        case Pattern::Block: {
            const AnyHandler one = form.handler(slot::kOne);
            // Both handlers are required up front, as the number of operands is unknown until they
            // are compiled.
            if (!main || !one) return false;
            const bool fusable = form.context == Context::Number || form.context == Context::Logic;
            return compileBlock(e, contextOf(form.operand), Handler(main), Handler(one), fusable ? typeOf(e) : -1,
                                form.context == Context::Logic);
        }
        case Pattern::Variable:
            return compileSpriteProperty(e, form);
        default:
            return false;
    }
}

bool compileForm(int32_t e, const Form& form) {
    if (!compileFormHere(e, form)) return false;
    // Blocks take all their children as operands, and literals come from the element itself, so
    // neither has extras to report. This runs only after success; a failed element is reported as
    // a whole.
    if (form.pattern != Pattern::Block && form.pattern != Pattern::Literal && hasChildren(e)) reportExtraChildren(e, form);
    return true;
}

// The special rules come first, then variables, which are assignments here, and last the
// catalogue. A null form fails without a note, and compileStatement supplies the reason.
bool compileStatementHere(int32_t e) {
    const int32_t type = typeOf(e);
    switch (type) {
        case tIf: return compileIf(e);
        case tWhile: return compileLoop(e, &engine::hWhile, tWhileCond, Context::Logic, 0);
        case tRepeat: return compileLoop(e, &engine::hRepeat, tRepeatNum, Context::Number, 0);
        case tBreak: items.add(&engine::hBreak); return true;
        case tReturn: items.add(&engine::hReturn); return true;
        case tWait: return compileWait(e);
        case tFunction: return compileCall(e, resultNone);
        case tCase: return compileCaseOf(e);
        case tListIndex: case tListIncrement: return compileListStatement(e);
        default: break;
    }
    const int kind = values::storeKindOfVariable(type);
    if (kind >= 0) return compileAssignment(e, kind);
    const Form* form = findForm(type, Context::Command);
    return form && compileForm(e, *form);
}

bool compileExpressionHere(Context c, int32_t e) {
    const int32_t type = typeOf(e);
    const int kind = kindOf(c);
    // In icon context an element of type 0 is read as an icon variable too. kind is at least 0,
    // because compileExpression turns Command away.
    if (type == variableTypeOfKind(kind) || (c == Context::Icon && type == 0)) return compileVariableRead(e, kind);
    // The wanted type goes along, so one function can be called for any result type that its
    // output declares.
    if (type == tFunction) return compileCall(e, 20000 + variableTypeOfKind(kind));
    if (c == Context::Number) {
        if (type == tNum) return items.addConstant(&engine::hNumberConstant, loader::digitsNumber(program, e)), true;
        if (type == tListSize || type == tListIndex || type == tListIncrement) return compileListFunction(e);
    }
    if (c == Context::Text && type == tTextConst) {
        // A text constant is read like a global text: the copy gets an entry in the store, and the
        // item holds its index.
        const Handler read = engine::typeHandlers[2].read[0];
        if (!read.any) return false;
        // Shares the loaded text, so a language change reaches the constant.
        items.add(read, values::textStore.appendCopy(rec(e).nameIndex));
        return true;
    }
    const Form* form = findForm(type, c);
    return form && compileForm(e, *form);
}

}  // namespace

// Compiles one statement at the end of the items. On failure a cause is noted, except for
// switched-off elements, and the caller decides whether to report it.
bool compileStatement(int32_t e) {
    const NestingLevel level;
    if (!usable(e)) return false;  // switched off on purpose: no drop to report
    if (level.tooDeep()) return fail(e, Context::Command, DropReason::TooDeep);
    if (!compileStatementHere(e)) return fail(e, Context::Command, reasonOf(e, Context::Command));
    // A success wipes notes left by attempts inside it, so they cannot be taken for the cause of a
    // later failure.
    failure = {};
    return true;
}

// Same contract as compileStatement for a value of context c; Command is refused, as it has no
// value.
bool compileExpression(Context c, int32_t e) {
    const NestingLevel level;
    if (!usable(e) || c == Context::Command) return false;
    if (level.tooDeep()) return fail(e, c, DropReason::TooDeep);
    if (!compileExpressionHere(c, e)) return fail(e, c, reasonOf(e, c));
    failure = {};
    return true;
}

// Without a sink, drops outside a trial are discarded.
void setDropSink(DropSink sink) { dropSink = std::move(sink); }

void startProgram() {
    items.clear();
    callItems.clear();
    std::fill(std::begin(pending), std::end(pending), 0);
    nesting = 0;
    failure = {};
    bodyFrames.clear();
    noteDefinition(0);  // main
}

void noteElement(const loader::ElementRecord& r) { noteCallSite(r); }

void compileBody(int32_t top) {
    program.at(top).startItem = items.count();
    currentFrame = frameOfBody(top);
    compileStatementBlock(top);
    currentFrame = FrameSize{};
}

void discardItems() {
    items.takeBack(0);
    callItems.clear();
}

void finishProgram(bool link) {
    bodyFrames.clear();
    mainEntry = items.count();
    if (!compileCall(-1, resultNone)) mainEntry = 0;
    if (!link) return;
    // Calls hold the PROGRAM index of their body; a body that is not a
    // compiled top-level element runs as an empty body.
    int32_t emptyBody = -1;
    for (int32_t call : callItems) {
        const int32_t body = items[call].a;
        int32_t start = program.valid(body) ? program.at(body).startItem : -1;
        if (start < 0) {
            if (emptyBody < 0) emptyBody = items.add(&engine::hNoOp);
            start = emptyBody;
        }
        items[call].a = start;
    }
}

void compileProgram() {
    startProgram();
    for (int32_t e = 0; e < program.count(); ++e) noteElement(program.rec(e));
    for (int32_t top = 0; top < program.count(); top = program.end(top)) compileBody(top);
    finishProgram(true);
}

}  // namespace kesto::compiler
