// PNG reading and writing for icons, pictures and sprite phases, through
// libpng. libpng reports errors by longjmp, so the functions that set the
// jump point hold only plain data; everything with a destructor lives in
// their callers.
#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "asm/assets_bytes.h"
#include "graphics/colour_match.h"
#include "graphics/palette.h"

namespace kesto::assets {

namespace {

// Exact palette colours and the colour-match table, built on first use.
struct MatchTables {
    std::unordered_map<uint32_t, uint8_t> exact;  // 0xRRGGBB -> lowest index 2..223
    std::vector<uint8_t> nearest;                 // colour-match table
    MatchTables() : nearest(gfx::kColourMatchSize) {
        const gfx::Palette& pal = gfx::palette();
        for (int i = gfx::kFirstColourIndex; i < gfx::kColoursInUse; ++i) {
            // Red 0x12, green 0x34 and blue 0x56 give the key 0x123456. matchPixel must pack its
            // key the same way or exact matches are missed.
            uint32_t key = uint32_t{pal[i].red} << 16 | uint32_t{pal[i].green} << 8 | pal[i].blue;
            exact.emplace(key, static_cast<uint8_t>(i));  // keeps the first (lowest) index
        }
        gfx::buildColourMatchTable(nearest.data());
    }
};

// The local static is built by the first call and shared by all later ones; the language makes
// that first construction happen once even with several threads.
const MatchTables& matchTables() {
    static const MatchTables tables;
    return tables;
}

struct MemoryInput {
    const uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

// State shared between the callers and the libpng callbacks. Both directions pass the job as
// libpng's error pointer, but the I/O pointer differs: reading uses &job->input, writing the job
// itself. The members are plain data, so a longjmp skips no destructor.
struct PngJob {
    png_structp png;
    png_infop info;
    MemoryInput input;
    Bytes* output;  // for writing
    char message[200];
    png_uint_32 width;
    png_uint_32 height;
};

// libpng requires that an error handler does not return. The text is copied into the job, cut to
// 199 characters if longer, because the jump abandons the frames below the active setjmp.
void onPngError(png_structp png, png_const_charp msg) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", msg);
    png_longjmp(png, 1);
}

// An empty handler keeps libpng from printing warnings to stderr, which its default handler does.
void onPngWarning(png_structp, png_const_charp) {}

// libpng expects exactly `n` bytes or an error, so a short remainder ends the read by way of
// onPngError.
void readFromMemory(png_structp png, png_bytep out, std::size_t n) {
    auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (n > in->size - in->pos) png_error(png, "file is truncated");
    std::memcpy(out, in->data + in->pos, n);
    in->pos += n;
}

void writeToMemory(png_structp png, png_bytep data, std::size_t n) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    job->output->insert(job->output->end(), data, data + n);
}

// Output goes straight to memory, so there is nothing to flush. Passing null instead would select
// libpng's default flush, which takes the I/O pointer for a FILE*.
void flushNothing(png_structp) {}

// Reads the header and asks libpng for 8-bit RGBA rows whatever the file
// holds. Gamma is left alone on purpose: stored colours are matched as is.
bool pngReadHeader(PngJob* job) {
    if (setjmp(png_jmpbuf(job->png))) return false;
    png_set_read_fn(job->png, &job->input, readFromMemory);
    png_read_info(job->png, job->info);
    int colourType = png_get_color_type(job->png, job->info);
    int depth = png_get_bit_depth(job->png, job->info);
    bool hasTrns = png_get_valid(job->png, job->info, PNG_INFO_tRNS) != 0;
    // The steps down to the alpha filler bring each colour type to four 8-bit channels. A 4-bit
    // grey file without tRNS, for example, is widened to 8 bits, spread to RGB and then given an
    // alpha of 0xFF.
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(job->png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(job->png);
    if (hasTrns) png_set_tRNS_to_alpha(job->png);
    if (depth == 16) png_set_scale_16(job->png);  // rounds; 0x7FFF -> 127 and 0x8000 -> 128 keep the one-half threshold
    if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(job->png);
    // The opaque filler is added only when neither an alpha channel nor a tRNS chunk supplies
    // alpha; otherwise the row already has its fourth channel.
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !hasTrns) png_set_add_alpha(job->png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(job->png);
    // Applies the requested conversions to the info struct, so they must all be set before this.
    // The row size checked below then describes converted rows.
    png_read_update_info(job->png, job->info);
    job->width = png_get_image_width(job->png, job->info);
    job->height = png_get_image_height(job->png, job->info);
    // decodeRgba allocates width * 4 bytes per row, so any other layout must stop here before rows
    // are written into that buffer.
    if (png_get_rowbytes(job->png, job->info) != std::size_t{job->width} * 4) png_error(job->png, "unexpected row layout");
    return true;
}

bool pngReadRows(PngJob* job, png_bytepp rows) {
    // The jump point set in pngReadHeader died when that function returned, so each function that
    // calls libpng this way sets its own.
    if (setjmp(png_jmpbuf(job->png))) return false;
    png_read_image(job->png, rows);
    // Reading on to the end chunk means that a file cut off after its pixel data still fails.
    png_read_end(job->png, nullptr);
    return true;
}

// Writes one image; `palette` null means RGBA rows, else 8-bit indices.
bool pngWrite(PngJob* job, png_bytepp rows, const png_color* palette, const png_byte* trns, int trnsCount) {
    if (setjmp(png_jmpbuf(job->png))) return false;
    png_set_write_fn(job->png, job, writeToMemory, flushNothing);
    int colourType = palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(job->png, job->info, job->width, job->height, 8, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        // All 256 entries are written whether used or not, so every index a pixel can hold has a
        // colour.
        png_set_PLTE(job->png, job->info, palette, 256);
        if (trnsCount > 0) png_set_tRNS(job->png, job->info, trns, trnsCount, nullptr);
    }
    png_write_info(job->png, job->info);
    png_write_image(job->png, rows);
    png_write_end(job->png, nullptr);
    return true;
}

std::string sizeText(uint64_t w, uint64_t h) { return std::to_string(w) + "x" + std::to_string(h); }

// Reads any PNG into RGBA rows, top row first. False with `error` set.
bool decodeRgba(std::span<const uint8_t> png, std::string_view name, Bytes& rgba, int32_t& width, int32_t& height,
                AssetError& error) {
    if (png.size() < 8 || png_sig_cmp(png.data(), 0, 8) != 0) {
        error = detail::assetError(name, "not a PNG file");
        return false;
    }
    PngJob job{};
    job.input = MemoryInput{png.data(), png.size(), 0};
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onPngError, onPngWarning);
    job.info = job.png ? png_create_info_struct(job.png) : nullptr;
    // `info` is also null when the read struct could not be made, so one test covers both
    // failures.
    if (!job.info) {
        png_destroy_read_struct(&job.png, nullptr, nullptr);
        error = detail::assetError(name, "cannot start the PNG reader");
        return false;
    }
    bool ok = pngReadHeader(&job);
    // The limits are tested between header and rows, so an oversized image is refused before its
    // pixel buffer is allocated. The product is taken in 64 bits because two 32-bit sides could
    // overflow.
    bool tooLarge = ok && (job.width > uint32_t(maxImageSide) || job.height > uint32_t(maxImageSide) ||
                           uint64_t{job.width} * job.height > uint64_t(maxImagePixels));
    if (ok && !tooLarge) {
        rgba.assign(std::size_t{job.width} * job.height * 4, 0);
        // This vector has a destructor, so it is kept here and pngReadRows gets only the bare
        // pointer array.
        std::vector<png_bytep> rows(job.height);
        for (png_uint_32 y = 0; y < job.height; ++y) rows[y] = rgba.data() + std::size_t{y} * job.width * 4;
        ok = pngReadRows(&job, rows.data());
    }
    // Size and message were copied into the job, so they remain usable once the libpng structs are
    // gone.
    png_destroy_read_struct(&job.png, &job.info, nullptr);
    if (tooLarge) {
        error = detail::assetError(name, "image of " + sizeText(job.width, job.height) +
                                             " pixels is too large (at most " + std::to_string(maxImageSide) +
                                             " a side and " + std::to_string(maxImagePixels) + " pixels)");
        rgba.clear();
        return false;
    }
    if (!ok) {
        error = detail::assetError(name, std::string("bad PNG: ") + job.message);
        rgba.clear();
        return false;
    }
    width = static_cast<int32_t>(job.width);
    height = static_cast<int32_t>(job.height);
    return true;
}

}  // namespace

