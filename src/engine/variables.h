// Variable access, frames and calls, generic over the value types.
//
// Locals live at the end of their value store while their function runs:
// entry = store count - local offset. Lists of running functions are pushed
// the same way on the list-record store (record = list count - ordinal).
// Handlers read their own item (self()) before running any operand, because
// running an operand moves ip.
#pragma once
#include "engine/flow.h"
#include "engine/items.h"
#include "engine/blocks.h"
#include "values/stores.h"

namespace kesto::engine {

using values::listStore;
using values::storeOf;
using values::Truth;

// How an expression of each type is evaluated and what its handler returns.
template <class T>
struct Eval {
    using Result = void;
    static T run() { T v; runInto(v); return v; }
};
template <>
struct Eval<double> {
    using Result = Number;
    static double run() { return static_cast<double>(runNumber()); }
};
template <>
struct Eval<Truth> {
    using Result = bool;
    static Truth run() { return runLogic(); }
};

// Local entries are counted from the store's end. A program from outside
// may name a local of another function, so an offset beyond the frame reads
// the empty value and writes nowhere instead of leaving the store.
template <class T>
inline int32_t localIndex(int32_t offset) { return storeOf<T>().count() - offset; }
template <class T>
inline const T& localEntry(int32_t offset) { return storeOf<T>().get(localIndex<T>(offset)); }
template <class T>
inline void setLocalEntry(int32_t offset, T&& value) { storeOf<T>().set(localIndex<T>(offset), std::move(value)); }

// A local the compiler proved inside the frame: 1 <= offset <= the entries
// every frame of its body holds above the frame's start.
template <class T>
inline T& frameEntry(int32_t offset) { return storeOf<T>()[localIndex<T>(offset)]; }

inline values::ListRecord& localList(int32_t ordinal) {
    static values::ListRecord outside;  // size 1: stays {0, 1, 0} whatever is done to it
    const int32_t i = listStore.count() - ordinal;
    return i >= 0 && i < listStore.count() ? listStore[i] : outside;
}

// --- reads -----------------------------------------------------------------
template <class T>
inline const T& globalRead() { return storeOf<T>()[self().a]; }
template <class T>
inline const T& globalListRead() {
    const Item& it = self();
    return storeOf<T>()[it.a + values::advance(listStore[it.b])];
}
template <class T>
inline const T& localRead() { return localEntry<T>(self().a); }
template <class T>
inline const T& localReadInFrame() { return frameEntry<T>(self().a); }
template <class T>
inline const T& localListRead() {
    const Item& it = self();
    const int32_t i = values::advance(localList(it.b));
    return localEntry<T>(it.a - i);
}

// Number and logic reads return the value; the others assign into `out`.
template <class T, const T& (*Read)()>
Number readAsNumber() { return Read(); }
template <class T, const T& (*Read)()>
bool readAsLogic() { return Read() != 0; }
template <class T, const T& (*Read)()>
void readInto(T& out) { out = Read(); }

// --- assignments -----------------------------------------------------------
template <class T>
void assignGlobal() {
    const int32_t a = self().a;
    T value = Eval<T>::run();
    storeOf<T>()[a] = std::move(value);
}
template <class T>
void assignGlobalList() {
    const Item& it = self();
    const int32_t list = it.b;
    const int32_t entry = it.a + listStore[list].index;
    T value = Eval<T>::run();
    storeOf<T>()[entry] = std::move(value);
    values::advance(listStore[list]);  // the index as it stands now
}
template <class T>
void assignLocal() {
    const int32_t a = self().a;
    T value = Eval<T>::run();
    setLocalEntry<T>(a, std::move(value));
}
template <class T>
void assignLocalInFrame() {
    const int32_t a = self().a;
    T value = Eval<T>::run();
    frameEntry<T>(a) = std::move(value);
}
template <class T>
void assignLocalList() {
    const Item& it = self();
    const int32_t a = it.a, ordinal = it.b;
    // Fix the target before the operand runs; counts are balanced across it.
    const int32_t offset = a - localList(ordinal).index;
    T value = Eval<T>::run();
    setLocalEntry<T>(offset, std::move(value));
    values::advance(localList(ordinal));
}

// --- frames ----------------------------------------------------------------
template <class T>
void pushCopy() { storeOf<T>().appendCopy(self().a); }
template <class T>
void pushCopies() { storeOf<T>().appendCopies(self().a, self().b); }
// Once the quit flag is set an argument is no longer evaluated (it could
// wait or read input); its entry is pushed empty so that the frame stays
// whole. b is the number of the operand's items.
template <class T>
void pushArgument() {
    if (flags & flagQuit) [[unlikely]] {
        ip += self().b;
        storeOf<T>().appendEmpty();
        return;
    }
    T value = Eval<T>::run();
    storeOf<T>().appendValue(value);
}
template <class T>
void popEntries() { storeOf<T>().removeLast(self().a); }
void pushListCopy();
void popLists();

// --- calls -----------------------------------------------------------------
// Runs a body (its block header at item `start`) under the recursion budget.
inline void runBody(int32_t start) {
    if (--recursionBudget >= 0) runBlock(itemBase + start);
    ++recursionBudget;
    flags &= ~(flagReturn | flagBreak);
}

// Runs the creation block (ip is then at the destruction block) and the
// body; returns the destruction block, which the caller runs last.
inline Item* enterAndRun(int32_t start) {
    runCommand();
    Item* destruction = ip;
    runBody(start);
    ip = destruction;
    return destruction;
}

void callCommand();
void callInFrame();

template <class T>
typename Eval<T>::Result callValue(T& out);  // the value call of the other types

template <class T>
T callForValue() {
    const Item& it = self();
    const int32_t start = it.a, resultOffset = it.b;
    enterAndRun(start);
    T result = localEntry<T>(resultOffset);
    runCommand();  // destruction block
    return result;
}
inline Number callNumber() { return callForValue<double>(); }
inline bool callLogic() { return callForValue<Truth>() != 0; }
template <class T>
void callInto(T& out) { out = callForValue<T>(); }

// --- case-of -----------------------------------------------------------------
template <class T>
inline bool caseEqual(const T& a, const T& b) { return a.sameAs(b); }
template <>
inline bool caseEqual<double>(const double& a, const double& b) { return a == b; }
template <>
inline bool caseEqual<Truth>(const Truth& a, const Truth& b) { return (a != 0) == (b != 0); }

template <class T>
void caseOf() {
    int32_t values = self().a;
    const T selector = Eval<T>::run();
    Item* branch = nullptr;
    for (; values > 0 && !branch; --values) {
        Item* p = ip;
        if (caseEqual<T>(Eval<T>::run(), selector)) branch = p + p->jump;
    }
    if (!branch) branch = ip;  // the default block follows the last value
    ip = branch;
    runCommand();
    ip = branch + branch->jump;
}

}  // namespace kesto::engine
