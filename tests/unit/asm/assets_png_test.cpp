// PNG import: colour matching into the palette, transparency, row order,
// icon and picture items, and broken files.
#include <png.h>

#include <gtest/gtest.h>

#include "asm/assets.h"
#include "assets_test_helpers.h"
#include "graphics/colour_match.h"
#include "graphics/palette.h"

namespace kesto::assets {
namespace {

using testing::Rgba;
using testing::u32At;
using testing::unpackBlock;

// Writes a PNG of any colour type and depth from raw rows (top first), for
// the layouts encodeRgbaPng does not make (palette, grey, 16-bit).
struct RawPng {
    int colourType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    int32_t width = 1, height = 1;
    // There must be one entry per image row, each holding all the packed bytes that width, depth
    // and colour type call for. libpng gets bare pointers and cannot check the lengths.
    std::vector<Bytes> rows;
    std::vector<png_color> palette;
    // One alpha value per palette entry. This suits palette images only, since writeRaw passes no
    // transparent colour for the other types.
    std::vector<png_byte> trns;
};

// Reaches appendBytes through libpng's untyped io pointer, so it must outlive the writing.
struct WriteJob {
    Bytes* out;
};

// libpng calls this many times for one image, and each piece goes after the last.
void appendBytes(png_structp png, png_bytep d, std::size_t n) {
    auto* job = static_cast<WriteJob*>(png_get_io_ptr(png));
    job->out->insert(job->out->end(), d, d + n);
}

// Kept apart from encodeRaw because libpng reports errors with longjmp, and jumping over C++
// objects with destructors is undefined. Only plain values and pointers live here; the vectors
// belong to the caller.
bool writeRaw(png_structp png, png_infop info, const RawPng* spec, png_bytepp rows) {
    // Returns zero when first set and non-zero when libpng jumps back after an error. It has to
    // come before the calls that can fail.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, spec->width, spec->height, spec->depth, spec->colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette and its alpha values must be set before png_write_info, which writes them out
    // ahead of the pixels.
    if (!spec->palette.empty()) png_set_PLTE(png, info, spec->palette.data(), int(spec->palette.size()));
    if (!spec->trns.empty()) png_set_tRNS(png, info, spec->trns.data(), int(spec->trns.size()), nullptr);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

// Takes the spec by value because libpng wants non-const row pointers. They point into this copy,
// which lives until the function returns.
Bytes encodeRaw(RawPng spec) {
    Bytes out;
    WriteJob job{&out};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &job, appendBytes, nullptr);
    std::vector<png_bytep> rows;
    for (Bytes& r : spec.rows) rows.push_back(r.data());
    bool ok = writeRaw(png, info, &spec, rows.data());
    // Runs after success and failure alike, as writeRaw returns normally in both cases.
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(ok);
    return out;
}

// The expected index for a colour with no fixed answer: each component is cut to six bits, widened
// again and matched. For example 150 >> 2 is 37, and so is 149 >> 2, so nearby colours can become
// equal here.
uint8_t nearestByRule(int r, int g, int b) {
    return gfx::nearestPaletteIndex(gfx::widenComponent(r >> 2), gfx::widenComponent(g >> 2),
                                    gfx::widenComponent(b >> 2));
}

TEST(PngImport, PixelRulesMapColoursIntoThePalette) {
    const gfx::Palette& pal = gfx::palette();
    struct Case {
        const char* what;
        uint8_t r, g, b, a;
        int expected;  // -1: by the nearest-colour rule
    };
    // Alpha decides first: below 128 gives 0, even for the shadow marker. Then the two marker
    // colours must match exactly, and the rest go to the nearest colour. The colour (150, 34, 140)
    // falls on the same six-bit values as the transparent marker, so markers have to be compared
    // before the reduction.
    const Case cases[] = {
        {"transparent marker", 149, 34, 140, 255, 0},
        {"shadow marker", 97, 30, 111, 255, 1},
        {"marker at alpha 128 still a marker", 97, 30, 111, 128, 1},
        {"alpha 127 is transparent", 255, 0, 0, 127, 0},
        {"alpha 0 is transparent", 97, 30, 111, 0, 0},
        {"alpha 128 is opaque", 255, 0, 0, 128, 2},
        {"white", 255, 255, 255, 255, 212},
        {"black", 0, 0, 0, 255, 223},
        {"pure green", 0, 255, 0, 255, 80},
        {"darkest red shade, exact", pal[7].red, pal[7].green, pal[7].blue, 255, 7},
        {"grey 139, exact", 139, 139, 139, 255, 217},
        {"near the transparent marker", 150, 34, 140, 255, -1},
        {"off-palette blue-green", 100, 150, 200, 255, -1},
        {"off-palette brown", 120, 70, 20, 255, -1},
    };
    // One pixel per case in a single row, so pixel i belongs to case i whatever the row order.
    Rgba img(int32_t(std::size(cases)), 1);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        img.set(int32_t(i), 0, cases[i].r, cases[i].g, cases[i].b, cases[i].a);
    ImageResult res = decodePng(img.png(), "rules.png");
    ASSERT_TRUE(res.ok()) << res.error.message;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        int want = c.expected >= 0 ? c.expected : nearestByRule(c.r, c.g, c.b);
        EXPECT_EQ(res.image.pixels[i], want) << c.what;
        // Holds even if nearestByRule itself gave a marker index, since both sides of the
        // comparison above would then agree.
        if (c.expected < 0) {
            EXPECT_GE(res.image.pixels[i], 2) << c.what << ": matched colours are never 0 or 1";
        }
    }
}

TEST(PngImport, EveryPaletteColourComesBackAsItsIndex) {
    const gfx::Palette& pal = gfx::palette();
    Rgba img(224, 1);
    for (int i = 0; i < 224; ++i) img.set(i, 0, pal[i].red, pal[i].green, pal[i].blue);
    ImageResult res = decodePng(img.png(), "palette.png");
    ASSERT_TRUE(res.ok()) << res.error.message;
    for (int i = 0; i < 224; ++i) {
        int firstWithColour = i;
        for (int j = 2; j < i; ++j)
            if (pal[j] == pal[i]) firstWithColour = j;
        if (i < 2) firstWithColour = i;
        EXPECT_EQ(res.image.pixels[i], firstWithColour) << "index " << i;
    }
}

// The file's own indices must not leak through. Entry 3 carries the colour of palette index 56 and
// has to come back as 56, and entry 4 is white but gives 0 because its alpha 100 is below 128.
TEST(PngImport, PalettePngWithItsOwnColourTableAndTransparency) {
    const gfx::Palette& pal = gfx::palette();
    RawPng spec;
    spec.colourType = PNG_COLOR_TYPE_PALETTE;
    spec.width = 5;
    spec.palette = {{10, 200, 30}, {149, 34, 140}, {97, 30, 111}, {pal[56].red, pal[56].green, pal[56].blue},
                    {255, 255, 255}};
    spec.trns = {255, 255, 255, 255, 100};  // entry 4 is white but mostly transparent
    spec.rows = {{0, 1, 2, 3, 4}};
    ImageResult res = decodePng(encodeRaw(spec), "indexed.png");
    ASSERT_TRUE(res.ok()) << res.error.message;
    EXPECT_EQ(res.image.pixels, (Bytes{nearestByRule(10, 200, 30), 0, 1, 56, 0}));
}

TEST(PngImport, GreyAndSixteenBitImagesAreMatchedLikeTrueColour) {
    RawPng grey;
    grey.colourType = PNG_COLOR_TYPE_GRAY;
    grey.depth = 1;
    grey.width = 8;
    // At one bit per pixel a single byte holds the whole row, high bit first. A set bit is white,
    // index 212, and a clear bit is black, index 223.
    grey.rows = {{0xA5}};  // 1 0 1 0 0 1 0 1
    ImageResult g = decodePng(encodeRaw(grey), "grey1.png");
    ASSERT_TRUE(g.ok()) << g.error.message;
    EXPECT_EQ(g.image.pixels, (Bytes{212, 223, 212, 223, 223, 212, 223, 212}));

    // Each pixel takes eight bytes, high byte first in every component. Alpha 0x7FFF becomes 127
    // and 0x8000 becomes 128 in eight bits, just either side of the limit, so the green pixel
    // turns into 0 and not 80.
    RawPng deep;
    deep.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    deep.depth = 16;
    deep.width = 3;
    // Red opaque; green at alpha 0x7FFF (just below one half); blue at 0x8000.
    deep.rows = {{0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0x7F, 0xFF,
                  0, 0, 0, 0, 0xFF, 0xFF, 0x80, 0x00}};
    ImageResult d = decodePng(encodeRaw(deep), "deep.png");
    ASSERT_TRUE(d.ok()) << d.error.message;
    EXPECT_EQ(d.image.pixels, (Bytes{2, 0, 134}));
}

// The red corner makes the picture uneven from left to right as well, so mirrored columns would
// show up along with rows in the wrong order.
TEST(PngImport, RowsAreStoredBottomRowFirst) {
    Rgba img(3, 2);
    img.fill(255, 255, 255);                                    // top row white
    for (int x = 0; x < 3; ++x) img.set(x, 1, 0, 0, 0);       // bottom row black
    img.set(0, 0, 255, 0, 0);                                   // top-left red
    ImageResult res = decodePng(img.png(), "rows.png");
    ASSERT_TRUE(res.ok()) << res.error.message;
    EXPECT_EQ(res.image.pixels, (Bytes{223, 223, 223, 2, 212, 212}));

    AssetResult pic = pictureFromPng(img.png(), "rows.png");
    ASSERT_TRUE(pic.ok()) << pic.error.message;
    EXPECT_EQ(u32At(pic.item, 0), 3u);
    EXPECT_EQ(u32At(pic.item, 4), 2u);
    std::size_t end = 0;
    // The packed pixels start after the two size words, at byte 8. The end offset must equal the
    // item size, so nothing may follow them.
    EXPECT_EQ(unpackBlock(pic.item, 8, 6, 3, &end), res.image.pixels);
    EXPECT_EQ(end, pic.item.size());
}

// An icon has no size header, so its packed block starts at byte 0. The gradient varies along both
// axes, which helps to expose swapped or flipped coordinates.
TEST(PngImport, IconItemIsThePackedPixelsOfA32x32Image) {
    Rgba img(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) img.set(x, y, uint8_t(x * 8), uint8_t(y * 8), 128);
    img.set(5, 31, 149, 34, 140);  // bottom row, column 5
    img.set(6, 0, 97, 30, 111);    // top row, column 6
    AssetResult icon = iconFromPng(img.png(), "icon.png");
    ASSERT_TRUE(icon.ok()) << icon.error.message;
    std::size_t end = 0;
    Bytes px = unpackBlock(icon.item, 0, 1024, 32, &end);
    EXPECT_EQ(end, icon.item.size());
    EXPECT_EQ(px, decodePng(img.png(), "icon.png").image.pixels);
    EXPECT_EQ(px[5], 0);
    // Image row 0 is the top and is stored last, so column 6 is found at 31 * 32 + 6 = 998.
    EXPECT_EQ(px[31 * 32 + 6], 1);
    // Stored row 1 is image row 30, where green is 30 * 8 = 240.
    EXPECT_EQ(px[32 + 1], nearestByRule(8, 30 * 8, 128));  // column 1, second row from the bottom
}

TEST(PngImport, IconOfTheWrongSizeIsRefused) {
    // One side too short, one too long, and both doubled: an image is not scaled even when its
    // size is an exact multiple.
    for (auto [w, h] : {std::pair{31, 32}, {32, 33}, {64, 64}}) {
        Rgba img(w, h);
        AssetResult r = iconFromPng(img.png(), "big.png");
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error.message.find("big.png"), std::string::npos);
        EXPECT_NE(r.error.message.find("32x32"), std::string::npos) << r.error.message;
    }
}

