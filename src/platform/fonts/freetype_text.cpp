// See freetype_text.h. Positions are kept in Pango units (1/1024 pixel) as
// the Pango layer keeps them, so rounding happens at the same steps.
#include "platform/fonts/freetype_text.h"

#include "platform/fonts/text_runs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace kesto::platform::fonts {

namespace {

constexpr int32_t kUnit = 1024;  // Pango units per pixel

// Rounds Pango units to whole pixels (still in Pango units).
constexpr int32_t roundUnits(int32_t v) { return (v + kUnit / 2) & ~(kUnit - 1); }

struct PlacedGlyph {
    uint32_t glyph;
    int32_t x, y;  // Pango units from the line's origin on the baseline, y down
};

struct ShapedRun {
    size_t first, end;  // glyphs
    int32_t x;          // Pango units
};

struct ShapedLine {
    std::vector<PlacedGlyph> glyphs;
    std::vector<ShapedRun> runs;
    int32_t width = 0;  // Pango units
};

// An affine map as cairo keeps it: x' = xx x + xy y + x0, y' = yx x + yy y + y0.
struct Affine {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
    // This map after `first` (first applied first).
    Affine after(const Affine& first) const {
        return Affine{first.xx * xx + first.yx * xy, first.xx * yx + first.yx * yy,
                      first.xy * xx + first.yy * xy, first.xy * yx + first.yy * yy,
                      first.x0 * xx + first.y0 * xy + x0, first.x0 * yx + first.y0 * yy + y0};
    }
    std::pair<double, double> apply(double x, double y) const { return {xx * x + xy * y + x0, yx * x + yy * y + y0}; }
};

// The device map of a line (translated to the origin, turned, stretched)
// and its inverse, each built step by step as cairo builds its matrices.
struct LineMap {
    Affine toDevice, toUser;
};

LineMap lineMap(const LineStyle& style, Point origin) {
    LineMap m;
    m.toDevice.x0 = origin.x, m.toDevice.y0 = origin.y;
    m.toUser.x0 = -double(origin.x), m.toUser.y0 = -double(origin.y);
    const double s = std::sin(-style.angle), c = std::cos(-style.angle);
    m.toDevice = m.toDevice.after(Affine{c, s, -s, c, 0, 0});  // each applied to the line before the ones before it
    const double si = std::sin(style.angle), ci = std::cos(style.angle);
    m.toUser = Affine{ci, si, -si, ci, 0, 0}.after(m.toUser);
    m.toDevice = m.toDevice.after(Affine{style.xScale, 0, 0, 1.0, 0, 0});
    m.toUser = Affine{1.0 / style.xScale, 0, 0, 1.0, 0, 0}.after(m.toUser);
    return m;
}

// Device coordinates in cairo's fixed point (1/256 pixel, nearest, ties to even).
int64_t toFixed(double v) { return int64_t(std::nearbyint(v * 256.0)); }

void setInk(TextMask& mask, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) return;
    mask.words[size_t(y) * size_t(mask.wordsPerRow) + size_t(x >> 5)] |= 1u << (x & 31);
}

// Fills a convex quadrilateral (device fixed point) without antialiasing as
// cairo's one-bit scan converter does: each edge spans the rows from its
// rounded top to its rounded bottom and is sampled just above each row's
// centre; a row is filled from the rounded left to the rounded right edge.
void fillQuad(const std::array<std::pair<int64_t, int64_t>, 4>& p, TextMask& mask) {
    auto roundDown = [](int64_t f) { return int32_t((f + 127) >> 8); };
    auto floorDiv = [](int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); };
    int64_t top = p[0].second, bottom = p[0].second;
    for (const auto& v : p) top = std::min(top, v.second), bottom = std::max(bottom, v.second);
    const int32_t y0 = std::max(0, roundDown(top)), y1 = std::min(mask.height, roundDown(bottom));
    for (int32_t y = y0; y < y1; ++y) {
        const int64_t sample = int64_t(y) * 256 + 127;
        int64_t left = INT64_MAX, right = INT64_MIN;
        for (size_t i = 0; i < 4; ++i) {
            auto a = p[i], b = p[(i + 1) % 4];
            if (a.second > b.second) std::swap(a, b);
            if (y < roundDown(a.second) || y >= roundDown(b.second)) continue;
            const int64_t x = a.first + floorDiv((sample - a.second) * (b.first - a.first), b.second - a.second);
            left = std::min(left, x), right = std::max(right, x);
        }
        if (left > right) continue;
        const int32_t x0 = std::max(0, roundDown(left)), x1 = std::min(mask.width, roundDown(right));
        for (int32_t x = x0; x < x1; ++x) setInk(mask, x, y);
    }
}

}  // namespace

