// Icons and pictures: palette images packed into PICTURE and BACKGRND items.
#include "asm/assets_bytes.h"
#include "container/packing.h"

namespace kesto::assets {

namespace {

// u32 packed size followed by the packed stream of `pixels` (rows of width).
void putPacked(Bytes& out, std::span<const uint8_t> pixels, int32_t width) {
    int32_t n = static_cast<int32_t>(pixels.size());
    // The packed length is known only after packing, so the buffer takes the bound for n pixels
    // and just the first len bytes are copied out.
    Bytes packed(pack::packImageBound(n));
    std::size_t len = pack::packImage(packed.data(), pixels.data(), n, width);
    detail::putU32(out, static_cast<uint32_t>(len));
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(len));
}

// Shared by both file importers: resolve, read, then hand the bytes to the given converter. The
// path as written also serves as the asset name in messages.
AssetResult loadAndConvert(const std::filesystem::path& sourceFile, std::string_view path,
                           AssetResult (*convert)(std::span<const uint8_t>, std::string_view)) {
    Bytes file;
    AssetError error;
    if (!readAssetFile(resolveAssetPath(sourceFile, path), path, file, error)) return detail::failed(error);
    return convert(file, path);
}

}  // namespace

Bytes makeIconItem(std::span<const uint8_t> pixels1024) {
    Bytes out;
    // A wrong pixel count gives empty bytes rather than an error, so callers check the size first.
    if (pixels1024.size() != 1024) return out;
    putPacked(out, pixels1024, 32);
    return out;
}

Bytes makePictureItem(int32_t width, int32_t height, std::span<const uint8_t> pixels) {
    Bytes out;
    // The signs are tested before the casts, as a negative side would turn into a huge
    // std::size_t.
    if (width < 1 || height < 1 || pixels.size() != std::size_t(width) * std::size_t(height)) return out;
    detail::putU32(out, static_cast<uint32_t>(width));
    detail::putU32(out, static_cast<uint32_t>(height));
    // The row width goes to the packer too. A 3x2 picture stores 3, 2, the packed size, then the
    // stream of its 6 pixels.
    putPacked(out, pixels, width);
    return out;
}

AssetResult iconFromPng(std::span<const uint8_t> png, std::string_view name) {
    ImageResult img = decodePng(png, name);
    if (!img.ok()) return detail::failed(img.error);
    // Both sides are checked, not the product: a 64x16 image also has 1024 pixels but would come
    // out scrambled.
    if (img.image.width != 32 || img.image.height != 32)
        return detail::failed(name, "an icon must be 32x32 pixels, this image is " + std::to_string(img.image.width) +
                                        "x" + std::to_string(img.image.height));
    AssetResult r;
    r.item = makeIconItem(img.image.pixels);
    return r;
}

AssetResult pictureFromPng(std::span<const uint8_t> png, std::string_view name) {
    ImageResult img = decodePng(png, name);
    if (!img.ok()) return detail::failed(img.error);
    AssetResult r;
    r.item = makePictureItem(img.image.width, img.image.height, img.image.pixels);
    return r;
}

AssetResult importIcon(const std::filesystem::path& sourceFile, std::string_view path) {
    return loadAndConvert(sourceFile, path, iconFromPng);
}

AssetResult importPicture(const std::filesystem::path& sourceFile, std::string_view path) {
    return loadAndConvert(sourceFile, path, pictureFromPng);
}

}  // namespace kesto::assets
