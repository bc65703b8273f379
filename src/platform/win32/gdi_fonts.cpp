// GDI fonts, extents and one-bit text output. Font handles are 1 + the
// index of a record; released records are reused.
#include "platform/win32/gdi_fonts.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/font_requests.h"

namespace kesto::platform::win32 {
namespace {

// Keeps a table of GDI fonts behind small handles, measures text with them and draws it into
// one-bit masks. Creating a font turns the request into a GDI font and stores both in a record;
// the other calls look the record up by its handle and give an empty result or do nothing when it
// is not found. Measuring uses one lasting memory device context, while each drawing makes its own
// temporary bitmap and copies the ink from it into the caller's mask. One table serves the whole
// program, shared by the font interface and the function that gives out the GDI handle.
struct FontRecord {
    FontRequest request;
    HFONT font = nullptr;
    bool stock = false;
};

// A one-bit top-down bitmap selected into a memory device context: white
// paper (colour 1), black ink (colour 0), as the text bitmap of Windows.
struct MonoCanvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    const uint8_t* bits = nullptr;
    int32_t stride = 0;
    // If the context or bitmap cannot be made, `bits` stays null, which the caller must check
    // before drawing.
    MonoCanvas(int32_t w, int32_t h) {
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[2];
        } info{};
        info.header.biSize = sizeof info.header;
        info.header.biWidth = w;
        // A negative height puts the top row first in memory, so row y starts at y * stride.
        info.header.biHeight = -h;
        info.header.biPlanes = 1;
        info.header.biBitCount = 1;
        info.header.biCompression = BI_RGB;
        info.colours[1] = {255, 255, 255, 0};
        void* p = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = dc ? CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, nullptr, 0) : nullptr;
        bits = static_cast<const uint8_t*>(p);
        // Bitmap rows are padded to 32 bits: a width of 32 gives 4 bytes, and 33 gives 8.
        stride = (w + 31) / 32 * 4;
        if (!bitmap) return;
        old = SelectObject(dc, bitmap);
        // The new bitmap starts as all zero bits, which would count as ink, so it is filled with
        // ones first.
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    // The bitmap must be out of the context before it is deleted, so the old one is selected back
    // first and the context goes last.
    ~MonoCanvas() {
        if (old) SelectObject(dc, old);
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
    }
    MonoCanvas(const MonoCanvas&) = delete;
    MonoCanvas& operator=(const MonoCanvas&) = delete;
};

class GdiFonts final : public Fonts {
public:
    GdiFonts() : measure_(CreateCompatibleDC(nullptr)) {}

    FontHandle create(const FontRequest& request) override { return adopt(makeRecord(request, false)); }

    // Each stock font is made on its first request and then shared. If making it fails, the handle
    // stays empty and the next request tries again. `which` must be below 5, the size of the
    // array.
    FontHandle stock(StockFont which) override {
        FontHandle& h = stock_[size_t(which)];
        if (!h) h = adopt(makeRecord(stockFontRequest(which), true));
        return h;
    }

    // Stock fonts are left alone because other callers share them. Clearing the record frees its
    // place for adopt(), so a released handle must not be used again: its number can come to mean
    // a newer font.
    void release(FontHandle font) override {
        FontRecord* r = find(font);
        if (!r || r->stock) return;
        DeleteObject(r->font);
        *r = FontRecord{};
    }

    FontRequest describe(FontHandle font) const override {
        const FontRecord* r = find(font);
        return r ? r->request : FontRequest{};
    }

    // The width is measured by GDI, but the height is the one recorded with the font, so an empty
    // text has width 0 and still the full line height.
    Size extent(FontHandle font, const char* bytes, int32_t n) override {
        const FontRecord* r = find(font);
        if (!r || !measure_) return {};
        HGDIOBJ old = SelectObject(measure_, r->font);
        SIZE s{};
        if (n > 0) GetTextExtentPoint32A(measure_, bytes, n, &s);
        SelectObject(measure_, old);
        return Size{int32_t(s.cx), r->request.height};
    }

