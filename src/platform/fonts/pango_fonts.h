// The font layer of every backend: Pango and cairo over fontconfig. Fonts
// are sized like the Windows font mapper sizes them: the cell height is
// usWinAscent + usWinDescent of the face's OS/2 table, and a requested
// average width scales the glyphs horizontally so that xAvgCharWidth becomes
// that width. Output is one-bit (no antialiasing) with full hinting, fixed
// here and not taken from the user's font configuration, so that every run
// on the same fonts gives the same pixels.
//
// Desktop widgets that show a run-time font read its Pango form here.
#pragma once
#include <pango/pango.h>

#include "platform/fonts.h"

namespace kesto::platform::fonts {

// The Pango description of a font (family, weight, style, absolute size),
// owned by the font layer; null for no font or a released one.
const PangoFontDescription* pangoDescription(FontHandle font);
// Underline and strikeout as a new attribute list (the caller unrefs it);
// null when the font has neither or does not exist.
PangoAttrList* pangoAttributes(FontHandle font);
// Horizontal scale that gives the requested average character width (1 for
// the face's own width).
double horizontalScale(FontHandle font);

}  // namespace kesto::platform::fonts
