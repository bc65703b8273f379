// Fonts and text rendering: fonts made from the attributes the run-time
// keeps per control and per graphic text, text extents, and text drawn into
// a one-bit image for graphic text. Text is bytes in the program's code page.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/geometry.h"

namespace kesto::platform {

struct FontRequest {
    bool bold = false, italic = false, underline = false, strikeout = false;
    bool serif = false, fixedPitch = false;
    int32_t height = 0;        // pixels; 0 = the face's default height
    double widthFactor = 0.0;  // 0 = default width
    double angle = 0.0;        // radians, counter-clockwise
    int32_t charset = 1;       // 1 = default character set
};

enum class StockFont : uint8_t { AnsiVariable, AnsiFixed, System, DefaultControl };

// A one-bit image: `width` x `height` pixels, top row first, one byte per
// pixel, 1 where text was drawn.
struct TextMask {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bits;
};

class Fonts {
public:
    virtual ~Fonts() = default;

    virtual FontHandle create(const FontRequest& request) = 0;
    virtual FontHandle stock(StockFont which) = 0;
    virtual void release(FontHandle font) = 0;  // stock fonts are never released

    // Width and height of one line of text in this font.
    virtual Size extent(FontHandle font, const char* bytes, int32_t n) = 0;
    // Draws one line with its top-left at `origin` into the mask (which keeps
    // its size; pixels outside it are dropped).
    virtual void draw(FontHandle font, const char* bytes, int32_t n, Point origin, TextMask& mask) = 0;
};

}  // namespace kesto::platform
