// Fonts, extents and one-bit text output with Pango and cairo. Font handles
// are 1 + the index of a record; released records are reused.
#include "platform/fonts/pango_fonts.h"

#include <cairo.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "host/code_page.h"
#include "platform/font_requests.h"
#include "platform/fonts/face_metrics.h"

namespace kesto::platform::fonts {

namespace {

static_assert(std::endian::native == std::endian::little,
              "cairo's one-bit rows put the first pixel in the low bit only on little-endian machines");

// Glyphs are rasterised whole; beyond this size one glyph would take longer
// than any program can wait, so larger fonts are drawn at this size.
constexpr int32_t kMaxEmPixels = 2048;

struct FontRecord {
    FontRequest request;
    PangoFontDescription* description = nullptr;
    double xScale = 1.0;
    double angle = 0.0;   // radians, counter-clockwise
    int32_t ascent = 0;   // pixels from the cell's top to the baseline
    int32_t codePage = 1252;
    bool stock = false;
};

FaceMetrics faceMetrics(PangoFont* font) {
    hb_font_t* hb = font ? pango_font_get_hb_font(font) : nullptr;
    return hb ? faceMetricsOf(hb) : FaceMetrics{};
}

// Underline and strikeout of a font as Pango attributes; null for neither.
PangoAttrList* attributesOf(const FontRecord& r) {
    if (!r.request.underline && !r.request.strikeout) return nullptr;
    PangoAttrList* attrs = pango_attr_list_new();
    if (r.request.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (r.request.strikeout) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    return attrs;
}

class PangoFonts final : public Fonts {
public:
    PangoFonts() {
        fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (!fontMap_) fontMap_ = pango_cairo_font_map_new();
        context_ = pango_font_map_create_context(fontMap_);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
    }

    FontHandle create(const FontRequest& request) override { return adopt(makeRecord(request, false)); }

    FontHandle stock(StockFont which) override {
        FontHandle& h = stock_[size_t(which)];
        if (!h) h = adopt(makeRecord(stockFontRequest(which), true));
        return h;
    }

    void release(FontHandle font) override {
        FontRecord* r = find(font);
        if (!r || r->stock) return;
        pango_font_description_free(r->description);
        *r = FontRecord{};
    }

    FontRequest describe(FontHandle font) const override {
        const FontRecord* r = find(font);
        return r ? r->request : FontRequest{};
    }

    Size extent(FontHandle font, const char* bytes, int32_t n) override {
        const FontRecord* r = find(font);
        if (!r) return {};
        // Shaped unscaled, like the drawing: the scale only stretches the result.
        PangoLayout* layout = layoutFor(context_, *r, bytes, n);
        PangoRectangle logical{};
        pango_layout_get_extents(layout, nullptr, &logical);
        g_object_unref(layout);
        const int32_t width = int32_t(std::lround(double(logical.width) / PANGO_SCALE * r->xScale));
        return Size{width, r->request.height};
    }

    void draw(FontHandle font, const char* bytes, int32_t n, Point origin, TextMask& mask) override {
        const FontRecord* r = find(font);
        if (!r || n <= 0 || mask.width <= 0 || mask.height <= 0) return;
        if (cairo_format_stride_for_width(CAIRO_FORMAT_A1, mask.width) != mask.wordsPerRow * 4) return;
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(mask.words.data()), CAIRO_FORMAT_A1, mask.width, mask.height,
            mask.wordsPerRow * 4);
        cairo_t* cr = cairo_create(surface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);  // underline and strikeout bars too
        cairo_translate(cr, origin.x, origin.y);
        cairo_rotate(cr, -r->angle);  // y grows downward: counter-clockwise on screen
        cairo_scale(cr, r->xScale, 1.0);
        // The layout is shaped for the untransformed font (the context is not
        // updated from cr): hinted advances then stretch and turn with the
        // outlines.
        PangoLayout* layout = layoutFor(context_, *r, bytes, n);
        const double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
        cairo_move_to(cr, 0, r->ascent - baseline);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
    }

    const FontRecord* find(FontHandle font) const {
        const size_t i = size_t(font.value) - 1;
        return font && i < records_.size() && records_[i].description ? &records_[i] : nullptr;
    }
    FontRecord* find(FontHandle font) { return const_cast<FontRecord*>(std::as_const(*this).find(font)); }

private:
    FontRecord makeRecord(const FontRequest& request, bool stock) {
        FontRecord r;
        r.request = request;
        r.request.height = std::clamp(request.height, 1, 2 * kMaxEmPixels);
        r.stock = stock;
        r.codePage = codePageOfCharset(request.charset);
        r.angle = double(request.escapement % 3600) * std::numbers::pi / 1800.0;
        PangoFontDescription* d = pango_font_description_new();
        // Set the family alone: a full description string would read a
        // trailing "Roman" or "Bold" as a style.
        pango_font_description_set_family(d, request.face.empty() ? "Arial" : request.face.c_str());
        pango_font_description_set_weight(d, PangoWeight(std::clamp(request.weight, 100, 1000)));
        pango_font_description_set_style(d, request.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_font_description_set_absolute_size(d, double(r.request.height) * PANGO_SCALE);
        PangoFont* loaded = pango_font_map_load_font(fontMap_, context_, d);
        const FaceMetrics m = faceMetrics(loaded);
        if (loaded) g_object_unref(loaded);
        const double cellUnits = m.winAscent + m.winDescent;
        const int32_t em = std::clamp(int32_t(std::lround(r.request.height * m.unitsPerEm / cellUnits)), 1, kMaxEmPixels);
        pango_font_description_set_absolute_size(d, double(em) * PANGO_SCALE);
        r.ascent = int32_t(std::lround(m.winAscent * em / m.unitsPerEm));
        if (request.width > 0)
            r.xScale = std::min(request.width / (m.averageWidth * em / m.unitsPerEm), double(kMaxEmPixels) / em);
        r.description = d;
        return r;
    }

    FontHandle adopt(FontRecord&& r) {
        for (size_t i = 0; i < records_.size(); ++i)
            if (!records_[i].description) {
                records_[i] = std::move(r);
                return FontHandle{uint32_t(i + 1)};
            }
        records_.push_back(std::move(r));
        return FontHandle{uint32_t(records_.size())};
    }

    PangoLayout* layoutFor(PangoContext* context, const FontRecord& r, const char* bytes, int32_t n) {
        std::string text(bytes, size_t(std::max(n, 0)));
        utf8_.resize(text.size() * 4 + 1);
        host::codePageToUtf8(text.c_str(), r.codePage, utf8_.data(), utf8_.size());
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_single_paragraph_mode(layout, TRUE);  // line breaks are the caller's
        pango_layout_set_font_description(layout, r.description);
        if (PangoAttrList* attrs = attributesOf(r)) {
            pango_layout_set_attributes(layout, attrs);
            pango_attr_list_unref(attrs);
        }
        pango_layout_set_text(layout, utf8_.data(), -1);
        return layout;
    }

    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;  // untransformed: shaping, extents and face metrics
    std::vector<FontRecord> records_;
    std::array<FontHandle, 5> stock_{};
    std::vector<char> utf8_;
};

PangoFonts& pangoFonts() {
    static PangoFonts* fonts = new PangoFonts;  // lives to the end: glyph caches are process-wide anyway
    return *fonts;
}

}  // namespace

const PangoFontDescription* pangoDescription(FontHandle font) {
    const FontRecord* r = pangoFonts().find(font);
    return r ? r->description : nullptr;
}

PangoAttrList* pangoAttributes(FontHandle font) {
    const FontRecord* r = pangoFonts().find(font);
    return r ? attributesOf(*r) : nullptr;
}

double horizontalScale(FontHandle font) {
    const FontRecord* r = pangoFonts().find(font);
    return r ? r->xScale : 1.0;
}

}  // namespace kesto::platform::fonts

namespace kesto::platform::fonts {
namespace {
Fonts& sharedPangoFonts() { return pangoFonts(); }
// The platform layer learns of the fonts as the program starts or as this
// module is loaded.
[[maybe_unused]] const bool registered = [] {
    setSharedFontsFactory(&sharedPangoFonts);
    return true;
}();
}  // namespace
}  // namespace kesto::platform::fonts
