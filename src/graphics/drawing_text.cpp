// Graphic text: the lines of a text rendered into a one-bit image of the
// display's size, whose ink then sets drawing-area pixels to the colour.
#include <algorithm>
#include <bit>
#include <cmath>

#include "graphics/drawing.h"
#include "graphics/drawing_pixels.h"
#include "graphics/font_cache.h"
#include "platform/backend.h"

namespace kesto::gfx {

namespace {

int32_t gCentringWidth = 0;  // pixels; lines are centred within it when >= 1

// trunc toward zero, limited to the int32 range; NaN gives 0.
int32_t truncLimited(double v) {
    if (!(v == v)) return 0;
    return int32_t(std::trunc(std::fmin(std::fmax(v, -2147483648.0), 2147483647.0)));
}

// The line spacing of the default size, which depends on the stock face.
int32_t defaultSizeSpacing(const GraphicText& t) {
    const bool plain = t.angle == 0 && !t.font.italic && !t.font.underline && !t.font.strikeout && !t.font.serif &&
                       t.widthFactor == 1.0;
    if (!plain) return 16;
    if (t.font.bold) return t.font.fixedPitch ? 15 : 16;
    return t.font.fixedPitch ? 10 : 13;
}

// Sets every inked pixel's drawing-area pixel (rows flipped: the mask is top
// row first) to the colour.
void applyMask(const platform::TextMask& mask, uint8_t colour) {
    const ImageBuffer& area = gDrawingArea;
    for (int32_t row = 0; row < mask.height; ++row) {
        const uint32_t* words = mask.words.data() + size_t(row) * size_t(mask.wordsPerRow);
        uint8_t* out = area.row(area.height - 1 - row);
        for (int32_t w = 0; w < mask.wordsPerRow; ++w) {
            for (uint32_t bits = words[w]; bits; bits &= bits - 1) {
                const int32_t x = w * 32 + std::countr_zero(bits);
                if (x < mask.width) out[x] = colour;
            }
        }
    }
}

// Splits at CR LF pairs; a lone CR or LF stays in its line.
template <class Visit>
void forEachLine(const values::Text& text, Visit visit) {
    const char* s = text.chars();
    const int32_t n = text.length();
    int32_t start = 0;
    for (int32_t i = 0; i + 1 < n; ++i)
        if (s[i] == '\r' && s[i + 1] == '\n') {
            visit(s + start, i - start);
            start = i + 2;
            ++i;
        }
    if (start < n || n == 0) visit(s + start, n - start);
}

}  // namespace

void setTextCentringWidth(int32_t pixels) { gCentringWidth = pixels; }
int32_t textCentringWidth() { return gCentringWidth; }

GraphicTextLayout graphicTextLayout(const GraphicText& t) {
    GraphicTextLayout l;
    const int32_t h = truncLimited(std::fabs(t.height * 32.0));
    l.fontHeight = h;
    l.spacing = h != 0 ? h : defaultSizeSpacing(t);
    const int64_t top = int64_t(gDrawingArea.height) - t.y - truncLimited(l.spacing * std::cos(t.angle));
    const int64_t left = int64_t(t.x) - truncLimited(l.spacing * std::sin(t.angle));
    l.top = drawing::clampToInt32(top);
    l.left = drawing::clampToInt32(left);
    return l;
}

void drawGraphicText(const GraphicText& t, uint8_t colour) {
    const ImageBuffer& area = gDrawingArea;
    platform::Fonts* fonts = platform::backend().fonts();
    if (area.empty() || !fonts) return;
    const GraphicTextLayout l = graphicTextLayout(t);
    FontAttributes a = t.font;
    a.height = l.fontHeight;
    a.widthFactor = std::fabs(t.widthFactor);
    a.angle = t.angle;
    const platform::FontHandle font = gFontCache.fontFor(a);
    if (!font) return;
    static platform::TextMask mask;  // kept between calls: one display-sized buffer
    mask.reset(area.width, area.height);
    int64_t top = l.top;
    forEachLine(t.text, [&](const char* line, int32_t n) {
        int32_t offset = 0;
        if (gCentringWidth >= 1) {
            const int32_t extent = fonts->extent(font, line, n).width;
            offset = std::max<int32_t>((gCentringWidth - extent) / 2, 0);
        }
        const int64_t x = int64_t(l.left) + offset;
        if (top > INT32_MIN && top < INT32_MAX && x < INT32_MAX)
            fonts->draw(font, line, n, platform::Point{int32_t(x), int32_t(top)}, mask);
        top += l.spacing;
    });
    gFontCache.release(font);
    applyMask(mask, colour);
    markAllCellsDirty();
}

}  // namespace kesto::gfx