    // Ink is added to the mask and no bit is cleared, so the caller decides what the mask holds
    // beforehand. Text outside the mask's width and height is cut off by the bitmap's edges.
    void draw(FontHandle font, const char* bytes, int32_t n, Point origin, TextMask& mask) override {
        const FontRecord* r = find(font);
        if (!r || n <= 0 || mask.width <= 0 || mask.height <= 0) return;
        MonoCanvas canvas(mask.width, mask.height);
        if (!canvas.bits) return;
        HGDIOBJ old = SelectObject(canvas.dc, r->font);
        SetBkMode(canvas.dc, TRANSPARENT);
        SetTextColor(canvas.dc, RGB(0, 0, 0));
        SetTextAlign(canvas.dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
        TextOutA(canvas.dc, origin.x, origin.y, bytes, n);
        // GDI may queue its drawing, so it is flushed before the bitmap's memory is read directly.
        GdiFlush();
        SelectObject(canvas.dc, old);
        // Ink is colour 0; the bitmap's leftmost pixel is a byte's high bit,
        // the mask's the low bit of its word.
        for (int32_t y = 0; y < mask.height; ++y) {
            const uint8_t* row = canvas.bits + size_t(y) * size_t(canvas.stride);
            uint32_t* out = &mask.words[size_t(y) * size_t(mask.wordsPerRow)];
            // For x = 10 the bitmap bit is in byte 1, shifted down by 5, and the mask bit is bit
            // 10 of word 0.
            for (int32_t x = 0; x < mask.width; ++x)
                if (!((row[x >> 3] >> (7 - (x & 7))) & 1)) out[x >> 5] |= 1u << (x & 31);
        }
    }

    // An empty handle, one past the table or one whose record was released gives null. The pointer
    // leads into the vector, so it holds only until adopt() adds a record and the vector may move.
    const FontRecord* find(FontHandle font) const {
        const size_t i = size_t(font.value) - 1;
        return font && i < records_.size() && records_[i].font ? &records_[i] : nullptr;
    }
    FontRecord* find(FontHandle font) { return const_cast<FontRecord*>(static_cast<const GdiFonts*>(this)->find(font)); }

private:

    static FontRecord makeRecord(const FontRequest& request, bool stock) {
        FontRecord r;
        r.request = request;
        // A height of 0 would make GDI pick a default size and a negative one would mean character
        // height, so at least 1 is used. The record keeps this adjusted height, which describe()
        // and extent() report.
        r.request.height = std::max(request.height, 1);
        r.stock = stock;
        LOGFONTA lf{};
        lf.lfHeight = r.request.height;  // positive: the cell height
        lf.lfWidth = std::max(request.width, 0);
        // Angles are in tenths of a degree, so 4500 becomes 900, a quarter turn.
        lf.lfEscapement = lf.lfOrientation = request.escapement % 3600;
        lf.lfWeight = std::clamp(request.weight, 0, 1000);
        lf.lfItalic = request.italic;
        lf.lfUnderline = request.underline;
        lf.lfStrikeOut = request.strikeout;
        lf.lfCharSet = BYTE(request.charset);
        lf.lfOutPrecision = OUT_TT_PRECIS;
        lf.lfQuality = NONANTIALIASED_QUALITY;
        const std::string face = request.face.empty() ? "Arial" : request.face;
        // The copy stops at 31 characters and a closing zero, so a longer face name is cut.
        lstrcpynA(lf.lfFaceName, face.c_str(), LF_FACESIZE);
        r.font = CreateFontIndirectA(&lf);
        return r;
    }

    // A font that GDI could not create gives an empty handle and takes no record. Otherwise the
    // first free record is used before the table grows.
    FontHandle adopt(FontRecord&& r) {
        if (!r.font) return {};
        for (size_t i = 0; i < records_.size(); ++i)
            if (!records_[i].font) {
                records_[i] = r;
                return FontHandle{uint32_t(i + 1)};
            }
        records_.push_back(r);
        return FontHandle{uint32_t(records_.size())};
    }

    HDC measure_;
    std::vector<FontRecord> records_;
    FontHandle stock_[5];
};

GdiFonts& theFonts() {
    static GdiFonts fonts;
    return fonts;
}

}  // namespace

Fonts& gdiFonts() { return theFonts(); }

// The record keeps ownership of the GDI font, so the caller must not delete it, and it is valid
// only until the handle is released.
HFONT gdiFontHandle(FontHandle font) {
    const FontRecord* r = theFonts().find(font);
    return r ? r->font : nullptr;
}

}  // namespace kesto::platform::win32
