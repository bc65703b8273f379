// Constants, list statements and functions, and the handler tables of the
// value types the engine itself knows.
#include "engine/handlers.h"
#include "engine/operands.h"
#include "engine/type_handlers.h"
#include "values/text.h"
#include "values/text_store.h"

namespace kesto::engine {

// Slots 0 to 2 are filled by registerCoreTypeHandlers.
TypeHandlers typeHandlers[9];

Number hNumberConstant() { return self().constant(); }
bool hTrue() { return true; }
bool hFalse() { return false; }

namespace {
values::ListRecord& globalList() { return listStore[self().b]; }
void emptyText(values::Text& out) { out.clear(); }
}  // namespace

void hSetListIndexGlobal() {
    // The list number is taken before readInteger, which runs further items and so changes what
    // self() gives.
    const int32_t list = self().b;
    const int32_t v = readInteger();
    values::setListIndex(listStore[list], v);
}
void hSetListIndexLocal() {
    const int32_t ordinal = self().b;
    const int32_t v = readInteger();
    // The local list is looked up after the value has been read, because reading it may run a call
    // that adds or removes lists in the store.
    values::setListIndex(localList(ordinal), v);
}
void hSetListIncrementGlobal() {
    const int32_t list = self().b;
    const int32_t v = readInteger();
    values::setListIncrement(listStore[list], v);
}
void hSetListIncrementLocal() {
    const int32_t ordinal = self().b;
    const int32_t v = readInteger();
    values::setListIncrement(localList(ordinal), v);
}
Number hListIndexGlobal() { return globalList().index; }
Number hListIndexLocal() { return localList(self().b).index; }
Number hListIncrementGlobal() { return globalList().increment; }
Number hListIncrementLocal() { return localList(self().b).increment; }

// Must stand before the Text handlers are made below, since C++ wants a specialization declared
// before the first use that would instantiate the general template.
template <>
inline bool caseEqual<values::Text>(const values::Text& a, const values::Text& b) { return a.equals(b); }

void registerCoreTypeHandlers() {
    typeHandlers[0] = makeTypeHandlers<double>();
    typeHandlers[1] = makeTypeHandlers<Truth>();
    typeHandlers[2] = makeTypeHandlers<values::Text>(Handler(&emptyText));
}

}  // namespace kesto::engine
