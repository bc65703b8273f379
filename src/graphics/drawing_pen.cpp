// The pen: dots of a given width, lines drawn as bundles of parallel
// one-pixel lines with a dot at each end, and rectangle outlines.
#include <array>
#include <cmath>

#include "graphics/drawing.h"
#include "graphics/drawing_pixels.h"

namespace kesto::gfx {

using drawing::fillSpan;
using drawing::markDirty;
using drawing::put;

namespace {

// Row lengths of the fixed pen shapes, top row first (the shapes are
// symmetric, so also bottom row first); row i of width w spans
// w rows from y - (w - 1) div 2 upward.
constexpr std::array<std::array<int8_t, 9>, 10> kPenRows = {{
    {},
    {1},
    {2, 2},
    {3, 3, 3},
    {2, 4, 4, 2},
    {3, 5, 5, 5, 3},
    {4, 6, 6, 6, 6, 4},
    {3, 5, 7, 7, 7, 5, 3},
    {4, 6, 8, 8, 8, 8, 6, 4},
    {5, 7, 9, 9, 9, 9, 9, 7, 5},
}};

void drawFixedPen(uint8_t colour, int32_t w, int64_t x, int64_t y) {
    const int64_t left = x - (w - 1) / 2, bottom = y - (w - 1) / 2;
    for (int32_t i = 0; i < w; ++i) {
        const int64_t first = left + (w - kPenRows[w][i]) / 2, last = first + kPenRows[w][i] - 1;
        fillSpan(bottom + i, first, last, colour);
        markDirty(first, bottom + i, last, bottom + i);
    }
}

// Pixels (c, r) of the search box with (2r - 2y)^2 + (2c - 2x)^2 <= d^2:
// the wide pen, the disc and the sphere all use this box.
struct DiscBox {
    int64_t left, right, bottom, top;  // inclusive
};
DiscBox discBox(int32_t d, int64_t x, int64_t y) {
    const ImageBuffer& a = gDrawingArea;
    return {std::max<int64_t>(x - (d - 1) / 2, 0), std::min<int64_t>(x + d / 2 + 1, a.width) - 1,
            std::max<int64_t>(y - (d - 1) / 2, 0), std::min<int64_t>(y + d / 2 + 1, a.height) - 1};
}

void drawWidePen(uint8_t colour, int32_t w, int64_t x, int64_t y) {
    const DiscBox box = discBox(w, x, y);
    if (box.left > box.right || box.bottom > box.top) return;
    const int64_t limit = int64_t(w) * w;
    for (int64_t r = box.bottom; r <= box.top; ++r)
        for (int64_t c = box.left; c <= box.right; ++c) {
            const int64_t dr = 2 * r - 2 * y, dc = 2 * c - 2 * x;
            if (dr * dr + dc * dc <= limit) put(c, r, colour);
        }
    markDirty(box.left, box.bottom, box.right, box.top);
}

// Iterations of a one-pixel line that lie wholly before the drawing area are
// stepped over without writing; beyond this many, the position is advanced
// in one multiplication instead (only absurdly distant starts get there).
constexpr int64_t kExactSkip = int64_t(1) << 20;

void advance(double& t, double step, int64_t n) {
    if (n > kExactSkip) {
        t += step * double(n);
        return;
    }
    for (int64_t i = 0; i < n; ++i) t += step;
}

// One one-pixel line along x: `length` columns from j, rows round(t) with t
// changing by `step` per column.
void lineAlongX(uint8_t colour, int64_t j, double t, double step, int64_t length) {
    const int64_t width = gDrawingArea.width;
    if (j < 0) {
        const int64_t skip = std::min(-j, length);
        advance(t, step, skip);
        j += skip;
        length -= skip;
    }
    for (; length > 0 && j < width; --length, ++j, t += step) put(j, int64_t(std::trunc(t + 0.5)), colour);
}

// One one-pixel line along y: `length` rows from j, moving by `dir` (+1 or
// -1) per row, columns round(t) with t changing by `step` per row.
void lineAlongY(uint8_t colour, int64_t j, int32_t dir, double t, double step, int64_t length) {
    const int64_t height = gDrawingArea.height;
    const int64_t before = dir > 0 ? -j : j - (height - 1);
    if (before > 0) {
        const int64_t skip = std::min(before, length);
        advance(t, step, skip);
        j += dir * skip;
        length -= skip;
    }
    for (; length > 0 && j >= 0 && j < height; --length, j += dir, t += step)
        put(int64_t(std::trunc(t + 0.5)), j, colour);
}

// Number of parallel lines for a slope; a zero-length line has none.
int64_t parallelCount(int32_t w, double slope) {
    const double c = std::trunc(w * std::sqrt(slope * slope + 1) + 0.4);
    return c >= 0 && c < 1e9 ? int64_t(c) : 0;
}

// (count - 1) quot -2: the first line's offset from the centre line.
int64_t firstOffset(int64_t count) { return (count - 1) / -2; }

void descendingLine(uint8_t colour, int32_t w, int64_t x1, int64_t y1, int64_t dx, int64_t dy) {
    const double s = double(dy) / double(dx), k = double(dx) / double(dy);
    if (dy < dx) {
        const int64_t count = parallelCount(w, s);
        for (int64_t i = 0; i < count; ++i) {
            const int64_t j = int64_t(std::trunc(x1 - s * ((count - 2) * 0.5 - i) * 0.7));
            const double t = s * double(x1 - j) + double(firstOffset(count) + i + y1);
            lineAlongX(colour, j, t, -s, dx);
        }
    } else {
        const int64_t count = parallelCount(w, k);
        for (int64_t i = 0; i < count; ++i) {
            const int64_t j = int64_t(std::trunc(y1 - k * ((count - 2) * 0.5 - i) * 0.7));
            const double t = k * double(y1 - j) + double(firstOffset(count) + i + x1);
            lineAlongY(colour, j, -1, t, k, dy);
        }
    }
}

void ascendingLine(uint8_t colour, int32_t w, int64_t x1, int64_t y1, int64_t dx, int64_t dy) {
    const double s = double(dy) / double(dx), k = double(dx) / double(dy);
    if (dy < dx) {
        const int64_t count = parallelCount(w, s);
        int64_t q = (count + 1) / 2;
        for (int64_t i = 0; i < count; ++i, --q) {
            const int64_t j = int64_t(std::trunc(x1 + s * q * 0.7 + 0.5));
            const double t = s * double(j - x1) + double(firstOffset(count) + i + y1);
            lineAlongX(colour, j, t, s, dx);
        }
    } else if (dy > 0) {
        const int64_t count = parallelCount(w, k);
        int64_t q = (count + 1) / 2;
        for (int64_t i = 0; i < count; ++i, --q) {
            const int64_t j = int64_t(std::trunc(y1 + k * q * 0.7 + 0.5));
            const double t = k * double(j - y1) + double(firstOffset(count) + i + x1);
            lineAlongY(colour, j, +1, t, k, dy);
        }
    }
}

}  // namespace

void drawPenDot(uint8_t colour, int32_t w, int32_t x, int32_t y) {
    if (w <= 0 || gDrawingArea.empty()) return;
    if (w < 10) drawFixedPen(colour, w, x, y);
    else drawWidePen(colour, std::min(w, kMaxPenWidth), x, y);
}

void drawLine(uint8_t colour, int32_t w, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (w <= 0 || gDrawingArea.empty()) return;
    w = std::min(w, kMaxPenWidth);
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int64_t dx = int64_t(x2) - x1, half = w / 2;
    markDirty(x1 - half - 1, std::min(y1, y2) - half - 1, x2 + half + 1, std::max(y1, y2) + half + 1);
    if (y2 < y1) descendingLine(colour, w, x1, y1, dx, int64_t(y1) - y2);
    else ascendingLine(colour, w, x1, y1, dx, int64_t(y2) - y1);
    drawPenDot(colour, w, x1, y1);
    drawPenDot(colour, w, x2, y2);
}

void drawRectangle(uint8_t colour, int32_t w, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const ImageBuffer& a = gDrawingArea;
    if (w <= 0 || a.empty()) return;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    const int64_t half = w / 2, offset = (int64_t(w) - 1) / -2;
    markDirty(x1 - half - 1, y1 - half - 1, x2 + half + 1, y2 + half + 1);
    // Band i of w lies at offset + i from its line; only the bands' rows
    // (or columns) inside the area are visited.
    const auto bandRange = [&](int64_t at, int64_t limit, int64_t& from, int64_t& to) {
        from = std::max<int64_t>(at + offset, 0);
        to = std::min<int64_t>(at + offset + w - 1, limit - 1);
    };
    int64_t from = 0, to = 0;
    if (x2 >= 0 && x1 < a.width)
        for (int32_t edge : {y1, y2}) {
            bandRange(edge, a.height, from, to);
            for (int64_t row = from; row <= to; ++row) fillSpan(row, x1, x2, colour);
        }
    if (y2 >= 0 && y1 < a.height)
        for (int32_t edge : {x1, x2}) {
            bandRange(edge, a.width, from, to);
            for (int64_t row = std::max(y1, 0); row <= std::min(y2, a.height - 1); ++row)
                for (int64_t column = from; column <= to; ++column) put(column, row, colour);
        }
    drawPenDot(colour, w, x1, y1);
    drawPenDot(colour, w, x2, y1);
    drawPenDot(colour, w, x1, y2);
    drawPenDot(colour, w, x2, y2);
}

}  // namespace kesto::gfx
