// Element handlers of the drawing commands and the colour-of-point function:
// each runs its operands in the element table's order (colour first),
// converts cells to pixels and calls the drawing operation.
#include "compiler/catalogue.h"
#include "engine/operands.h"
#include "graphics/drawing.h"
#include "graphics/pictures.h"

namespace kesto::gfx {

namespace {

using compiler::Context;
using compiler::slot::kMain;
using engine::readColour;
using engine::readInteger;
using engine::readNumber;
using engine::readPixels;

// Bridges the element table and the drawing operations: registration binds each handler to an
// element number, and a handler then reads its operands and passes them on. Reading an operand
// runs it, so the order of the reads is part of the contract. Values are therefore read into
// locals first, because C++ does not fix the order in which call arguments are evaluated. Commands
// return nothing, while the colour-of-point function returns a number.
void pointHandler() {
    const uint8_t colour = readColour();
    const int32_t w = readInteger();
    const int32_t x = readPixels();
    const int32_t y = readPixels();
    drawPenDot(colour, w, x, y);
}

// Line and rectangle share their operands: colour, width, two corners.
template <void (*draw)(uint8_t, int32_t, int32_t, int32_t, int32_t, int32_t)>
void twoCornerPenHandler() {
    // The operation is a template argument, so each instance is an ordinary function without
    // parameters that can be attached by its address.
    const uint8_t colour = readColour();
    const int32_t w = readInteger();
    const int32_t x1 = readPixels();
    const int32_t y1 = readPixels();
    const int32_t x2 = readPixels();
    const int32_t y2 = readPixels();
    draw(colour, w, x1, y1, x2, y2);
}

void fillBoxHandler() {
    const uint8_t colour = readColour();
    const int32_t x1 = readPixels();
    const int32_t y1 = readPixels();
    const int32_t x2 = readPixels();
    const int32_t y2 = readPixels();
    fillBox(colour, x1, y1, x2, y2);
}

void floodFillHandler() {
    const uint8_t colour = readColour();
    const int32_t x = readPixels();
    const int32_t y = readPixels();
    floodFill(colour, x, y);
}

void circleHandler() {
    const uint8_t colour = readColour();
    const double w = readNumber();  // pixels, not rounded
    const int32_t x = readPixels();
    const int32_t y = readPixels();
    // Stays in cells, unlike the centre; drawCircle expects the radius unconverted.
    const double radius = readNumber();
    drawCircle(colour, w, x, y, radius);
}

// Disc and sphere: colour, centre, radius in cells.
template <void (*draw)(uint8_t, int32_t, int32_t, double)>
void roundShapeHandler() {
    const uint8_t colour = readColour();
    const int32_t x = readPixels();
    const int32_t y = readPixels();
    const double radius = readNumber();
    draw(colour, x, y, radius);
}

void triangleHandler() {
    const uint8_t colour = readColour();
    int32_t v[6];
    // Fills x1, y1, x2, y2, x3, y3 in turn, the order in which fillTriangle takes the corners.
    for (int32_t& c : v) c = readPixels();
    fillTriangle(colour, v[0], v[1], v[2], v[3], v[4], v[5]);
}

// Destination, source and size are all given in pixels.
void pictureHandler() {
    Picture picture;
    engine::runInto(picture);
    int32_t p[6];
    // The order is x, y, source x, source y, width, height. Limits are not checked here, since
    // drawPicture clips both rectangles.
    for (int32_t& c : p) c = readInteger();
    drawPicture(picture, p[0], p[1], p[2], p[3], p[4], p[5]);
}

void textHandler() {
    GraphicText t;
    // Here the text comes before the colour, unlike the handlers that start with the colour.
    engine::runInto(t.text);
    const uint8_t colour = readColour();
    t.x = readPixels();
    t.y = readPixels();
    t.angle = readNumber();
    // Height is left in cells, as GraphicText expects, with 0 meaning the default size.
    t.height = readNumber();
    t.widthFactor = readNumber();
    // The array's order is the order in which the flags are run, so rearranging it would assign
    // styles to the wrong operands.
    bool* flags[] = {&t.font.bold, &t.font.italic, &t.font.underline, &t.font.strikeout, &t.font.serif,
                     &t.font.fixedPitch};
    for (bool* f : flags) *f = engine::runLogic();
    drawGraphicText(t, colour);
}

void centringWidthHandler() { setTextCentringWidth(readPixels()); }

void captureHandler() { captureScreen(); }

engine::Number pointColourHandler() {
    const int32_t x = readPixels();
    const int32_t y = readPixels();
    // A double holds every 32-bit value exactly, so the colour number survives the conversion.
    return double(pointColour(x, y));
}

}  // namespace

// The context must agree with the handler's signature: 421 is attached as a Number and returns
// one, the others are Commands and return nothing.
void registerDrawingHandlers() {
    compiler::attachHandler(305, Context::Command, kMain, &pointHandler);
    compiler::attachHandler(308, Context::Command, kMain, &twoCornerPenHandler<&drawLine>);
    compiler::attachHandler(313, Context::Command, kMain, &twoCornerPenHandler<&drawRectangle>);
    compiler::attachHandler(318, Context::Command, kMain, &fillBoxHandler);
    compiler::attachHandler(323, Context::Command, kMain, &floodFillHandler);
    compiler::attachHandler(326, Context::Command, kMain, &circleHandler);
    compiler::attachHandler(330, Context::Command, kMain, &roundShapeHandler<&drawDisc>);
    compiler::attachHandler(341, Context::Command, kMain, &roundShapeHandler<&drawSphere>);
    compiler::attachHandler(334, Context::Command, kMain, &triangleHandler);
    compiler::attachHandler(387, Context::Command, kMain, &pictureHandler);
    compiler::attachHandler(367, Context::Command, kMain, &textHandler);
    compiler::attachHandler(768, Context::Command, kMain, &centringWidthHandler);
    compiler::attachHandler(133, Context::Command, kMain, &captureHandler);
    compiler::attachHandler(421, Context::Number, kMain, &pointColourHandler);
}

}  // namespace kesto::gfx
