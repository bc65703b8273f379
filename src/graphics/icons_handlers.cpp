// Handlers of icon expressions (empty icon, icon from the drawing area,
// icon from the data file) and the icon type's variable handlers.
#include "compiler/catalogue.h"
#include "engine/operands.h"
#include "engine/type_handlers.h"
#include "graphics/drawing_area.h"
#include "graphics/icons.h"

namespace kesto::gfx {

namespace {

using compiler::Context;
using compiler::slot::kMain;

void emptyIcon(Icon& out) { out.setEmpty(); }

void iconFromArea(Icon& out) {
    const int32_t x = engine::readPixels();
    const int32_t y = engine::readPixels();
    out = iconFromDrawingArea(gDrawingArea, x, y);
}

// Saving an icon to the data file stores nothing; its operand still runs.
void saveIconToDataFile() {
    Icon icon;
    engine::runInto(icon);
}

}  // namespace

void registerIconHandlers() {
    engine::typeHandlers[3] = engine::makeTypeHandlers<Icon>(engine::Handler(&emptyIcon));
    compiler::attachHandler(249, Context::Icon, kMain, &emptyIcon);
    compiler::attachHandler(396, Context::Icon, kMain, &iconFromArea);
    compiler::attachHandler(477, Context::Icon, kMain, &emptyIcon);
    compiler::attachHandler(477, Context::Command, kMain, &saveIconToDataFile);
}

}  // namespace kesto::gfx