struct FreeTypeFace::Impl {
    std::vector<uint8_t> bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hbFace = nullptr;
    hb_font_t* hbFont = nullptr;

    ~Impl() {
        if (hbFont) hb_font_destroy(hbFont);
        if (hbFace) hb_face_destroy(hbFace);
        if (blob) hb_blob_destroy(blob);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    // The line shaped at `em` pixels run by run in visual order, each
    // advance and offset rounded to whole pixels as hinted metrics have them.
    ShapedLine shape(const char* utf8, int32_t em) const {
        hb_font_set_scale(hbFont, em * kUnit, em * kUnit);
        const size_t length = std::strlen(utf8);
        ShapedLine line;
        hb_buffer_t* buffer = hb_buffer_create();
        for (const TextRun& run : textRuns(utf8, length)) {
            hb_buffer_clear_contents(buffer);
            int flags = HB_BUFFER_FLAG_DEFAULT;
            if (run.offset == 0) flags |= HB_BUFFER_FLAG_BOT;
            if (run.offset + run.length == length) flags |= HB_BUFFER_FLAG_EOT;
            hb_buffer_set_flags(buffer, hb_buffer_flags_t(flags));
            hb_buffer_add_utf8(buffer, utf8, int(length), unsigned(run.offset), int(run.length));
            hb_buffer_set_direction(buffer, run.level & 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_set_script(buffer, hb_script_t(run.script));
            hb_buffer_set_language(buffer, hb_language_get_default());
            hb_shape(hbFont, buffer, nullptr, 0);
            unsigned n = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
            line.runs.push_back({line.glyphs.size(), line.glyphs.size() + n, line.width});
            for (unsigned i = 0; i < n; ++i) {
                line.glyphs.push_back({info[i].codepoint, line.width + roundUnits(pos[i].x_offset), -roundUnits(pos[i].y_offset)});
                line.width += roundUnits(pos[i].x_advance);
            }
        }
        hb_buffer_destroy(buffer);
        return line;
    }

    // The size and turn of the glyphs as cairo derives them from the device
    // map: the scale along the x basis and across it as the character size,
    // the rest (the turn) as FreeType's transform.
    void setGlyphTransform(const Affine& map, int32_t em) const {
        const Affine m = Affine{map.xx, map.yx, map.xy, map.yy, 0, 0}.after(Affine{double(em), 0, 0, double(em), 0, 0});
        const double det = std::abs(m.xx * m.yy - m.yx * m.xy);
        double xScale = std::hypot(m.xx, m.yx);
        double yScale = xScale ? det / xScale : 0.0;
        xScale = std::max(xScale, 1.0), yScale = std::max(yScale, 1.0);
        const Affine shape = m.after(Affine{1.0 / xScale, 0, 0, 1.0 / yScale, 0, 0});
        FT_Matrix matrix{FT_Fixed(shape.xx * 65536.0), FT_Fixed(-shape.xy * 65536.0), FT_Fixed(-shape.yx * 65536.0),
                         FT_Fixed(shape.yy * 65536.0)};
        FT_Set_Transform(face, &matrix, nullptr);
        FT_Set_Char_Size(face, FT_F26Dot6(xScale * 64.0 + .5), FT_F26Dot6(yScale * 64.0 + .5), 0, 0);
    }

    // One glyph rasterised one-bit by FreeType's monochrome renderer (its
    // bitmap box, rounded to whole pixels, decides where drop-out pixels of
    // thin stems go) and put with its origin at device pixel (x, y).
    void drawGlyph(uint32_t glyph, int32_t x, int32_t y, TextMask& mask) const {
        if (FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return;
        FT_GlyphSlot slot = face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE || FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return;
        const FT_Bitmap& b = slot->bitmap;
        if (b.pixel_mode != FT_PIXEL_MODE_MONO || b.pitch <= 0) return;
        const int32_t left = x + slot->bitmap_left, top = y - slot->bitmap_top;
        for (unsigned r = 0; r < b.rows; ++r)
            for (unsigned c = 0; c < b.width; ++c)
                if (b.buffer[size_t(r) * unsigned(b.pitch) + (c >> 3)] & (0x80 >> (c & 7))) setInk(mask, left + int32_t(c), top + int32_t(r));
    }

    // The extent of Pango's underline (`under`) or strikeout (Pango units).
    // Each run's bar covers its ink, an underline at least its advance too;
    // a later run's bar stretches the first one to its own end. A run's ink
    // is the union of its glyphs' hinted boxes (whole pixels), or where its
    // last inkless glyph stands.
    std::pair<int32_t, int32_t> barSpan(const ShapedLine& line, int32_t em, bool under) const {
        FT_Set_Transform(face, nullptr, nullptr);
        FT_Set_Char_Size(face, FT_F26Dot6(em) * 64, FT_F26Dot6(em) * 64, 0, 0);
        int32_t left = 0, right = 0;
        for (size_t r = 0; r < line.runs.size(); ++r) {
            const ShapedRun& run = line.runs[r];
            const int32_t advance = (r + 1 < line.runs.size() ? line.runs[r + 1].x : line.width) - run.x;
            int32_t x0 = 0, x1 = 0;  // this run's ink, from the run's start
            bool inked = false;
            for (size_t i = run.first; i < run.end; ++i) {
                const PlacedGlyph& g = line.glyphs[i];
                int32_t gx0 = 0, gx1 = 0;
                if (FT_Load_Glyph(face, g.glyph, FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
                    const FT_Glyph_Metrics& m = face->glyph->metrics;
                    if (m.width > 0 && m.height > 0)
                        gx0 = int32_t(m.horiBearingX & -64) * (kUnit / 64), gx1 = int32_t((m.horiBearingX + m.width + 63) & -64) * (kUnit / 64);
                }
                const int32_t at = g.x - run.x;
                if (gx1 <= gx0) {
                    if (!inked) x0 = x1 = at;
                    continue;
                }
                if (!inked) x0 = at + gx0, x1 = at + gx1, inked = true;
                else x0 = std::min(x0, at + gx0), x1 = std::max(x1, at + gx1);
            }
            const int32_t x = run.x + (under ? std::min(x0, 0) : x0);
            const int32_t width = under ? std::max(x1 - x0, advance) : x1 - x0;
            if (r == 0) left = x;
            right = x + width;
        }
        return {left, right};
    }

    // Underline or strikeout over [left, right) of the line as Pango's
    // rectangle through cairo: the corner moved to, the sides added as
    // device distances, all in fixed point.
    void drawBar(const LineMap& map, std::pair<double, double> user, int32_t baseline, std::pair<int32_t, int32_t> span,
                 int32_t thickness, int32_t position, TextMask& mask) const {
        if (span.second <= span.first) return;
        const double x = user.first + double(span.first) / kUnit, y = user.second + double(baseline - position) / kUnit;
        const double w = double(span.second - span.first) / kUnit, h = double(thickness) / kUnit;
        const Affine& m = map.toDevice;
        const auto [px, py] = m.apply(x, y);
        std::array<std::pair<int64_t, int64_t>, 4> corners;
        corners[0] = {toFixed(px), toFixed(py)};
        const double steps[3][2] = {{w, 0}, {0, h}, {-w, 0}};
        for (int i = 0; i < 3; ++i) {
            const double dx = m.xx * steps[i][0] + m.xy * steps[i][1], dy = m.yx * steps[i][0] + m.yy * steps[i][1];
            corners[size_t(i) + 1] = {corners[size_t(i)].first + toFixed(dx), corners[size_t(i)].second + toFixed(dy)};
        }
        fillQuad(corners, mask);
    }

    // The face's bar metrics at `em` pixels in Pango units, as Pango reads them.
    void barMetrics(int32_t em, hb_ot_metrics_tag_t sizeTag, hb_ot_metrics_tag_t offsetTag, int32_t fallbackPosition,
                    int32_t& thickness, int32_t& position) const {
        hb_font_set_scale(hbFont, em * kUnit, em * kUnit);
        hb_position_t v = 0;
        thickness = hb_ot_metrics_get_position(hbFont, sizeTag, &v) && v != 0 ? v : kUnit;
        position = hb_ot_metrics_get_position(hbFont, offsetTag, &v) && v != 0 ? v : fallbackPosition;
    }
};

LineStyle lineStyleOf(const FontRequest& request, const FaceMetrics& m) {
    constexpr int32_t kMaxEmPixels = 2048;
    LineStyle s;
    const int32_t height = std::clamp(request.height, 1, 2 * kMaxEmPixels);
    s.em = std::clamp(int32_t(std::lround(height * m.unitsPerEm / (m.winAscent + m.winDescent))), 1, kMaxEmPixels);
    s.ascent = int32_t(std::lround(m.winAscent * s.em / m.unitsPerEm));
    if (request.width > 0) s.xScale = std::min(request.width / (m.averageWidth * s.em / m.unitsPerEm), double(kMaxEmPixels) / s.em);
    s.angle = double(request.escapement % 3600) * std::numbers::pi / 1800.0;
    s.underline = request.underline, s.strikeout = request.strikeout;
    return s;
}

FreeTypeFace::FreeTypeFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FreeTypeFace::~FreeTypeFace() = default;

std::unique_ptr<FreeTypeFace> FreeTypeFace::load(std::vector<uint8_t> bytes) {
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    if (impl->bytes.empty() || FT_Init_FreeType(&impl->library) != 0) return nullptr;
    if (FT_New_Memory_Face(impl->library, impl->bytes.data(), FT_Long(impl->bytes.size()), 0, &impl->face) != 0 ||
        !FT_IS_SCALABLE(impl->face))
        return nullptr;
    impl->blob = hb_blob_create(reinterpret_cast<const char*>(impl->bytes.data()), unsigned(impl->bytes.size()),
                                HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    impl->hbFace = hb_face_create(impl->blob, 0);
    impl->hbFont = hb_font_create(impl->hbFace);
    return std::unique_ptr<FreeTypeFace>(new FreeTypeFace(std::move(impl)));
}

FaceMetrics FreeTypeFace::metrics(int32_t height) const {
    const int32_t scale = std::max(height, 1) * kUnit;
    hb_font_set_scale(impl_->hbFont, scale, scale);
    return faceMetricsOf(impl_->hbFont);
}

int32_t FreeTypeFace::advance(const char* utf8, int32_t em) const { return impl_->shape(utf8, em).width / kUnit; }

void FreeTypeFace::draw(const char* utf8, const LineStyle& style, Point origin, TextMask& mask) const {
    if (mask.width <= 0 || mask.height <= 0) return;
    const ShapedLine line = impl_->shape(utf8, style.em);
    const std::pair<int32_t, int32_t> under = style.underline ? impl_->barSpan(line, style.em, true) : std::pair{0, 0};
    const std::pair<int32_t, int32_t> strike = style.strikeout ? impl_->barSpan(line, style.em, false) : std::pair{0, 0};
    // The line's baseline below its top (Pango units): the hinted ascent.
    FT_Set_Transform(impl_->face, nullptr, nullptr);
    FT_Set_Char_Size(impl_->face, FT_F26Dot6(style.em) * 64, FT_F26Dot6(style.em) * 64, 0, 0);
    const auto baseline = int32_t(impl_->face->size->metrics.ascender) * (kUnit / 64);
    const LineMap map = lineMap(style, origin);
    // The line starts at the current point, which cairo keeps in device
    // fixed point and gives back through the inverse map.
    const auto [mx, my] = map.toDevice.apply(0, double(style.ascent) - double(baseline) / kUnit);
    const std::pair<double, double> user = map.toUser.apply(double(toFixed(mx)) / 256.0, double(toFixed(my)) / 256.0);
    impl_->setGlyphTransform(map.toDevice, style.em);
    const double baseY = user.second + double(baseline) / kUnit;
    for (const ShapedRun& run : line.runs) {
        const double runX = user.first + double(run.x) / kUnit;
        for (size_t i = run.first; i < run.end; ++i) {
            const PlacedGlyph& g = line.glyphs[i];
            const double gy = g.y == 0 ? baseY : baseY + double(g.y) / kUnit;
            const auto [dx, dy] = map.toDevice.apply(runX + double(g.x - run.x) / kUnit, gy);
            impl_->drawGlyph(g.glyph, int32_t(std::floor(dx + 0.5)), int32_t(std::floor(dy + 0.5)), mask);
        }
    }
    int32_t thickness = 0, position = 0;
    if (style.underline) {
        impl_->barMetrics(style.em, HB_OT_METRICS_TAG_UNDERLINE_SIZE, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, -kUnit, thickness, position);
        impl_->drawBar(map, user, baseline, under, thickness, position, mask);
    }
    if (style.strikeout) {
        hb_font_extents_t e{};
        hb_font_set_scale(impl_->hbFont, style.em * kUnit, style.em * kUnit);
        hb_font_get_h_extents(impl_->hbFont, &e);
        impl_->barMetrics(style.em, HB_OT_METRICS_TAG_STRIKEOUT_SIZE, HB_OT_METRICS_TAG_STRIKEOUT_OFFSET, e.ascender / 2,
                          thickness, position);
        impl_->drawBar(map, user, baseline, strike, thickness, position, mask);
    }
}

}  // namespace kesto::platform::fonts
