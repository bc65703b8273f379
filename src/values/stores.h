// The program's value stores, one per value type, and the list-record store.
// They hold the globals from the start and the locals of running functions
// at the end.
#pragma once
#include <cstdint>

#include "values/lists.h"
#include "values/store.h"

namespace kesto::values {

using Truth = uint8_t;  // 0 or 1

// Element type ids of the nine variable kinds, and their store kinds
// (see registerStore).
enum VariableType : int32_t {
    varNumber = 43, varIcon = 44, varSound = 45, varMusic = 46, varMap = 48,
    varSprite = 49, varText = 51, varLogic = 63, varPicture = 246,
};
constexpr int storeKindOfVariable(int32_t typeId) {
    switch (typeId) {
        case varNumber: return 0;
        case varLogic: return 1;
        case varText: return 2;
        case varIcon: return 3;
        case varMap: return 4;
        case varPicture: return 5;
        case varSprite: return 6;
        case varSound: return 7;
        case varMusic: return 8;
        default: return -1;
    }
}
constexpr int listStoreKind = 9;

extern ValueStore<double> numberStore;
extern ValueStore<Truth> logicStore;
extern ListStore listStore;

// The store of value type T; defined next to the stores of the media types.
template <class T>
ValueStore<T>& storeOf();

template <>
inline ValueStore<double>& storeOf<double>() { return numberStore; }
template <>
inline ValueStore<Truth>& storeOf<Truth>() { return logicStore; }

}  // namespace kesto::values