TEST(PngImport, PalettePngExportGivesTheSameIndicesBack) {
    PaletteImage img;
    img.width = 37;
    img.height = 7;
    // 29 and 224 share no factor, so the first 224 of the 259 pixels go through every index once,
    // the two markers included. Having several rows also proves that the export turns the
    // bottom-first order back.
    for (int i = 0; i < img.width * img.height; ++i) img.pixels.push_back(uint8_t((i * 29) % 224));
    Bytes png = encodePalettePng(img);
    ASSERT_FALSE(png.empty());
    ImageResult back = decodePng(png, "export.png");
    ASSERT_TRUE(back.ok()) << back.error.message;
    EXPECT_EQ(back.image.width, img.width);
    EXPECT_EQ(back.image.height, img.height);
    EXPECT_EQ(back.image.pixels, img.pixels);
}

TEST(PngImport, BrokenFilesGiveErrorsNamingTheFile) {
    Rgba img(9, 5);
    img.fill(10, 20, 30);
    img.set(3, 2, 200, 100, 0);
    const Bytes good = img.png();
    // Makes sure that the failures below come from the damage and not from the starting file.
    ASSERT_TRUE(decodePng(good, "good.png").ok());

    // Every truncation of a valid file is an error, none a crash.
    for (std::size_t n = 0; n < good.size(); ++n) {
        ImageResult r = decodePng(std::span(good.data(), n), "cut.png");
        EXPECT_FALSE(r.ok()) << "prefix of " << n << " bytes";
        EXPECT_EQ(r.error.message.rfind("cut.png: ", 0), 0u) << r.error.message;
    }
    // Flipped bytes anywhere after the signature: an error or a valid
    // image of the header's size, never anything else.
    for (std::size_t at = 8; at < good.size(); ++at) {
        Bytes bad = good;
        // XOR with a non-zero value changes the byte whatever it was.
        bad[at] ^= 0x5A;
        ImageResult r = decodePng(bad, "flip.png");
        if (r.ok()) {
            EXPECT_EQ(r.image.pixels.size(), std::size_t(r.image.width) * r.image.height);
        } else {
            EXPECT_FALSE(r.error.message.empty());
        }
    }
    struct Case {
        const char* what;
        Bytes bytes;
        const char* mentions;
    };
    Bytes hugeHeader = good;
    // The width starts at byte 16, after the signature (8), the chunk length (4) and its type (4),
    // high byte first. The checksum is left as it was, so the file fails as a bad PNG, not as too
    // large.
    hugeHeader[16] = 0, hugeHeader[17] = 1, hugeHeader[18] = 0, hugeHeader[19] = 0;  // width 65536
    const Case cases[] = {
        {"empty", {}, "not a PNG"},
        {"a text file", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a PNG"},
        {"signature only", Bytes(good.begin(), good.begin() + 8), "truncated"},
        {"header CRC broken", hugeHeader, "bad PNG"},
    };
    for (const Case& c : cases) {
        ImageResult r = decodePng(c.bytes, "case.png");
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_NE(r.error.message.find(c.mentions), std::string::npos) << c.what << ": " << r.error.message;
    }
}

TEST(PngImport, OversizedImageIsRefusedBeforeDecoding) {
    // Too wide, and within the side limit but with too many pixels.
    for (auto [w, h] : {std::pair{40000, 1}, {8192, 4096}}) {
        RawPng big;
        big.colourType = PNG_COLOR_TYPE_GRAY;
        big.depth = 1;
        big.width = w;
        big.height = h;
        // A row at one bit per pixel is rounded up to whole bytes. 8192 by 4096 is over 33 million
        // pixels, yet this takes only 1024 bytes a row.
        big.rows.assign(std::size_t(h), Bytes(std::size_t(w + 7) / 8, 0));
        ImageResult r = decodePng(encodeRaw(big), "big.png");
        ASSERT_FALSE(r.ok()) << w << "x" << h;
        EXPECT_NE(r.error.message.find("too large"), std::string::npos) << r.error.message;
    }
}

// Paths are taken relative to the folder of game.kes, which the test never creates.
TEST(PngImport, FilesAreFoundBesideTheSourceFile) {
    testing::TempDir dir("png");
    Rgba img(32, 32);
    img.fill(0, 0, 255);
    dir.write("art/blue.png", img.png());
    std::filesystem::path source = dir.path / "game.kes";
    AssetResult icon = importIcon(source, "art/blue.png");
    ASSERT_TRUE(icon.ok()) << icon.error.message;
    // Opaque pure blue matches index 134, and the icon has 32 * 32 = 1024 pixels.
    EXPECT_EQ(unpackBlock(icon.item, 0, 1024, 32), Bytes(1024, 134));

    AssetResult missing = importPicture(source, "art/none.png");
    ASSERT_FALSE(missing.ok());
    // The message repeats the path as it was passed in, not the resolved one.
    EXPECT_EQ(missing.error.message.rfind("art/none.png: cannot open", 0), 0u) << missing.error.message;
    // On some systems a directory can be opened and fails only when read, so this must also end as
    // an error result.
    EXPECT_FALSE(importPicture(source, "art").ok());  // a directory
}

}  // namespace
}  // namespace kesto::assets
