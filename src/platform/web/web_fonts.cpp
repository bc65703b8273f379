// Fonts on the page: the Liberation faces that stand in for Arial, Times New
// Roman and Courier New on the desktop, from the same TTF files (served
// beside the run-time, fetched by the page when a font of a face is made),
// sized by the same rule as the desktop's (the cell height over the face's
// Windows ascent and descent, the width by the classic average character
// width) and drawn one-bit: the browser's rasteriser antialiases, so ink is
// where its coverage reaches one half. Its outlines are not hinted the way
// FreeType's monochrome rendering hints them, so glyph pixels can differ
// from the desktop's by a pixel here and there; metrics and layout agree.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/code_page.h"
#include "platform/fonts.h"
#include "platform/font_requests.h"
#include "platform/web/web_fonts.h"

extern "C" {
// Metrics of a face at an em of 2048 pixels: winAscent, winDescent and the
// classic average width (page units = font units). The first time a face
// is asked for, the page fetches it and the run-time waits (Asyncify).
void kesto_web_font_metrics(int32_t family, int32_t bold, int32_t italic, double* out);
double kesto_web_text_width(int32_t family, int32_t bold, int32_t italic, int32_t em, const char* utf8);
void kesto_web_text_draw(int32_t family, int32_t bold, int32_t italic, int32_t em, const char* utf8, double x, double y,
                         double angle, double xScale, int32_t ascent, int32_t underline, int32_t strikeout,
                         int32_t width, int32_t height, uint32_t* words, int32_t wordsPerRow);
}

namespace kesto::platform::web {
namespace {

constexpr int32_t kMaxEmPixels = 2048;
constexpr double kUnitsPerEm = 2048;

enum Family : int32_t { kSans, kSerif, kMono };

// The face the desktop's fontconfig gives for a family name.
Family familyOf(std::string face) {
    std::transform(face.begin(), face.end(), face.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (face.find("courier") != std::string::npos || face.find("mono") != std::string::npos ||
        face.find("fixed") != std::string::npos || face.find("consol") != std::string::npos)
        return kMono;
    if (face.find("times") != std::string::npos || face.find("serif") != std::string::npos ||
        face.find("roman") != std::string::npos || face.find("georgia") != std::string::npos)
        return face.find("sans") != std::string::npos ? kSans : kSerif;
    return kSans;
}

struct FontRecord {
    FontRequest request;
    bool used = false, stock = false;
    Family family = kSans;
    bool bold = false;
    int32_t em = 16, ascent = 0, codePage = 1252;
    double xScale = 1.0, angle = 0.0;
};

class WebFonts final : public Fonts {
public:
    FontHandle create(const FontRequest& request) override { return adopt(makeRecord(request, false)); }

    FontHandle stock(StockFont which) override {
        FontHandle& h = stock_[size_t(which)];
        if (!h) h = adopt(makeRecord(stockFontRequest(which), true));
        return h;
    }

    void release(FontHandle font) override {
        FontRecord* r = find(font);
        if (r && !r->stock) *r = FontRecord{};
    }

    FontRequest describe(FontHandle font) const override {
        const FontRecord* r = find(font);
        return r ? r->request : FontRequest{};
    }

    Size extent(FontHandle font, const char* bytes, int32_t n) override {
        const FontRecord* r = find(font);
        if (!r) return {};
        const double w = kesto_web_text_width(r->family, r->bold, r->request.italic, r->em, utf8(*r, bytes, n));
        return Size{int32_t(std::lround(w * r->xScale)), r->request.height};
    }

    void draw(FontHandle font, const char* bytes, int32_t n, Point origin, TextMask& mask) override {
        const FontRecord* r = find(font);
        if (!r || n <= 0 || mask.width <= 0 || mask.height <= 0) return;
        kesto_web_text_draw(r->family, r->bold, r->request.italic, r->em, utf8(*r, bytes, n), origin.x, origin.y,
                            r->angle, r->xScale, r->ascent, r->request.underline, r->request.strikeout, mask.width,
                            mask.height, mask.words.data(), mask.wordsPerRow);
    }

    // The weight of the face the page draws it with (Liberation has two).
    std::string css(FontHandle font) const {
        static const char* const faces[] = {"LiberationSans", "LiberationSerif", "LiberationMono"};
        const FontRecord* r = find(font);
        if (!r) return {};
        return std::string(r->request.italic ? "italic " : "normal ") + (r->bold ? "700 " : "400 ") + std::to_string(r->em) + "px \"Kesto " + faces[r->family] + "\"";
    }

private:
    const FontRecord* find(FontHandle font) const {
        const size_t i = size_t(font.value) - 1;
        return font && i < records_.size() && records_[i].used ? &records_[i] : nullptr;
    }
    FontRecord* find(FontHandle font) { return const_cast<FontRecord*>(static_cast<const WebFonts*>(this)->find(font)); }

    static FontRecord makeRecord(const FontRequest& request, bool stock) {
        FontRecord r;
        r.used = true;
        r.request = request;
        r.request.height = std::clamp(request.height, 1, 2 * kMaxEmPixels);
        r.stock = stock;
        r.family = familyOf(request.face.empty() ? "Arial" : request.face);
        r.bold = request.weight >= 600;
        r.codePage = codePageOfCharset(request.charset);
        r.angle = double(request.escapement % 3600) * std::numbers::pi / 1800.0;
        double m[3] = {1854, 434, 904};  // winAscent, winDescent, average width
        kesto_web_font_metrics(r.family, r.bold, request.italic, m);
        const double cellUnits = m[0] + m[1] > 0 ? m[0] + m[1] : kUnitsPerEm;
        r.em = std::clamp(int32_t(std::lround(r.request.height * kUnitsPerEm / cellUnits)), 1, kMaxEmPixels);
        r.ascent = int32_t(std::lround(m[0] * r.em / kUnitsPerEm));
        const double average = m[2] > 0 ? m[2] : kUnitsPerEm / 2;
        if (request.width > 0) r.xScale = std::min(request.width / (average * r.em / kUnitsPerEm), double(kMaxEmPixels) / r.em);
        return r;
    }

    FontHandle adopt(FontRecord&& r) {
        for (size_t i = 0; i < records_.size(); ++i)
            if (!records_[i].used) {
                records_[i] = r;
                return FontHandle{uint32_t(i + 1)};
            }
        records_.push_back(r);
        return FontHandle{uint32_t(records_.size())};
    }

    const char* utf8(const FontRecord& r, const char* bytes, int32_t n) {
        const std::string text(bytes, size_t(std::max(n, 0)));
        utf8_.assign(text.size() * 4 + 1, 0);
        host::codePageToUtf8(text.c_str(), r.codePage, utf8_.data(), utf8_.size());
        return utf8_.data();
    }

    std::vector<FontRecord> records_;
    FontHandle stock_[5] = {};
    std::vector<char> utf8_;
};

WebFonts& webFontLayer() {
    static WebFonts fonts;
    return fonts;
}
Fonts& webFonts() { return webFontLayer(); }

}  // namespace

void useWebFonts() { setSharedFontsFactory(&webFonts); }

std::string cssFontOf(FontHandle font) { return webFontLayer().css(font); }

}  // namespace kesto::platform::web
