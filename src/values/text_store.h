// The store of text values.
#pragma once
#include "values/stores.h"
#include "values/text.h"

namespace kesto::values {

extern ValueStore<Text> textStore;
template <>
inline ValueStore<Text>& storeOf<Text>() { return textStore; }

}  // namespace kesto::values
