// The font cache: lookup by attributes, creation through the platform's
// fonts, and the rotating reuse of unused slots.
#include "graphics/font_cache.h"

#include <cmath>
#include <numbers>

#include "host/locale.h"
#include "platform/backend.h"

namespace kesto::gfx {

// The one cache shared by all users; the stock fonts are fetched at the first fontFor call, not at
// construction.
FontCache gFontCache;

namespace {

// Compares sizes and angles exactly, so a tiny difference in angle makes a separate font.
// Character set and user font name are not part of the attributes; fontFor checks them itself.
bool sameAttributes(const FontAttributes& a, const FontAttributes& b) {
    return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.strikeout == b.strikeout &&
           a.serif == b.serif && a.fixedPitch == b.fixedPitch && a.height == b.height &&
           a.widthFactor == b.widthFactor && a.angle == b.angle;
}

// Rounds to an int32, limited to its range; NaN gives 0.
int32_t roundLimited(double v) {
    if (!(v == v)) return 0;
    // The limits come before lround because a value outside the range of its result type has no
    // defined result.
    return int32_t(std::lround(std::fmin(std::fmax(v, -2147483647.0), 2147483647.0)));
}

// Tenths of a degree, 0..3599.
int32_t escapementOf(double angle) {
    // An angle of -pi/2 gives -900 tenths and ends as 2700. The second remainder is needed because
    // rounding can lift 3599.7 to 3600, which must become 0.
    const double tenths = std::fmod(angle / std::numbers::pi * 1800.0, 3600.0);
    const int32_t e = roundLimited(tenths) % 3600;
    return e < 0 ? e + 3600 : e;
}

}  // namespace

platform::Fonts* FontCache::fonts() const { return fonts_ ? fonts_ : platform::backend().fonts(); }

int32_t fontCharset() {
    const host::LocaleState& l = host::localeState();
    return l.charset == l.systemCharset ? 1 : l.charset;
}

const values::Text& FontCache::userFontName() {
    if (!userFontNameSet_) {
        userFontName_ = values::Text::fromChars("Impact", 6);
        userFontNameSet_ = true;
    }
    return userFontName_;
}

// Entries made under the earlier name keep their slots, but serif fixed-pitch requests no longer
// match them because fontFor compares the name.
void FontCache::setUserFontName(const values::Text& name) {
    userFontName_ = name;
    userFontNameSet_ = true;
}

// The result may point into userName's characters, so that text must outlive the use of the face.
// The factors multiply: bold italic serif fixed-pitch gives 0.6 * 0.9 * 0.9 = 0.486.
const char* FontCache::faceFor(const FontAttributes& a, const values::Text& userName, double& u) {
    const char* face;
    if (a.fixedPitch) {
        face = a.serif ? userName.chars() : "Courier New";
        u = a.serif ? 0.6 : 0.58;
        if (a.italic) u *= 0.9;
    } else {
        face = a.serif ? "Times New Roman" : "Arial";
        u = a.serif ? 0.37 : 0.4;
    }
    if (a.bold) u *= a.fixedPitch ? 0.9 : 1.06;
    return face;
}

platform::FontRequest FontCache::requestFor(const FontAttributes& a, const char* face, double u, int32_t charset) {
    platform::FontRequest r;
    r.face = face;
    r.height = a.height != 0 ? std::abs(a.height) : 16;
    // Plain Arial at height 16 and factor 1 gives 0.4 * 16 - 0.1 = 6.3, so width 6. Factor 0 gives
    // -0.1, which rounds to 0.
    r.width = roundLimited(u * std::fabs(a.widthFactor) * r.height - 0.1);
    if (r.width < 0) r.width = 0;
    r.escapement = escapementOf(a.angle);
    r.weight = a.bold ? 700 : 400;
    r.italic = a.italic;
    r.underline = a.underline;
    r.strikeout = a.strikeout;
    r.charset = charset;
    return r;
}

void FontCache::start() {
    started_ = true;
    platform::Fonts* fonts = this->fonts();
    if (!fonts) return;
    using platform::StockFont;
    const platform::FontHandle system = fonts->stock(StockFont::System);
    const StockFont stock[kStockEntries] = {StockFont::AnsiVariable, StockFont::AnsiFixed, StockFont::System,
                                            StockFont::SystemFixed};
    for (int32_t i = 0; i < kStockEntries; ++i) {
        FontCacheEntry& e = entries_[size_t(i)];
        e.attributes = FontAttributes{};
        // The index encodes the style: 2 and 3 are bold, odd ones fixed-pitch, so entry 3 answers
        // a bold fixed-pitch request of height 0.
        e.attributes.bold = i >= 2;
        e.attributes.fixedPitch = i % 2 == 1;
        e.font = fonts->stock(stock[i]);
        // A missing stock font is replaced by the system font, because an empty entry would end
        // the search in fontFor early.
        if (!e.font) e.font = system;
        // Stock entries match only while fontCharset() returns 1; with another set even a height
        // of 0 gets a newly made font.
        e.charset = 1;
        e.useCount = kStockUse;
    }
}

platform::FontHandle FontCache::fontFor(const FontAttributes& requested) {
    if (!started_) start();
    FontAttributes a = requested;
    // Heights of either sign share one entry. INT32_MIN has no positive counterpart, so it is
    // handled apart from abs.
    a.height = a.height == INT32_MIN ? INT32_MAX : std::abs(a.height);
    const int32_t charset = fontCharset();
    const bool named = a.serif && a.fixedPitch;
    for (FontCacheEntry& e : entries_) {
        // Slots fill in order and are never emptied, only overwritten, so the first one without a
        // font ends the search.
        if (!e.font) break;
        // The name counts only for serif fixed-pitch fonts, the one combination that uses the
        // user's face.
        if (sameAttributes(e.attributes, a) && e.charset == charset && (!named || e.name.equals(userFontName()))) {
            ++e.useCount;
            return e.font;
        }
    }
    platform::Fonts* fonts = this->fonts();
    if (!fonts) return {};
    const platform::FontHandle font = create(a, charset, *fonts);
    // When creation fell back to the system font, its stock entry gets the use. Storing it in a
    // second slot would release the stock font when that slot is reused.
    if (font && !(font == entries_[2].font)) store(a, font, charset, *fonts);
    else if (font) ++entries_[2].useCount;
    return font;
}

platform::FontHandle FontCache::create(const FontAttributes& a, int32_t charset, platform::Fonts& fonts) {
    double u = 0;
    const char* face = faceFor(a, userFontName(), u);
    platform::FontHandle font = fonts.create(requestFor(a, face, u, charset));
    // If the current character set yields no font, the default set is tried before falling back to
    // the system font.
    if (!font && charset != 1) font = fonts.create(requestFor(a, face, u, 1));
    if (!font) font = entries_[2].font;  // the system font
    return font;
}

void FontCache::store(const FontAttributes& a, platform::FontHandle font, int32_t charset, platform::Fonts& fonts) {
    // Tries each of the 60 non-stock slots at most once, going on from where the last call
    // stopped; after slot 63 the rotation returns to 4.
    for (int32_t tries = 0; tries < kEntries - kStockEntries; ++tries) {
        const int32_t slot = rotation_;
        rotation_ = rotation_ + 1 < kEntries ? rotation_ + 1 : kStockEntries;
        FontCacheEntry& e = entries_[size_t(slot)];
        if (e.useCount != 0) continue;
        // An unused font stays available for matching requests until this point, where its slot is
        // taken over.
        if (e.font) fonts.release(e.font);
        e.attributes = a;
        e.font = font;
        e.charset = charset;
        e.name = userFontName();
        e.useCount = 1;
        return;
    }
    // Every slot is in use: the font stays uncached and is deleted on release.
}

void FontCache::release(platform::FontHandle font) {
    if (!font) return;
    // Entries can share a handle when a stock font was replaced, so the use is taken from the
    // first one that still has any.
    for (FontCacheEntry& e : entries_)
        if (e.font == font && e.useCount > 0) {
            --e.useCount;
            return;
        }
    for (const FontCacheEntry& e : entries_)
        if (e.font == font) return;  // cached and unused already
    if (platform::Fonts* fonts = this->fonts()) fonts->release(font);
}

}  // namespace kesto::gfx
