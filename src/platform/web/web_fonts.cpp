// Fonts on the page: the Liberation faces that stand in for Arial, Times New
// Roman and Courier New on the desktop, from the same TTF files (served
// beside the run-time, fetched by the page when a font of a face is made),
// sized by the same rule as the desktop's and drawn by FreeType and HarfBuzz
// built for the browser, laid out and rasterised as the desktop's Pango and
// cairo do (freetype_text.h), so that the pixels are the desktop's.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/code_page.h"
#include "platform/font_requests.h"
#include "platform/fonts.h"
#include "platform/fonts/freetype_text.h"
#include "platform/web/web_fonts.h"

extern "C" {
// The bytes of a face's TTF file, malloc'ed (the caller frees them); 0 bytes
// when the page could not fetch it. The first time a face is asked for, the
// page fetches it and the run-time waits (Asyncify).
int32_t kesto_web_font_file(int32_t family, int32_t bold, int32_t italic, uint8_t** bytes);
}

namespace kesto::platform::web {
namespace {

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
    int32_t codePage = 1252;
    fonts::LineStyle style;
    const fonts::FreeTypeFace* face = nullptr;  // null: the page has no such face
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
        const int32_t w = r->face ? r->face->advance(utf8(*r, bytes, n), r->style.em) : 0;
        return Size{int32_t(std::lround(w * r->style.xScale)), r->request.height};
    }

    void draw(FontHandle font, const char* bytes, int32_t n, Point origin, TextMask& mask) override {
        const FontRecord* r = find(font);
        if (!r || !r->face || n <= 0 || mask.width <= 0 || mask.height <= 0) return;
        r->face->draw(utf8(*r, bytes, n), r->style, origin, mask);
    }

    // The weight of the face the page draws it with (Liberation has two).
    std::string css(FontHandle font) const {
        static const char* const faces[] = {"LiberationSans", "LiberationSerif", "LiberationMono"};
        const FontRecord* r = find(font);
        if (!r) return {};
        return std::string(r->request.italic ? "italic " : "normal ") + (r->bold ? "700 " : "400 ") + std::to_string(r->style.em) + "px \"Kesto " + faces[r->family] + "\"";
    }

private:
    const FontRecord* find(FontHandle font) const {
        const size_t i = size_t(font.value) - 1;
        return font && i < records_.size() && records_[i].used ? &records_[i] : nullptr;
    }
    FontRecord* find(FontHandle font) { return const_cast<FontRecord*>(static_cast<const WebFonts*>(this)->find(font)); }

    FontRecord makeRecord(const FontRequest& request, bool stock) {
        FontRecord r;
        r.used = true;
        r.request = request;
        r.request.height = std::clamp(request.height, 1, 4096);
        r.stock = stock;
        r.family = familyOf(request.face.empty() ? "Arial" : request.face);
        r.bold = request.weight >= 600;
        r.codePage = codePageOfCharset(request.charset);
        r.face = face(r.family, r.bold, request.italic);
        const fonts::FaceMetrics m = r.face ? r.face->metrics(r.request.height) : fonts::FaceMetrics{};
        r.style = fonts::lineStyleOf(r.request, m);
        return r;
    }

    // A face of the page, loaded the first time a font of it is made.
    const fonts::FreeTypeFace* face(Family family, bool bold, bool italic) {
        const size_t i = size_t(family) * 4 + (bold ? 1 : 0) + (italic ? 2 : 0);
        if (!faceAsked_[i]) {
            faceAsked_[i] = true;
            uint8_t* bytes = nullptr;
            const int32_t n = kesto_web_font_file(family, bold, italic, &bytes);
            if (bytes && n > 0) faces_[i] = fonts::FreeTypeFace::load(std::vector<uint8_t>(bytes, bytes + n));
            std::free(bytes);
        }
        return faces_[i].get();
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
    std::array<std::unique_ptr<fonts::FreeTypeFace>, 12> faces_;
    std::array<bool, 12> faceAsked_{};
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
