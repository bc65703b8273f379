// PNG output through libpng. libpng reports errors by longjmp, so the
// function that sets the jump point holds no object with a destructor.
// The image is encoded in memory and then written beside the target and
// renamed, so a failed write never leaves a truncated picture.
#include "platform/headless/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>

#include "host/atomic_file.h"

namespace kesto::platform::headless {
namespace {

static_assert(sizeof(PaletteEntry) == 3, "rows are handed to libpng as packed RGB");

void appendBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void flushNothing(png_structp) {}

// Returns false when libpng gave up; the caller owns the structures.
bool writeRows(png_structp png, png_infop info, std::vector<uint8_t>* out, int32_t width, int32_t height,
               const PaletteEntry* pixels) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, &appendBytes, &flushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
        // libpng only reads the row; its prototype predates const.
        png_write_row(png, reinterpret_cast<png_bytep>(const_cast<PaletteEntry*>(pixels + size_t(y) * size_t(width))));
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool writePng(const std::string& path, int32_t width, int32_t height, const std::vector<PaletteEntry>& pixels,
              std::string& error) {
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) {
        error = "no image to write to '" + path + "'";
        return false;
    }
    std::vector<uint8_t> encoded;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = info && writeRows(png, info, &encoded, width, height, pixels.data());
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (!ok) {
        error = "cannot encode the picture for '" + path + "'";
        return false;
    }
    return host::writeFileAtomically(path, encoded, error);
}

}  // namespace kesto::platform::headless
