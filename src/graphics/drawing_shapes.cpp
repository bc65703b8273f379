// Filled shapes and outlines that are not made of pen dots: filled boxes,
// flood fill, circles as rings of points, discs, shaded spheres and filled
// triangles.
#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/drawing.h"
#include "graphics/drawing_pixels.h"
#include "host/memory.h"
#include "host/wide_math.h"
#include "values/number_convert.h"

namespace kesto::gfx {

using drawing::fillSpan;
using drawing::markDirty;
using drawing::put;

namespace {

uint8_t& pixelAt(int64_t x, int64_t y) { return gDrawingArea.pixels[y * gDrawingArea.width + x]; }

// --- flood fill -------------------------------------------------------------

struct Seed {
    int32_t x, y;
};
using SeedStack = std::vector<Seed, mem::Allocator<Seed>>;

// Pushes one seed per run of `target` pixels in columns left..right of row y.
void seedRow(SeedStack& seeds, int32_t y, int32_t left, int32_t right, uint8_t target) {
    if (y < 0 || y >= gDrawingArea.height) return;
    bool inRun = false;
    for (int32_t x = left; x <= right; ++x) {
        const bool match = pixelAt(x, y) == target;
        if (match && !inRun) seeds.push_back({x, y});
        inRun = match;
    }
}

// --- circle -----------------------------------------------------------------

// Distances from the centre to the nearest and the farthest display pixel.
struct Reach {
    double nearest, farthest;
};
Reach reachOfDisplay(int64_t x, int64_t y) {
    const double w = gDrawingArea.width - 1, h = gDrawingArea.height - 1;
    const double nx = std::clamp<double>(double(x), 0, w) - double(x), ny = std::clamp<double>(double(y), 0, h) - double(y);
    const double fx = std::max(std::abs(double(x)), std::abs(w - double(x)));
    const double fy = std::max(std::abs(double(y)), std::abs(h - double(y)));
    return {std::hypot(nx, ny), std::hypot(fx, fy)};
}

struct Interval {
    int64_t first, last;
};

// The values 0..top of n for which some of the eight points of a ring can
// lie inside the display: x + n, x - n inside the columns or y + n, y - n
// inside the rows. Sorted and merged.
std::vector<Interval> usefulOffsets(int64_t x, int64_t y, int64_t top) {
    const int64_t w = gDrawingArea.width, h = gDrawingArea.height;
    std::vector<Interval> all = {{-x, w - 1 - x}, {x - w + 1, x}, {-y, h - 1 - y}, {y - h + 1, y}};
    for (Interval& i : all) i = {std::max<int64_t>(i.first, 0), std::min(i.last, top)};
    std::erase_if(all, [](const Interval& i) { return i.first > i.last; });
    std::sort(all.begin(), all.end(), [](const Interval& a, const Interval& b) { return a.first < b.first; });
    std::vector<Interval> merged;
    for (const Interval& i : all) {
        if (!merged.empty() && i.first <= merged.back().last + 1) merged.back().last = std::max(merged.back().last, i.last);
        else merged.push_back(i);
    }
    return merged;
}

void drawRing(uint8_t colour, int64_t x, int64_t y, double r) {
    const int64_t top = int64_t(std::trunc(r * 0.72 + 0.8));
    for (const Interval& span : usefulOffsets(x, y, top))
        for (int64_t n = span.first; n <= span.last; ++n) {
            const double rest = r * r - double(n) * double(n);
            if (rest < 0) continue;  // such an offset lies off every ring point
            const int64_t f = int64_t(std::trunc(std::sqrt(rest) + 0.5));
            put(x + n, y + f, colour);
            put(x - n, y + f, colour);
            put(x + n, y - f, colour);
            put(x - n, y - f, colour);
            put(x + f, y + n, colour);
            put(x - f, y + n, colour);
            put(x + f, y - n, colour);
            put(x - f, y - n, colour);
        }
}

// Rings of one wider than this many steps before the display are jumped
// over in one multiplication rather than stepped through.
constexpr double kRingSkipLimit = 1 << 20;

// --- sphere -----------------------------------------------------------------

// Number of shades from the colour down to the darkest of its group, plus
// black.
int32_t sphereShades(uint8_t c) { return c < 212 ? 7 - (c + 4) % 6 : 224 - c; }

uint8_t sphereShade(uint8_t c, int32_t shades, int64_t a, int64_t row, int64_t col) {
    int64_t b = a / 4;
    switch (a % 4) {
    case 1: b += (row & 1) && (col & 1); break;
    case 2: b += (row + col) & 1; break;
    case 3: b += (row & 1) || (col & 1); break;
    default: break;
    }
    const int64_t k = std::min<int64_t>(b, shades - 1);
    return k < shades - 1 ? uint8_t(c + k) : uint8_t(223);
}

// --- triangle ---------------------------------------------------------------

struct Vertex {
    int64_t x, y;
};

// a + (b - a) * num quot den without overflow for any 32-bit inputs.
int64_t along(int64_t a, int64_t b, int64_t num, int64_t den) { return a + host::mulDiv(b - a, num, den); }

}  // namespace

void fillBox(uint8_t colour, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const ImageBuffer& a = gDrawingArea;
    if (a.empty()) return;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    x1 = std::clamp(x1, 0, a.width);
    x2 = std::clamp(x2, 0, a.width);
    y1 = std::clamp(y1, 0, a.height);
    y2 = std::clamp(y2, 0, a.height);
    if (x1 == x2 || y1 == y2) return;
    for (int32_t y = y1; y < y2; ++y) fillSpan(y, x1, x2 - 1, colour);
    markDirty(x1, y1, x2 - 1, y2 - 1);
}

void floodFill(uint8_t colour, int32_t x, int32_t y) {
    if (!drawing::inside(x, y)) return;
    const uint8_t target = pixelAt(x, y);
    if (target == colour) return;
    SeedStack seeds{{x, y}};
    while (!seeds.empty()) {
        const Seed s = seeds.back();
        seeds.pop_back();
        if (pixelAt(s.x, s.y) != target) continue;  // filled since it was pushed
        int32_t left = s.x, right = s.x;
        while (left > 0 && pixelAt(left - 1, s.y) == target) --left;
        while (right + 1 < gDrawingArea.width && pixelAt(right + 1, s.y) == target) ++right;
        fillSpan(s.y, left, right, colour);
        markDirty(left, s.y, right, s.y);
        seedRow(seeds, s.y - 1, left, right, target);
        seedRow(seeds, s.y + 1, left, right, target);
    }
}

void drawCircle(uint8_t colour, double penWidth, int32_t x, int32_t y, double radius) {
    if (gDrawingArea.empty()) return;
    const double f = std::trunc((radius * 32 + 0.2) * 2) / 2;
    const double h = penWidth - 0.4, r0 = f - h / 2;
    double r = r0 >= 0.5 ? r0 : 0.5;
    double rest = r0 >= 0.5 ? h : h + (r0 - 0.5);
    const double reach = r + rest;
    markDirty(values::roundToInt(x - reach), values::roundToInt(y - reach), values::roundToInt(x + reach),
              values::roundToInt(y + reach));
    const Reach display = reachOfDisplay(x, y);
    // Every point of a ring lies within half a pixel of its radius.
    while (rest > 0 && r - 1 <= display.farthest) {
        if (r + 1 >= display.nearest) {
            drawRing(colour, x, y, r);
        } else if (const double before = (display.nearest - 1 - r) / 0.7; before > kRingSkipLimit) {
            const double steps = std::floor(before) - 1;
            rest -= 0.7 * steps;
            r += 0.7 * steps;
            continue;
        }
        rest -= 0.7;
        r += 0.7;
    }
}

void drawDisc(uint8_t colour, int32_t x, int32_t y, double radius) {
    drawPenDot(colour, std::min(values::roundToInt(radius * 64), kMaxPenWidth), x, y);
}

void drawSphere(uint8_t colour, int32_t x, int32_t y, double radius) {
    const ImageBuffer& a = gDrawingArea;
    const int32_t d = std::min(values::roundToInt(radius * 64), kMaxPenWidth);
    if (a.empty() || d < 1) return;
    const int32_t shades = sphereShades(colour);
    const int64_t lx = int64_t(x) - d / 4, ly = int64_t(y) + d / 4;
    const int64_t left = std::max<int64_t>(int64_t(x) - (d - 1) / 2, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + d / 2 + 1, a.width) - 1;
    const int64_t bottom = std::max<int64_t>(int64_t(y) - (d - 1) / 2, 0);
    const int64_t top = std::min<int64_t>(int64_t(y) + d / 2 + 1, a.height) - 1;
    if (left > right || bottom > top) return;
    markDirty(left, bottom, right, top);
    const int64_t limit = int64_t(d) * d;
    for (int64_t row = bottom; row <= top; ++row)
        for (int64_t col = left; col <= right; ++col) {
            const int64_t dr = 2 * row - 2 * y, dc = 2 * col - 2 * x;
            if (dr * dr + dc * dc > limit) continue;
            const double lr = double(2 * row - 2 * ly), lc = double(2 * col - 2 * lx);
            const int64_t shade = int64_t(std::trunc(std::sqrt(lr * lr + lc * lc) * shades * 2.2 / d));
            pixelAt(col, row) = sphereShade(colour, shades, shade, row, col);
        }
}

void fillTriangle(uint8_t colour, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
    const ImageBuffer& a = gDrawingArea;
    if (a.empty()) return;
    Vertex v[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
    std::stable_sort(v, v + 3, [](const Vertex& p, const Vertex& q) { return p.y < q.y; });
    const Vertex &p = v[0], &q = v[1], &s = v[2];
    markDirty(std::min({p.x, q.x, s.x}), p.y, std::max({p.x, q.x, s.x}), s.y);
    for (int64_t i = std::max<int64_t>(p.y, 0); i <= std::min<int64_t>(s.y, a.height - 1); ++i) {
        int64_t xa, xb;
        if (i < q.y) {
            xa = along(p.x, s.x, i - p.y, s.y - p.y);
            xb = along(p.x, q.x, i - p.y, q.y - p.y);
        } else if (q.y == s.y) {
            xa = s.x;
            xb = q.x;
        } else {
            xa = along(p.x, s.x, i - p.y, s.y - p.y);
            xb = along(q.x, s.x, i - q.y, s.y - q.y);
        }
        fillSpan(i, std::min(xa, xb), std::max(xa, xb), colour);
    }
}

}  // namespace kesto::gfx