// The order of tests matters. Alpha 127 is transparent and 128 opaque, whatever the colour; the
// two marker colours come next so that they are never matched as ordinary ones; then an exact
// palette colour wins over the nearest-colour table.
uint8_t matchPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    if (alpha < 128) return gfx::kTransparentIndex;
    gfx::Rgb c{red, green, blue};
    if (c == gfx::kTransparentMarker) return gfx::kTransparentIndex;
    if (c == gfx::kShadowMarker) return gfx::kShadowIndex;
    const MatchTables& t = matchTables();
    auto it = t.exact.find(uint32_t{red} << 16 | uint32_t{green} << 8 | blue);
    if (it != t.exact.end()) return it->second;
    return t.nearest[gfx::colourMatchCell8(red, green, blue)];
}

ImageResult decodePng(std::span<const uint8_t> png, std::string_view name) {
    ImageResult result;
    Bytes rgba;
    int32_t w = 0, h = 0;
    if (!decodeRgba(png, name, rgba, w, h, result.error)) return result;
    PaletteImage& img = result.image;
    img.width = w;
    img.height = h;
    img.pixels.resize(std::size_t(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = rgba.data() + std::size_t(y) * w * 4;  // PNG rows run top down
        // PaletteImage keeps its bottom row first, so the rows are turned over: with h = 3, PNG
        // row 0 goes to row 2 and row 2 to row 0.
        uint8_t* dst = img.pixels.data() + std::size_t(h - 1 - y) * w;
        for (int32_t x = 0; x < w; ++x, src += 4) dst[x] = matchPixel(src[0], src[1], src[2], src[3]);
    }
    return result;
}

namespace {

// Runs pngWrite with `rows` (top row first); empty result on failure.
Bytes writePng(int32_t width, int32_t height, std::vector<png_bytep>& rows, const png_color* palette,
               const png_byte* trns, int trnsCount) {
    Bytes out;
    PngJob job{};
    job.output = &out;
    job.width = static_cast<png_uint_32>(width);
    job.height = static_cast<png_uint_32>(height);
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, onPngError, onPngWarning);
    job.info = job.png ? png_create_info_struct(job.png) : nullptr;
    // A failed struct creation leaves `info` null and skips the write, while the destroy call
    // below still frees whatever was made.
    bool ok = job.info && pngWrite(&job, rows.data(), palette, trns, trnsCount);
    png_destroy_write_struct(&job.png, &job.info);
    // Output may already hold part of a file when libpng fails; clearing it keeps "empty" the one
    // sign of failure.
    if (!ok) out.clear();
    return out;
}

bool validSize(int32_t width, int32_t height) {
    return width >= 1 && height >= 1 && width <= maxImageSide && height <= maxImageSide &&
           int64_t{width} * height <= maxImagePixels;
}

}  // namespace

