// One line of graphic text laid out and drawn with HarfBuzz and FreeType the
// way the Pango and cairo font layer (pango_fonts.cpp) does it for the same
// TTF file: shaped with HarfBuzz's OpenType functions at the font's size,
// each glyph's advance rounded to whole pixels (hinted metrics), glyphs
// loaded with full hinting for one-bit output and rendered by FreeType's
// monochrome renderer, turned and stretched as cairo turns and stretches
// them (the line's start through cairo's fixed-point current point),
// underline (over the ink and the advance) and strikeout (over the ink)
// bars at the face's post and OS/2 metrics, filled by cairo's one-bit scan
// rule. The web player draws with it, where Pango is not built, and the
// native tests hold it to the Pango layer's pixels.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/fonts.h"
#include "platform/fonts/face_metrics.h"

namespace kesto::platform::fonts {

// How a line is drawn: the em in pixels, the horizontal stretch, the angle
// (radians, counter-clockwise), the baseline below the cell's top.
struct LineStyle {
    int32_t em = 16;
    double xScale = 1.0, angle = 0.0;
    int32_t ascent = 0;
    bool underline = false, strikeout = false;
};

class FreeTypeFace;

// How the font layers size a requested font in a face (the cell height over
// the Windows ascent and descent, the width by the classic average width).
LineStyle lineStyleOf(const FontRequest& request, const FaceMetrics& m);

class FreeTypeFace {
public:
    // A face from the bytes of a TrueType file; null when FreeType cannot read it.
    static std::unique_ptr<FreeTypeFace> load(std::vector<uint8_t> bytes);
    ~FreeTypeFace();
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    // The face's metrics, the average width measured at a cell height of
    // `height` pixels (the size the font mapper looks the face up at).
    FaceMetrics metrics(int32_t height) const;
    // The advance of a UTF-8 line at `em` pixels, unstretched.
    int32_t advance(const char* utf8, int32_t em) const;
    // Draws a UTF-8 line with the top-left corner of its cell at `origin`;
    // ink outside the mask is dropped.
    void draw(const char* utf8, const LineStyle& style, Point origin, TextMask& mask) const;

private:
    struct Impl;
    explicit FreeTypeFace(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kesto::platform::fonts
