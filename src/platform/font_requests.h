// What every font layer agrees on: the stock fonts and the code pages of
// the character sets. Inline, as the font layers are modules or live in
// builds of their own.
#pragma once
#include <cstdint>

#include "host/locale.h"
#include "platform/fonts.h"

namespace kesto::platform {

// What a stock font is: face, cell height and weight.
inline FontRequest stockFontRequest(StockFont which) {
    FontRequest r;
    switch (which) {
        case StockFont::AnsiVariable: r.face = "Arial", r.height = 13; break;
        case StockFont::AnsiFixed: r.face = "Courier New", r.height = 13; break;
        case StockFont::System: r.face = "Arial", r.height = 16, r.weight = 700; break;
        case StockFont::SystemFixed: r.face = "Courier New", r.height = 15, r.weight = 700; break;
        case StockFont::DefaultControl: r.face = "Arial", r.height = 13; break;
    }
    return r;
}

// The code page of a font character set; the default set (1) is the current one.
inline int32_t codePageOfCharset(int32_t charset) {
    switch (charset) {
        case 238: return 1250;
        case 204: return 1251;
        case 161: return 1253;
        case 162: return 1254;
        case 177: return 1255;
        case 178: return 1256;
        case 186: return 1257;
        case 163: return 1258;
        case 222: return 874;
        case 128: return 932;
        case 134: return 936;
        case 129: return 949;
        case 136: return 950;
        case 1: return host::localeState().codePage;
        default: return 1252;
    }
}

}  // namespace kesto::platform
