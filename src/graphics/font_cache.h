// The font cache shared by window controls and graphic text: 64 entries, the
// first four holding the stock fonts for height 0, the others filled in
// rotation with fonts made for attribute sets. Identical attributes share
// one font; a font is deleted only when its slot is reused (and only slots
// that nobody uses are reused).
#pragma once
#include <array>
#include <cstdint>

#include "platform/fonts.h"
#include "values/text.h"

namespace kesto::gfx {

struct FontAttributes {
    bool bold = false, italic = false, underline = false, strikeout = false;
    bool serif = false, fixedPitch = false;
    int32_t height = 0;        // pixels; 0 = default (stock fonts, or 16)
    double widthFactor = 0.0;  // 0 = the face's own width
    double angle = 0.0;        // radians, counter-clockwise
};

struct FontCacheEntry {
    FontAttributes attributes;
    platform::FontHandle font;
    int32_t charset = 1;
    values::Text name;  // the user font name when the entry was made
    int32_t useCount = 0;
};

class FontCache {
public:
    static constexpr int32_t kEntries = 64;
    static constexpr int32_t kStockEntries = 4;
    static constexpr int32_t kStockUse = 0x40000000;  // never reaches 0

    // The font for these attributes, with one more use; no font when the
    // platform can make none. Starts the cache on first use.
    platform::FontHandle fontFor(const FontAttributes& attributes);
    // One use less. A font that found no free slot when it was made is
    // deleted here, since nothing else holds it.
    void release(platform::FontHandle font);

    // The face and the average-width coefficient the creation uses.
    static const char* faceFor(const FontAttributes& a, const values::Text& userName, double& coefficient);
    // What the platform is asked for (height 0 made 16; width, escapement).
    static platform::FontRequest requestFor(const FontAttributes& a, const char* face, double coefficient,
                                            int32_t charset);

    // The face of serif + fixed-pitch fonts; starts as "Impact".
    const values::Text& userFontName();
    void setUserFontName(const values::Text& name);

    const FontCacheEntry& entry(int32_t i) const { return entries_[size_t(i)]; }
    int32_t rotation() const { return rotation_; }
    // The fonts the cache makes its fonts with; null: the backend's (tests).
    void useFonts(platform::Fonts* fonts) { fonts_ = fonts; }

private:
    void start();
    platform::FontHandle create(const FontAttributes& a, int32_t charset, platform::Fonts& fonts);
    void store(const FontAttributes& a, platform::FontHandle font, int32_t charset, platform::Fonts& fonts);

    std::array<FontCacheEntry, kEntries> entries_{};
    values::Text userFontName_;
    bool userFontNameSet_ = false;  // made on first use: texts come from the run's allocator
    int32_t rotation_ = kStockEntries;
    bool started_ = false;
    platform::Fonts* fonts_ = nullptr;
    platform::Fonts* fonts() const;
};

extern FontCache gFontCache;

// The character set fonts are made for: the current one, or the default
// set (1) when it is the system's own.
int32_t fontCharset();

}  // namespace kesto::gfx
