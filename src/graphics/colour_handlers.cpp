// Handlers of the colour functions, and the compile-time value of a colour
// constant (the colour of its icon's marker pixel).
#include "graphics/colour_handlers.h"

#include "compiler/catalogue.h"
#include "engine/operands.h"
#include "graphics/colour_functions.h"
#include "graphics/icons.h"

namespace kesto::gfx {

namespace {

using compiler::Context;
using compiler::slot::kMain;

constexpr int32_t kPictureSection = 9;

// Each operand is read in its own statement because every read yields the next value in turn. C++
// leaves the order of argument evaluation unspecified, so reads nested in the call could swap the
// components.
engine::Number colourRgb() {
    const double red = engine::readNumber();
    const double green = engine::readNumber();
    const double blue = engine::readNumber();
    return colourFromComponents(red, green, blue);
}

engine::Number colourBrightness() {
    const double colour = engine::readNumber();
    const double brightness = engine::readNumber();
    return colourWithBrightness(colour, brightness);
}

}  // namespace

// The section and range tests run before the store is indexed, so a bad reference never reaches
// iconStore; it becomes a null pointer, which colourConstant answers with white.
double colourConstantOf(int32_t dataSection, int32_t dataIndex) {
    const bool inTable = dataSection == kPictureSection && dataIndex >= 0 && dataIndex < values::iconStore.count();
    return colourConstant(inTable ? values::iconStore[dataIndex].pixels() : nullptr);
}

void registerColourHandlers() {
    compiler::attachHandler(417, Context::Number, kMain, &colourRgb);
    compiler::attachHandler(345, Context::Number, kMain, &colourBrightness);
}

}  // namespace kesto::gfx
