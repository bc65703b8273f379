// Definitions of the value stores of numbers, logic values and list records.
#include "values/stores.h"
#include "values/text_store.h"

namespace kesto::values {

ValueStore<double> numberStore;
ValueStore<Truth> logicStore;
ListStore listStore;
ValueStore<Text> textStore;

namespace {
struct Registration {
    Registration() {
        numberStore.registerAs(0);
        logicStore.registerAs(1);
        textStore.registerAs(2);
        listStore.registerAs(9);
    }
} registration;
}  // namespace

}  // namespace kesto::values
