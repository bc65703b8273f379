// Drawing into the drawing area: the pen dot, lines, rectangles, filled
// boxes, flood fill, circles, discs, shaded spheres, filled triangles,
// pictures, the screen capture and the colour of a point. Every operation
// writes palette indices straight into gDrawingArea, never outside it, and
// marks the cells it touched dirty; nothing shows before the next redraw.
// Coordinates are display pixels, y counted upward from the bottom.
#pragma once
#include <cstdint>

#include "graphics/drawing_area.h"
#include "graphics/font_cache.h"
#include "platform/geometry.h"
#include "platform/window.h"

namespace kesto::gfx {

class Picture;

// Pens and discs wider than this are drawn at this width.
inline constexpr int32_t kMaxPenWidth = 20000;

// A pen dot of width w at (x, y): fixed shapes up to width 9, a disc from
// width 10. Widths of 0 or less draw nothing.
void drawPenDot(uint8_t colour, int32_t w, int32_t x, int32_t y);
void drawLine(uint8_t colour, int32_t w, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void drawRectangle(uint8_t colour, int32_t w, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Columns min..max-1 of rows min..max-1 of the two corners.
void fillBox(uint8_t colour, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void floodFill(uint8_t colour, int32_t x, int32_t y);
// Radius in cells, pen width in pixels (not rounded).
void drawCircle(uint8_t colour, double penWidth, int32_t x, int32_t y, double radius);
// Radius in cells: a pen dot of width round(radius x 64).
void drawDisc(uint8_t colour, int32_t x, int32_t y, double radius);
// Shades of the colour's group, brightest towards the upper left.
void drawSphere(uint8_t colour, int32_t x, int32_t y, double radius);
void fillTriangle(uint8_t colour, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
// The source rectangle of the picture (pixels, from its bottom-left) drawn
// with its bottom-left corner at (x, y), by the picture's transparency class.
void drawPicture(const Picture& picture, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY, int32_t width,
                 int32_t height);

// The colour number of a drawing-area pixel; 0 outside the display.
uint32_t pointColour(int32_t x, int32_t y);

// --- graphic text ---------------------------------------------------------

// A graphic text command's operands: (x, y) in pixels is the bottom-left
// corner of the first line; height in cells (0 = default size); angle in
// radians. font carries the styles (its height and factors are derived).
struct GraphicText {
    values::Text text;
    int32_t x = 0, y = 0;
    double angle = 0, height = 0, widthFactor = 0;
    FontAttributes font;
};

// Where the first line goes (top-left, window rows from the top), the line
// spacing and the font height in pixels (0 = default).
struct GraphicTextLayout {
    int32_t top = 0, left = 0, spacing = 16, fontHeight = 0;
};
GraphicTextLayout graphicTextLayout(const GraphicText& text);

// Draws the lines (split at CR LF) in the colour and marks every cell dirty.
void drawGraphicText(const GraphicText& text, uint8_t colour);

// Lines are centred within this width (pixels) when it is at least 1.
void setTextCentringWidth(int32_t pixels);
int32_t textCentringWidth();

// --- screen capture -------------------------------------------------------

// The client rectangle the capture takes: a display-sized area centred in
// the zoomed display.
platform::Rect captureClientRect();
// Screen pixels (top row first, width x height of the drawing area) matched
// into the drawing area, bottom row first; marks every cell dirty.
void storeCapturedPixels(const platform::PaletteEntry* topRowFirst);
// Hides the main window while it captures what lies beneath (waiting nine
// ticks for it to repaint), then shows it again. Does nothing without a
// window or when the platform cannot capture.
void captureScreen();

// Handlers of the drawing elements.
void registerDrawingHandlers();

}  // namespace kesto::gfx
