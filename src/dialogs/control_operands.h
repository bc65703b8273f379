// What the control command handlers share: the operand readers in the
// units of controls, and attaching a handler.
#pragma once
#include <algorithm>
#include <cstdint>

#include "compiler/catalogue.h"
#include "dialogs/window_table.h"
#include "engine/items.h"
#include "engine/operands.h"

namespace kesto::dialogs::handlers {

using compiler::Context;
using compiler::slot::kMain;
using compiler::slot::kWithoutOperand;
using engine::readInteger;
using engine::readPixels;

inline constexpr double kCell = 32.0;

inline int32_t readColourNumber() { return engine::readInteger() & 0xFFFFFF; }
// A position of a progress bar or trackbar in hundredths, within 0 .. 100.
inline int32_t readHundredths() { return std::clamp(engine::roundToInt32(engine::readNumber() * 100), 0, 100); }
inline values::Text readText() {
    values::Text t;
    engine::runInto(t);
    return t;
}

// The widgets of an entry that has one.
inline platform::Controls* widgetsOf(const WindowEntry& e) { return e.hwnd ? controls() : nullptr; }

template <class F>
void attach(int id, Context c, F f, int slot = kMain) {
    compiler::attachHandler(id, c, slot, f);
}

// Without an operand a flag toggles; with one it toggles when they differ.
template <bool WithOperand>
struct Toggle {
    bool operand = WithOperand ? engine::runLogic() : false;
    bool value(bool now) const { return WithOperand ? operand : !now; }
};

// A flag of the selected entry; false when none is selected.
template <bool WindowEntry::*Flag>
bool fnEntryFlag() {
    const WindowEntry* e = current();
    return e && e->*Flag;
}

// The handlers of flags, fonts, colours, texts, lists, icons and pictures.
void registerValueHandlers();

}  // namespace kesto::dialogs::handlers
