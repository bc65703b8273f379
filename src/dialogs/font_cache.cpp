/*
 * Finds or makes a font for a set of attributes and lends it out as a slot number with a use
 * count. Applying a font to a control takes the new slot first, puts its font on the widget and
 * then gives the previous slot back. A count of zero only marks a created slot as reusable; its
 * platform font lives on until the slot is taken for another font or the cache is reset. All of
 * this works on the global gFonts, which resetFontCache has to fill before the first lookup,
 * because the search stops at the first unfilled slot.
 */
#include "dialogs/font_cache.h"

#include <cmath>
#include <numbers>

#include "host/locale.h"
#include "platform/backend.h"
#include "values/number_convert.h"

namespace kesto::dialogs {

FontCache gFonts;

namespace {

constexpr int32_t kDefaultCharset = 1;
constexpr int32_t kDefaultHeight = 16;

platform::Fonts* fontService() { return platform::backend().fonts(); }

// The coefficient is the character width per unit of cell height at a width factor of 1.
struct Face {
    std::string name;
    double coefficient;
};

// Face and width coefficient: the user font for serif + fixed pitch.
Face chooseFace(const FontAttributes& a) {
    Face f;
    if (a.fixedPitch) {
        f = a.serif ? Face{std::string(gFonts.userFontName.chars(), size_t(gFonts.userFontName.length())), 0.6}
                    : Face{"Courier New", 0.58};
        // In the fixed pitch faces bold and italic each narrow the width: Courier New with both
        // gets 0.58 x 0.9 x 0.9 = 0.4698. In the proportional faces only bold counts, and it
        // widens.
        if (a.italic) f.coefficient *= 0.9;
        if (a.bold) f.coefficient *= 0.9;
        return f;
    }
    f = a.serif ? Face{"Times New Roman", 0.37} : Face{"Arial", 0.4};
    if (a.bold) f.coefficient *= 1.06;
    return f;
}

// Mapping the system's own charset to the default lets lookups match the stock slots, which are
// stored with that default.
int32_t currentCharset() {
    const host::LocaleState& l = host::localeState();
    return l.charset == l.systemCharset ? kDefaultCharset : l.charset;
}

bool sameAttributes(const FontCacheEntry& e, const FontAttributes& a, int32_t charset) {
    const FontAttributes& b = e.attributes;
    if (b.bold != a.bold || b.italic != a.italic || b.underline != a.underline || b.strikeout != a.strikeout ||
        b.serif != a.serif || b.fixedPitch != a.fixedPitch || b.height != a.height ||
        b.widthFactor != a.widthFactor || b.angle != a.angle || e.charset != charset)
        return false;
    // The user font name matters only for serif with fixed pitch, the one case where chooseFace
    // uses it. After a change of name, those fonts stop matching while the others are still
    // shared.
    return !(a.serif && a.fixedPitch) || e.name.equals(gFonts.userFontName);
}

platform::FontHandle makeSystemFont(const FontCacheEntry& e) {
    platform::Fonts* fonts = fontService();
    if (!fonts) return {};
    platform::FontRequest r;
    r.bold = e.attributes.bold;
    r.italic = e.attributes.italic;
    r.underline = e.attributes.underline;
    r.strikeout = e.attributes.strikeout;
    r.serif = e.attributes.serif;
    r.fixedPitch = e.attributes.fixedPitch;
    // This is the height worked out by describeCreation, which must therefore run first; the
    // requested height may still be 0.
    r.height = e.createdHeight;
    r.widthFactor = e.attributes.widthFactor;
    r.angle = e.attributes.angle;
    r.charset = e.charset;
    platform::FontHandle h = fonts->create(r);
    // A charset that yields no font is retried with the default, and then the stock system font is
    // used. The entry keeps the charset asked for, so the next equal request finds this slot.
    if (!h && r.charset != kDefaultCharset) {
        r.charset = kDefaultCharset;
        h = fonts->create(r);
    }
    return h ? h : fonts->stock(platform::StockFont::System);
}

void describeCreation(FontCacheEntry& e) {
    const FontAttributes& a = e.attributes;
    const Face face = chooseFace(a);
    e.face = face.name;
    e.createdHeight = a.height == 0 ? kDefaultHeight : std::abs(a.height);
    // Bold Arial at height 16 and width factor 1 gives 0.4 x 1.06 x 16 - 0.1 = 6.684, so 7. A
    // factor of 0 gives 0, the face's own width.
    e.characterWidth = values::roundToInt(face.coefficient * std::fabs(a.widthFactor) * e.createdHeight - 0.1);
    // The angle is in radians: pi / 2 becomes 900 tenths of a degree. The remainder below drops
    // full turns but keeps the sign.
    const int32_t tenths = values::roundToInt(a.angle / std::numbers::pi * 1800);
    e.escapement = tenths % 3600;
    e.weight = a.bold ? 700 : 400;
}

// A slot with no users, from the rotating index, at most 60 tried.
int32_t freeSlot() {
    for (int32_t tries = 0; tries < kFontCacheSlots - kFirstCreatedSlot; ++tries) {
        const int32_t slot = gFonts.rotating;
        // The index moves on before the slot is tested, so the next search starts after this one.
        // It wraps to the first created slot and thus never reaches the stock fonts.
        gFonts.rotating = slot + 1 >= kFontCacheSlots ? kFirstCreatedSlot : slot + 1;
        if (gFonts.slots[slot].useCount == 0) return slot;
    }
    return -1;
}

void setStock(int32_t slot, bool bold, bool fixedPitch, platform::StockFont which, const char* face) {
    FontCacheEntry& e = gFonts.slots[slot];
    e = FontCacheEntry{};
    e.attributes.bold = bold;
    e.attributes.fixedPitch = fixedPitch;
    e.filled = true;
    e.charset = kDefaultCharset;
    e.useCount = kStockUseCount;
    e.face = face;
    if (platform::Fonts* fonts = fontService()) {
        e.font = fonts->stock(which);
        if (!e.font) e.font = fonts->stock(platform::StockFont::System);
    }
}

}  // namespace

void resetFontCache() {
    // Only created fonts are released; the stock fonts are merely forgotten and fetched again
    // below. This must come before the entries are cleared, which loses the handles.
    if (platform::Fonts* fonts = fontService())
        for (int32_t i = kFirstCreatedSlot; i < kFontCacheSlots; ++i)
            if (gFonts.slots[i].font) fonts->release(gFonts.slots[i].font);
    for (FontCacheEntry& e : gFonts.slots) e = FontCacheEntry{};
    gFonts.rotating = kFirstCreatedSlot;
    gFonts.userFontName = "Impact";
    setStock(0, false, false, platform::StockFont::AnsiVariable, "stock variable");
    setStock(1, false, true, platform::StockFont::AnsiFixed, "stock fixed");
    setStock(2, true, false, platform::StockFont::System, "system");
    setStock(3, true, true, platform::StockFont::System, "system fixed");
}

int32_t fontForAttributes(const FontAttributes& requested) {
    FontAttributes a = requested;
    // Heights of -16 and 16 share one font, since the sign is dropped before the lookup.
    a.height = std::abs(a.height);
    const int32_t charset = currentCharset();
    for (int32_t i = 0; i < kFontCacheSlots && gFonts.slots[i].filled; ++i) {
        FontCacheEntry& e = gFonts.slots[i];
        if (!sameAttributes(e, a, charset)) continue;
        ++e.useCount;
        return i;
    }
    const int32_t slot = freeSlot();
    if (slot < 0) return 2;  // every slot in use: the system font
    FontCacheEntry& e = gFonts.slots[slot];
    // The old font of a reused slot is released here, before the assignment below wipes its
    // handle.
    if (e.font)
        if (platform::Fonts* fonts = fontService()) fonts->release(e.font);
    e = FontCacheEntry{};
    e.attributes = a;
    e.charset = charset;
    e.name = gFonts.userFontName;
    e.filled = true;
    e.useCount = 1;
    describeCreation(e);
    e.font = makeSystemFont(e);
    return slot;
}

// Slot numbers out of range are ignored, so a caller may pass -1, and a count never drops below
// zero.
void releaseFont(int32_t slot) {
    if (slot < 0 || slot >= kFontCacheSlots) return;
    if (gFonts.slots[slot].useCount > 0) --gFonts.slots[slot].useCount;
}

void applyControlFont(int32_t n) {
    WindowEntry& e = entry(n);
    if (e.kind == kStaticIcon || e.kind == kPictureControl) return;
    // The previous slot is released only after the new font is on the widget. Otherwise its count
    // could reach zero and the search could reuse a font still being shown. With unchanged
    // attributes the same slot just goes up and down by one.
    const int32_t previous = e.font;
    e.font = fontForAttributes(e.fontAttributes);
    if (platform::Controls* c = controls(); c && e.hwnd && e.font >= 0)
        c->setFont(e.hwnd, gFonts.slots[e.font].font);
    releaseFont(previous);
}

std::string describeFont(int32_t slot) {
    if (slot < 0 || slot >= kFontCacheSlots) return "none";
    const FontCacheEntry& e = gFonts.slots[slot];
    std::string s = "#" + std::to_string(slot) + " " + e.face;
    if (slot >= kFirstCreatedSlot) {
        s += " " + std::to_string(e.createdHeight) + "x" + std::to_string(e.characterWidth);
        if (e.escapement != 0) s += " angle " + std::to_string(e.escapement);
    }
    const FontAttributes& a = e.attributes;
    if (a.bold) s += " bold";
    if (a.italic) s += " italic";
    if (a.underline) s += " underline";
    if (a.strikeout) s += " strikeout";
    // Stock slots start from a huge count, which is subtracted so that only real uses are shown.
    s += " uses " + std::to_string(e.useCount >= kStockUseCount ? e.useCount - kStockUseCount : e.useCount);
    return s;
}

}  // namespace kesto::dialogs
