// The font cache shared by controls and graphic text: 64 slots, the first
// four holding the stock fonts for good; a font is looked up by its
// attributes, shared by use count, and deleted only when its slot is reused.
#pragma once
#include <cstdint>
#include <string>

#include "dialogs/window_table.h"
#include "platform/geometry.h"

namespace kesto::dialogs {

inline constexpr int32_t kFontCacheSlots = 64;
inline constexpr int32_t kFirstCreatedSlot = 4;
inline constexpr int32_t kStockUseCount = 0x40000000;

struct FontCacheEntry {
    FontAttributes attributes;
    platform::FontHandle font;  // the backend's font; none without a font service
    bool filled = false;        // the slot holds a font (or its description)
    int32_t charset = 1;
    values::Text name;          // userFontName when the font was made
    int32_t useCount = 0;
    // How the font was made: face, cell height, character width (0 = the
    // face's own), escapement in tenths of degrees, weight.
    std::string face;
    int32_t createdHeight = 0, characterWidth = 0, escapement = 0, weight = 400;
};

struct FontCache {
    FontCacheEntry slots[kFontCacheSlots];
    int32_t rotating = kFirstCreatedSlot;
    values::Text userFontName;
};
extern FontCache gFonts;

// Stock fonts in slots 0 to 3, the user font name "Impact".
void resetFontCache();
// The slot of a font with these attributes, one more use on it; -1 when no
// font could be had.
int32_t fontForAttributes(const FontAttributes& attributes);
void releaseFont(int32_t slot);
// Sets the font for the entry's attributes on its widget and lets the
// previous one go (not for static icons and pictures).
void applyControlFont(int32_t n);
// "Arial 16x7 bold" and the like, for the window-table dump.
std::string describeFont(int32_t slot);

}  // namespace kesto::dialogs
