// Element handlers of the picture functions: each runs its operands in the
// element table's order, converts cells to pixels and calls the operation.
// Also the identity comparison of pictures.
#include "compiler/catalogue.h"
#include "engine/operands.h"
#include "graphics/drawing_area.h"
#include "graphics/maps.h"
#include "graphics/picture_functions.h"
#include "values/logic_functions.h"

namespace kesto::gfx {

// What the identity comparison asks of a picture (found by argument lookup).
static bool sameRecord(const Picture& a, const Picture& b) { return a.sameAs(b); }
// Both helpers sit outside the unnamed namespace because argument-dependent lookup would not find
// them through its implicit using-directive.
static bool isEmptyRecord(const Picture& p) { return p.isEmpty(); }

namespace {

using compiler::Context;
using compiler::slot::kMain;
using engine::readNumber;
using engine::readPixels;
using engine::runInto;
using engine::runLogic;

void grabHandler(Picture& out) {
    // Reading into locals fixes the operand order; as call arguments the reads could run in an
    // unspecified order. The other handlers with several operands do the same.
    const int32_t x = readPixels();
    const int32_t y = readPixels();
    const int32_t width = readPixels();
    const int32_t height = readPixels();
    out = pictureFromDrawingArea(gDrawingArea, x, y, width, height);
}

// Pictures are not read from data files: the empty picture.
void loadHandler(Picture& out) { out.setEmpty(); }

// As a statement the element only evaluates its picture.
void loadStatementHandler() {
    // The result is dropped when the local goes out of scope; only the effects of evaluating the
    // operand remain.
    Picture picture;
    runInto(picture);
}

void mirrorXHandler(Picture& out) {
    // The operand is evaluated straight into the result, which is then mirrored in place. The
    // operation makes its record private, so another holder of the same picture keeps its pixels.
    runInto(out);
    mirrorLeftRight(out);
}

void mirrorYHandler(Picture& out) {
    runInto(out);
    mirrorTopBottom(out);
}

void resizeHandler(Picture& out) {
    runInto(out);
    // Zero, negative and oversized values pass through unchanged, because resizePicture gives them
    // their meanings: empty, mirrored and automatic.
    const int32_t width = readPixels();
    const int32_t height = readPixels();
    const bool smooth = runLogic();
    const bool dither = runLogic();
    resizePicture(out, width, height, smooth, dither);
}

void brightnessHandler(Picture& out) {
    runInto(out);
    const double factor = readNumber();
    const bool trueColour = runLogic();
    // The operation may do nothing, for example at factor 1, but by then all three operands have
    // been run.
    brightenPicture(out, factor, trueColour);
}

void rotateHandler(Picture& out) {
    runInto(out);
    // The angle goes on in radians, without conversion.
    const double angle = readNumber();
    const bool smooth = runLogic();
    const bool dither = runLogic();
    rotatePicture(out, angle, smooth, dither);
}

void mapPictureHandler(Picture& out) {
    Map map;
    runInto(map);
    // The pixels of every cell that fits are copied, so the picture does not depend on the local
    // map after return.
    out = pictureOfMap(map);
}

void iconPictureHandler(Picture& out) {
    Icon icon;
    runInto(icon);
    out = pictureOfIcon(icon);
}

void maskHandler(Picture& out) {
    runInto(out);
    // The mask gets its own local and is run after the picture. A 64 x 64 picture with a 32 x 32
    // mask keeps pixels only in the first 32 rows and columns.
    Picture mask;
    runInto(mask);
    maskPicture(out, mask);
}

engine::Number widthHandler() {
    Picture picture;
    runInto(picture);
    // Dividing by a floating-point 32 keeps part cells: 48 pixels give 1.5, where integer division
    // would give 1.
    return picture.width() / 32.0;
}

engine::Number heightHandler() {
    Picture picture;
    runInto(picture);
    return picture.height() / 32.0;
}

}  // namespace

void registerPictureFunctionHandlers() {
    compiler::attachHandler(395, Context::Picture, kMain, &grabHandler);
    // Element 478 has one handler for each context: as a picture it yields a value, as a command
    // it has no result to fill.
    compiler::attachHandler(478, Context::Picture, kMain, &loadHandler);
    compiler::attachHandler(478, Context::Command, kMain, &loadStatementHandler);
    compiler::attachHandler(689, Context::Picture, kMain, &mirrorXHandler);
    compiler::attachHandler(690, Context::Picture, kMain, &mirrorYHandler);
    compiler::attachHandler(692, Context::Picture, kMain, &resizeHandler);
    compiler::attachHandler(722, Context::Picture, kMain, &brightnessHandler);
    compiler::attachHandler(725, Context::Picture, kMain, &rotateHandler);
    compiler::attachHandler(730, Context::Picture, kMain, &mapPictureHandler);
    compiler::attachHandler(731, Context::Picture, kMain, &iconPictureHandler);
    compiler::attachHandler(765, Context::Picture, kMain, &maskHandler);
    compiler::attachHandler(687, Context::Number, kMain, &widthHandler);
    compiler::attachHandler(688, Context::Number, kMain, &heightHandler);
    // The two slots of element 644 take different templates, both instantiated for Picture and
    // built on the helpers at the top.
    compiler::attachHandler(644, Context::Logic, compiler::slot::kSeveral, &values::sameSeveral<Picture>);
    compiler::attachHandler(644, Context::Logic, compiler::slot::kOne, &values::sameOne<Picture>);
}

}  // namespace kesto::gfx
