#include "compiler/fusion.h"

#include "compiler/catalogue.h"
#include "compiler/compiler.h"
#include "engine/fused.h"
#include "engine/fused_nest.h"
#include "engine/handlers.h"

namespace kesto::compiler {

namespace fused = engine::fused;

namespace {

constexpr int tNot = 38, tAdd = 39, tSubtract = 40, tMultiply = 41, tDivide = 42, tInc = 683, tDec = 684;

// The handler of subtract with one operand: the negation.
Handler negation() {
    const Form* form = findForm(tSubtract, Context::Number);
    return form ? Handler(form->handlerAs<engine::Number (*)()>(slot::kOne)) : Handler();
}

// A one-item number operand that a fused item can hold itself.
struct Simple {
    int source = fused::kNext;
    int32_t a = 0;
    double constant = 0;
    int32_t list = -1;  // kGlobalList: the list record
};

Simple simpleAt(int32_t i) {
    const Item& it = items[i];
    const engine::TypeHandlers& numbers = engine::typeHandlers[0];
    // Only a local of the frame: fused items read it unchecked.
    if (it.handler.any == numbers.readInFrame.any) return {fused::kLocal, it.a, 0};
    if (it.handler.any == numbers.read[0].any) return {fused::kGlobal, it.a, 0};
    if (it.handler.any == numbers.read[1].any) return {fused::kGlobalList, it.a, 0, it.b};
    if (it.handler.any == Handler(&engine::hNumberConstant).any) return {fused::kConstant, 0, it.constant()};
    return {};
}

void setFirst(Item& it, const Simple& s) {
    if (s.source == fused::kConstant) {
        it.setConstant(s.constant);
    } else if (s.source != fused::kNext) {
        it.a = s.a;
    }
    if (s.source == fused::kGlobalList) it.b = s.list;
}

void setSecond(Item& it, const Simple& s) {
    if (s.source == fused::kConstant) {
        it.setSecondConstant(s.constant);
    } else if (s.source != fused::kNext) {
        it.c = s.a;
    }
    if (s.source == fused::kGlobalList) it.b = s.list;
}

// Operands of the plain kinds (variables, constants, run operands): the
// sources that index the tables of copies, pushes and loops.
bool plain(int source) { return source <= fused::kNext; }

// A constant the double form of an update takes without a check.
bool wholeWithin(double c, int bits) {
    switch (bits) {
        case 31: return fused::wholeOne<31>(c);
        case 63: return fused::wholeOne<63>(c);
        default: return false;
    }
}

// --- nests (engine/fused_nest.h) ---------------------------------------------

// The nest operator of an element type or of its fused forms; -1 for others.
int nestOpOf(int elementId) {
    switch (elementId) {
        case tAdd: return fused::kNestAdd;
        case tSubtract: return fused::kNestSubtract;
        case tMultiply: return fused::kNestMultiply;
        case tDivide: return fused::kNestDivide;
        default: return -1;
    }
}
int nestOpOf(const fused::Forms* forms) {
    if (!forms || forms->logic) return -1;
    for (const int id : {tAdd, tSubtract, tMultiply, tDivide})
        if (fused::formsOf(id) == forms) return nestOpOf(id);
    return -1;
}

// A nest reads its held operands by their source: variables and constants
// (a list operand would need its list record).
bool held(int source) { return source == fused::kLocal || source == fused::kGlobal || source == fused::kConstant; }

// The operator at header, now op(z, e) or op(e, z) with z held and e
// following, takes in e when e is a fused operator of add, subtract,
// multiply or divide whose operands are held or run.
void fuseNest(int32_t header, int op, const Simple& z, bool innerFirst) {
    const fused::NestForms* nests = fused::nestForms();
    if (!nests || op < 0 || !held(z.source)) return;
    int l = 0, r = 0;
    const int innerOp = nestOpOf(fused::findBinary(items[header + 1].handler, l, r));
    const auto operand = [](int source) { return held(source) || source == fused::kNext; };
    if (innerOp < 0 || !operand(l) || !operand(r)) return;
    Item& it = items[header];
    it.handler = nests->value[op][innerOp][innerFirst][fused::nestRuns(l, r)];
    it.a = fused::nestSources(l, r, z.source);
    setSecond(it, z);
}

// x = a nest: the assignment reads the nest item itself. False when the
// operand at i + 1 is not a nest.
bool fuseNestStore(int32_t i, int target) {
    const fused::NestForms* nests = fused::nestForms();
    if (!nests || items.count() < i + 3) return false;
    const void* h = items[i + 1].handler.any;
    for (int o = 0; o < fused::kNestOps; ++o)
        for (int in = 0; in < fused::kNestOps; ++in)
            for (int side = 0; side < 2; ++side)
                for (int runs = 0; runs < 4; ++runs)
                    if (nests->value[o][in][side][runs].any == h) {
                        items[i].handler = nests->store[target][o][in][side][runs];
                        return true;
                    }
    return false;
}

}  // namespace

void fuseTwoOperands(int32_t header, int32_t second, int elementId, bool logic, RemoveItem removeItem) {
    const fused::Forms* forms = fused::formsOf(elementId);
    if (!forms || forms->logic != logic || items[header].a != 1) return;
    const int32_t first = header + 1;
    Simple l = second == first + 1 ? simpleAt(first) : Simple{};
    Simple r = items.count() == second + 1 ? simpleAt(second) : Simple{};
    // A list operand beside a constant stays an item of its own.
    if (!forms->at[l.source][r.source].any && l.source == fused::kGlobalList) l = Simple{};
    if (!forms->at[l.source][r.source].any && r.source == fused::kGlobalList) r = Simple{};
    const Handler h = forms->at[l.source][r.source];
    if (!h.any) return;
    Item& it = items[header];
    it.handler = h;
    setFirst(it, l);
    setSecond(it, r);
    if (r.source != fused::kNext) items.takeBack(second);
    if (l.source != fused::kNext) removeItem(first);
    if ((l.source == fused::kNext) != (r.source == fused::kNext))
        fuseNest(header, nestOpOf(elementId), l.source == fused::kNext ? r : l, l.source == fused::kNext);
}

void fuseStep(int32_t i, int elementId) {
    if (elementId != tInc && elementId != tDec) return;
    if (items.count() != i + 2) return;
    const Simple x = simpleAt(i + 1);
    // A constant operand is left alone; only a variable is fused.
    if (x.source != fused::kLocal && x.source != fused::kGlobal) return;
    const fused::Forms* forms = fused::formsOf(elementId == tInc ? tAdd : tSubtract);
    if (!forms) return;
    Item& it = items[i];
    // inc x becomes x + 1 and dec x becomes x - 1, using the table of the two-operand operator.
    it.handler = forms->at[x.source][fused::kConstant];
    setFirst(it, x);
    it.setSecondConstant(1.0);
    items.takeBack(i + 1);
}

namespace {

// An element of a global list set to op(x, y) of held operands: the
// assignment reads the operator's item itself instead of running it.
void fuseListAssign(int32_t i) {
    if (items.count() != i + 2) return;
    int l = 0, r = 0;
    const fused::Forms* forms = fused::findBinary(items[i + 1].handler, l, r);
    if (!forms || forms->logic || !forms->listAssign[l][r].any) return;
    items[i].handler = forms->listAssign[l][r];
}

}  // namespace

void fuseUpdate(int32_t i, int form, RemoveItem removeItem) {
    if (form == 1) return fuseListAssign(i);
    const int target = form == 2 ? fused::kLocal : form == 0 ? fused::kGlobal : -1;
    if (target < 0 || items.count() < i + 2) return;
    if (fuseNestStore(i, target)) return;
    if (items.count() == i + 2) {
        const Simple y = simpleAt(i + 1);
        if (y.source != fused::kNext && plain(y.source)) {
            Item& it = items[i];
            it.handler = fused::kAssignFrom[target][y.source];
            setSecond(it, y);
            items.takeBack(i + 1);
            return;
        }
    }
    if (items.count() == i + 3 && items[i + 1].handler.any == negation().any && negation().any) {
        const Simple x = simpleAt(i + 2);
        if (x.source == target && x.a == items[i].a) {
            items[i].handler = fused::kNegateInPlace[target];
            items.takeBack(i + 1);
        }
        return;
    }
    int l = 0, r = 0;
    const Item& operand = items[i + 1];
    const fused::Forms* forms = fused::findBinary(operand.handler, l, r);
    if (forms && !forms->logic && l == fused::kNext && r == fused::kNext) {
        items[i].handler = forms->assignRun[target];
        removeItem(i + 1);
        return;
    }
    if (!forms || l != target || operand.a != items[i].a) return;
    Handler h = forms->update[target][r];
    if (r == fused::kConstant && forms->updateWhole[target].any && wholeWithin(operand.secondConstant(), forms->wholeBits))
        h = forms->updateWhole[target];
    if (!h.any) return;
    Item& it = items[i];
    it.handler = h;
    it.b = operand.b;
    it.c = operand.c;
    removeItem(i + 1);
}

void fuseLogicConstant(int32_t i, int form) {
    if (form < 0 || form > 2 || items.count() != i + 2) return;
    const Handler value = items[i + 1].handler;
    const bool isTrue = value.any == Handler(&engine::hTrue).any;
    if (!isTrue && value.any != Handler(&engine::hFalse).any) return;
    Item& it = items[i];
    it.handler = fused::kSetLogic[form];
    it.c = isTrue ? 1 : 0;
    items.takeBack(i + 1);
}

void fusePush(int32_t i) {
    if (items.count() != i + 2) return;
    int l = 0, r = 0;
    const Item& operand = items[i + 1];
    const fused::Forms* forms = fused::findBinary(operand.handler, l, r);
    if (!forms || !plain(l) || !plain(r) || l == fused::kNext || r == fused::kNext || !forms->push[l][r].any) return;
    Item& it = items[i];
    it.handler = forms->push[l][r];
    it.a = operand.a;
    it.b = operand.b;
    it.c = operand.c;
    items.takeBack(i + 1);
}

namespace {

// The item at i takes in its condition, a comparison of two variables or
// constants, as the handler the table gives for their sources.
using ConditionTable = Handler[fused::kNext][fused::kNext];
void fuseCondition(int32_t i, ConditionTable fused::Forms::*table, RemoveItem removeItem) {
    if (items.count() != i + 2) return;
    int l = 0, r = 0;
    const Item& condition = items[i + 1];
    const fused::Forms* forms = fused::findBinary(condition.handler, l, r);
    if (!forms || !forms->logic || !plain(l) || !plain(r) || l == fused::kNext || r == fused::kNext) return;
    const Handler h = (forms->*table)[l][r];
    if (!h.any) return;
    Item& it = items[i];
    it.handler = h;
    it.a = condition.a;
    it.b = condition.b;
    it.c = condition.c;
    removeItem(i + 1);
}

// An if at i whose condition is a logic variable (global, global list
// element, local of the frame), or not() of one, takes the variable in;
// false when the condition is anything else.
bool fuseLogicCondition(int32_t i) {
    const Form* notForm = findForm(tNot, Context::Logic);
    const Handler notHandler = notForm ? Handler(notForm->handlerAs<bool (*)()>(slot::kMain)) : Handler();
    const bool negated = items.count() == i + 3 && notHandler.any && items[i + 1].handler.any == notHandler.any;
    if (!negated && items.count() != i + 2) return false;
    const Item& read = items[negated ? i + 2 : i + 1];
    if (!read.handler.any) return false;
    const engine::TypeHandlers& logic = engine::typeHandlers[1];
    const int form = read.handler.any == logic.read[0].any           ? 0
                     : read.handler.any == logic.read[1].any         ? 1
                     : read.handler.any == logic.readInFrame.any ? 2
                                                                     : -1;
    if (form < 0) return false;
    Item& it = items[i];
    it.handler = fused::kIfLogic[negated][form];
    it.a = read.a;
    it.b = read.b;
    items.takeBack(i + 1);
    return true;
}

}  // namespace

void fuseLoop(int32_t i, RemoveItem removeItem) { fuseCondition(i, &fused::Forms::loop, removeItem); }
void fuseIf(int32_t i, RemoveItem removeItem) {
    if (!fuseLogicCondition(i)) fuseCondition(i, &fused::Forms::branch, removeItem);
}

void fuseCall(int32_t i, const int32_t (&totals)[10]) {
    for (int k = 1; k < 10; ++k)
        if (totals[k] != 0) return;
    Item& it = items[i];
    if (it.handler.any == Handler(&engine::callCommand).any) {
        it.handler = &fused::callCommandFramed;
    } else if (it.handler.any == engine::typeHandlers[0].valueCall.any) {
        if (it.b < 1 || it.b > totals[0]) return;  // the result is read unchecked: it must be in the frame
        it.handler = &fused::callNumberFramed;
    } else {
        return;
    }
    it.c = totals[0];
}

}  // namespace kesto::compiler