// Gives an empty result for a bad size or a pixel count that does not match it. The palette goes
// into the file with the raw indices, so the pixels are not matched again.
Bytes encodePalettePng(const PaletteImage& image) {
    if (!validSize(image.width, image.height) ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        return {};
    std::array<png_color, 256> colours{};
    const gfx::Palette& pal = gfx::palette();
    for (int i = 0; i < 256; ++i) colours[i] = png_color{pal[i].red, pal[i].green, pal[i].blue};
    const png_byte trns[1] = {0};  // index 0 shows as transparent in viewers
    // libpng takes rows through non-const pointers, so they point into a copy and not into the
    // caller's image.
    Bytes rowsCopy = image.pixels;
    std::vector<png_bytep> rows(image.height);
    for (int32_t y = 0; y < image.height; ++y)
        rows[y] = rowsCopy.data() + std::size_t(image.height - 1 - y) * image.width;
    return writePng(image.width, image.height, rows, colours.data(), trns, 1);
}

// The rows already run top first as PNG wants them, so unlike encodePalettePng nothing is turned
// over.
Bytes encodeRgbaPng(int32_t width, int32_t height, std::span<const uint8_t> rgbaTopFirst) {
    if (!validSize(width, height) || rgbaTopFirst.size() != std::size_t(width) * std::size_t(height) * 4) return {};
    Bytes copy(rgbaTopFirst.begin(), rgbaTopFirst.end());
    std::vector<png_bytep> rows(height);
    for (int32_t y = 0; y < height; ++y) rows[y] = copy.data() + std::size_t(y) * width * 4;
    return writePng(width, height, rows, nullptr, nullptr, 0);
}

}  // namespace kesto::assets
