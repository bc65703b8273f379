// A face's metrics as the Windows font mapper reads them, taken through
// HarfBuzz, for both text layers (Pango's and the FreeType one). Inline:
// the Pango layer is a module, which sees only what the executable links.
#pragma once
#include <hb.h>

#include <cstdint>

namespace kesto::platform::fonts {

// Face metrics in font units.
struct FaceMetrics {
    double unitsPerEm = 2048, winAscent = 1854, winDescent = 434, averageWidth = 904;
};

inline uint16_t bigEndian16(const char* p) { return uint16_t((uint8_t(p[0]) << 8) | uint8_t(p[1])); }

// The average character width the font mapper scales by: the weighted mean
// of the lower-case letters and the space of the first OS/2 table versions
// (newer tables, as in the Liberation fonts, average over all glyphs and
// would not give the widths of the faces they stand in for).
inline double classicAverageWidth(hb_font_t* hb, double toUnits) {
    static constexpr int weights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20,
                                        56, 56, 17, 4,  49, 56, 71, 31, 10, 18, 3, 18, 2};
    double sum = 0;
    for (int i = 0; i <= 26; ++i) {
        hb_codepoint_t glyph = 0;
        const hb_codepoint_t c = i < 26 ? hb_codepoint_t('a' + i) : ' ';
        if (!hb_font_get_nominal_glyph(hb, c, &glyph)) return 0;
        sum += double(hb_font_get_glyph_h_advance(hb, glyph)) * toUnits * (i < 26 ? weights[i] : 166);
    }
    return sum / 1000.0;
}

// The metrics of the face of `hb`; the average width is measured at the
// font's current scale.
inline FaceMetrics faceMetricsOf(hb_font_t* hb) {
    FaceMetrics m;
    hb_face_t* face = hb_font_get_face(hb);
    m.unitsPerEm = hb_face_get_upem(face);
    int xScale = 0, yScale = 0;
    hb_font_get_scale(hb, &xScale, &yScale);
    hb_blob_t* os2 = hb_face_reference_table(face, HB_TAG('O', 'S', '/', '2'));
    unsigned length = 0;
    const char* data = hb_blob_get_data(os2, &length);
    if (data && length >= 78) {
        m.averageWidth = int16_t(bigEndian16(data + 2));
        m.winAscent = bigEndian16(data + 74);
        m.winDescent = bigEndian16(data + 76);
    } else {
        hb_font_extents_t e{};
        hb_font_get_h_extents(hb, &e);
        const double toUnits = yScale ? m.unitsPerEm / yScale : 1.0;
        m.winAscent = e.ascender * toUnits;
        m.winDescent = -e.descender * toUnits;
    }
    hb_blob_destroy(os2);
    if (xScale) {
        const double classic = classicAverageWidth(hb, m.unitsPerEm / xScale);
        if (classic > 0) m.averageWidth = classic;
    }
    if (m.winAscent + m.winDescent <= 0) m.winAscent = m.unitsPerEm, m.winDescent = 0;
    if (m.averageWidth <= 0) m.averageWidth = m.unitsPerEm / 2;
    return m;
}

}  // namespace kesto::platform::fonts
