// Fonts and text output: fonts made from the logical description the
// run-time's font creation computes (face, cell height, average character
// width, escapement, weight, styles, character set), the stock fonts, text
// extents, and text drawn into a one-bit image for graphic text.
//
// Every backend uses the same implementation (Pango and cairo over
// fontconfig, src/platform/fonts/), so headless runs and the desktop give the
// same pixels; it needs no display. Texts are bytes in the code page of the
// font's character set (the default set 1: the current code page).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace kesto::platform {

// What the run-time asks of the window system's font creation.
struct FontRequest {
    std::string face;         // family name ("Arial", "Courier New", ...)
    int32_t height = 16;      // cell height (ascent + descent) in pixels, >= 1
    int32_t width = 0;        // average character width in pixels; 0 = the face's own
    int32_t escapement = 0;   // tenths of a degree, counter-clockwise, 0..3599
    int32_t weight = 400;     // 400 normal, 700 bold
    bool italic = false, underline = false, strikeout = false;
    int32_t charset = 1;      // font character set; 1 = the default set
};

// The stock fonts of the window system: the ANSI variable- and fixed-pitch
// fonts, the system font (bold) and its fixed-pitch form, and the default
// font of controls.
enum class StockFont : uint8_t { AnsiVariable, AnsiFixed, System, SystemFixed, DefaultControl };

// A one-bit image of `width` x `height` pixels, top row first. Each row is
// `wordsPerRow` 32-bit words; pixel x of a row is bit (x & 31) of word
// x >> 5. A set bit is ink (the black of the Windows text bitmap).
struct TextMask {
    int32_t width = 0, height = 0, wordsPerRow = 0;
    std::vector<uint32_t> words;

    // Resizes and clears to no ink.
    void reset(int32_t w, int32_t h) {
        width = w > 0 ? w : 0;
        height = h > 0 ? h : 0;
        wordsPerRow = (width + 31) / 32;
        words.assign(size_t(wordsPerRow) * size_t(height), 0);
    }
    bool ink(int32_t x, int32_t y) const {
        return (words[size_t(y) * size_t(wordsPerRow) + size_t(x >> 5)] >> (x & 31)) & 1u;
    }
};

class Fonts {
public:
    virtual ~Fonts() = default;

    // A new font, or no font when none can be made.
    virtual FontHandle create(const FontRequest& request) = 0;
    // A stock font (the same handle every time), or no font when missing.
    virtual FontHandle stock(StockFont which) = 0;
    // Frees a created font; stock fonts and no font are ignored.
    virtual void release(FontHandle font) = 0;
    // The request a font was made from (for stock fonts, their description).
    virtual FontRequest describe(FontHandle font) const = 0;

    // Width and height of one unrotated line in this font: the advance of
    // the text and the cell height.
    virtual Size extent(FontHandle font, const char* bytes, int32_t n) = 0;
    // Draws one line in the font's direction with the top-left corner of its
    // first cell at `origin` (mask pixels, y down) into the mask; pixels
    // outside the mask are dropped. No antialiasing.
    virtual void draw(FontHandle font, const char* bytes, int32_t n, Point origin, TextMask& mask) = 0;
};

// The font layer every backend serves (created on first use).
Fonts& sharedFonts();
// Called by the font layer's implementation as it is linked in or loaded.
void setSharedFontsFactory(Fonts& (*factory)());

}  // namespace kesto::platform
