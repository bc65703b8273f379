// Builds the TypeHandlers entry of one value type from the generic variable
// templates. Included by the subsystem that defines the type, where the type
// is complete.
#pragma once
#include "engine/handlers.h"
#include "engine/variables.h"

namespace kesto::engine {

template <class T>
constexpr TypeHandlers makeTypeHandlers(Handler emptyValue = {}) {
    TypeHandlers h{};
    if constexpr (std::is_same_v<T, double>) {
        h.read[0] = &readAsNumber<T, globalRead<T>>;
        h.read[1] = &readAsNumber<T, globalListRead<T>>;
        h.read[2] = &readAsNumber<T, localRead<T>>;
        h.read[3] = &readAsNumber<T, localListRead<T>>;
        h.readInFrame = &readAsNumber<T, localReadInFrame<T>>;
        h.valueCall = &callNumber;
    } else if constexpr (std::is_same_v<T, Truth>) {
        h.read[0] = &readAsLogic<T, globalRead<T>>;
        h.read[1] = &readAsLogic<T, globalListRead<T>>;
        h.read[2] = &readAsLogic<T, localRead<T>>;
        h.read[3] = &readAsLogic<T, localListRead<T>>;
        h.readInFrame = &readAsLogic<T, localReadInFrame<T>>;
        h.valueCall = &callLogic;
    } else {
        h.read[0] = &readInto<T, globalRead<T>>;
        h.read[1] = &readInto<T, globalListRead<T>>;
        h.read[2] = &readInto<T, localRead<T>>;
        h.read[3] = &readInto<T, localListRead<T>>;
        h.valueCall = &callInto<T>;
    }
    h.assign[0] = &assignGlobal<T>;
    h.assign[1] = &assignGlobalList<T>;
    h.assign[2] = &assignLocal<T>;
    h.assign[3] = &assignLocalList<T>;
    // The engine's own types; a subsystem that sets its own assignments
    // leaves these null, and its locals keep the checked forms.
    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, Truth>) h.assignInFrame = &assignLocalInFrame<T>;
    h.pushCopy = &pushCopy<T>;
    h.pushCopies = &pushCopies<T>;
    h.pushArgument = &pushArgument<T>;
    h.pop = &popEntries<T>;
    h.caseOf = &caseOf<T>;
    h.emptyValue = emptyValue;
    return h;
}

}  // namespace kesto::engine
