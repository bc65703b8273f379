// PNG output with zlib alone (no libpng for this target): signature, IHDR,
// one IDAT of unfiltered rows and IEND, each chunk with its CRC. Encoded in
// memory and written atomically, as on Linux.
#include <zlib.h>

#include <cstdint>

#include "host/atomic_file.h"
#include "platform/headless/png_writer.h"

namespace kesto::platform::headless {
namespace {

static_assert(sizeof(PaletteEntry) == 3, "rows are copied as packed RGB");

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char* kind, const std::vector<uint8_t>& body) {
    putU32(out, uint32_t(body.size()));
    const size_t start = out.size();
    out.insert(out.end(), kind, kind + 4);
    out.insert(out.end(), body.begin(), body.end());
    putU32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

}  // namespace

bool writePng(const std::string& path, int32_t width, int32_t height, const std::vector<PaletteEntry>& pixels,
              std::string& error) {
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) {
        error = "no image to write to '" + path + "'";
        return false;
    }
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (size_t(width) * 3 + 1));
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // filter type None
        const auto* row = reinterpret_cast<const uint8_t*>(pixels.data() + size_t(y) * size_t(width));
        raw.insert(raw.end(), row, row + size_t(width) * 3);
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
        error = "cannot encode the picture for '" + path + "'";
        return false;
    }
    packed.resize(packedSize);
    std::vector<uint8_t> header;
    putU32(header, uint32_t(width));
    putU32(header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter choice, no interlace
    std::vector<uint8_t> encoded = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putChunk(encoded, "IHDR", header);
    putChunk(encoded, "IDAT", packed);
    putChunk(encoded, "IEND", {});
    return host::writeFileAtomically(path, encoded, error);
}

}  // namespace kesto::platform::headless
