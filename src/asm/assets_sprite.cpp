// Sprites: phase pictures from a sheet PNG or from one PNG per picture,
// with their timing and level, as a SPRITE item.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "asm/assets_bytes.h"
#include "container/packing.h"

namespace kesto::assets {

namespace {

// Integer arguments are converted to double for %g, which shows six significant digits: a limit of
// 3600000 appears as 3.6e+06.
std::string rangeError(const char* field, double value, double lo, double hi) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s %g is outside %g..%g", field, value, lo, hi);
    return buf;
}

// Picture (phase, direction) cut out of a sheet; rows bottom first. Sheet row
// band `direction` counts from the top, so it lies (directions - 1 -
// direction) bands above the bottom of the bottom-first pixels.
PaletteImage cutFrame(const PaletteImage& sheet, int32_t w, int32_t h, int32_t phase, int32_t direction,
                      int32_t directions) {
    PaletteImage frame;
    frame.width = w;
    frame.height = h;
    frame.pixels.resize(std::size_t(w) * h);
    // With 4 directions of 32 rows, direction 0 starts at (4 - 1 - 0) * 32 = 96, so it takes rows
    // 96..127, the top band of the sheet.
    int32_t bandBottom = (directions - 1 - direction) * h;
    for (int32_t y = 0; y < h; ++y) {
        // Strides by the full sheet width, then moves right by `phase` pictures; only `w` pixels
        // of each sheet row belong to this picture.
        const uint8_t* src = sheet.pixels.data() + std::size_t(bandBottom + y) * sheet.width + std::size_t(phase) * w;
        std::copy(src, src + w, frame.pixels.begin() + std::ptrdiff_t(y) * w);
    }
    return frame;
}

}  // namespace

// Returns an empty string when the options are usable. `phases` is checked before `restPhases`,
// whose upper limit it is.
std::string checkSpriteOptions(const SpriteOptions& o) {
    if (o.phases < 1 || o.phases > 2048) return rangeError("phases", o.phases, 1, 2048);
    if (o.directions < 1 || o.directions > 1024) return rangeError("directions", o.directions, 1, 1024);
    if (o.restPhases < 1 || o.restPhases > o.phases) return rangeError("rest phases", o.restPhases, 1, o.phases);
    // The limit applies to the difference: 1100 phases with 50 at rest leave 1050 walking phases
    // and are refused, though 1100 alone is allowed.
    if (o.phases - o.restPhases > 1024) return "more than 1024 walking phases (phases minus rest phases)";
    if (o.delay < 0 || o.delay > 3600000) return rangeError("delay", o.delay, 0, 3600000);
    if (!(o.stepsPerCell >= 0 && o.stepsPerCell <= 1000000))  // also rejects NaN
        return rangeError("steps per cell", o.stepsPerCell, 0, 1000000);
    return {};
}

// Builds the item from a fixed header and then one length-prefixed packed picture after another,
// in the order given. The options are checked here too, because this function can be called
// without going through the importers.
AssetResult makeSpriteItem(const SpriteOptions& o, const std::vector<PaletteImage>& pictures, std::string_view name) {
    std::string bad = checkSpriteOptions(o);
    if (!bad.empty()) return detail::failed(name, bad);
    std::size_t count = std::size_t(o.phases) * std::size_t(o.directions);
    if (pictures.size() != count)
        return detail::failed(name, "a sprite of " + std::to_string(o.phases) + " phases and " +
                                        std::to_string(o.directions) + " directions needs " + std::to_string(count) +
                                        " pictures, got " + std::to_string(pictures.size()));
    // Picture 0 exists: the checked options make `count` at least 1, and the vector has exactly
    // that many entries.
    int32_t w = pictures[0].width, h = pictures[0].height;
    if (w < 1 || h < 1 || w > maxImageSide || h > maxImageSide)
        return detail::failed(name, "sprite pictures must be 1..32768 pixels a side");
    // The item stores one width and height for all pictures, so each must match picture 0. The
    // pixel count is checked as well because the packer is told to read w * h bytes from every
    // picture.
    for (std::size_t i = 0; i < count; ++i) {
        const PaletteImage& p = pictures[i];
        if (p.width != w || p.height != h || p.pixels.size() != std::size_t(w) * h)
            return detail::failed(name, "picture " + std::to_string(i) + " is not " + std::to_string(w) + "x" +
                                            std::to_string(h) + " like picture 0");
    }
    AssetResult r;
    Bytes& out = r.item;
    // The order and widths of these fields are the item's layout, so a change here must be matched
    // by whatever reads it. The fields take 32 bytes before the first picture.
    detail::putU32(out, static_cast<uint32_t>(o.phases));
    detail::putU32(out, static_cast<uint32_t>(o.directions));
    detail::putU32(out, static_cast<uint32_t>(o.restPhases));
    detail::putU16(out, static_cast<uint32_t>(w));
    detail::putU16(out, static_cast<uint32_t>(h));
    detail::putU32(out, static_cast<uint32_t>(o.delay));
    detail::putU32(out, static_cast<uint32_t>(o.level));
    detail::putF64(out, o.stepsPerCell);
    // At the 32768 a side named in the message above, w * h is 2^30, which still fits in int32_t.
    int32_t n = w * h;
    // One buffer of worst-case size is reused for all the pictures; only the first `len` bytes are
    // valid after each packing.
    Bytes packed(pack::packImageBound(n));
    for (const PaletteImage& p : pictures) {
        std::size_t len = pack::packImage(packed.data(), p.pixels.data(), n, w);
        // Packed sizes differ from picture to picture, so each length goes in front of its data to
        // show where the next picture starts.
        detail::putU32(out, static_cast<uint32_t>(len));
        out.insert(out.end(), packed.begin(), packed.begin() + std::ptrdiff_t(len));
    }
    return r;
}

AssetResult spriteFromSheetPng(std::span<const uint8_t> png, std::string_view name, const SpriteOptions& o) {
    // Must come before the divisions below, since it rules out zero phases or directions.
    std::string bad = checkSpriteOptions(o);
    if (!bad.empty()) return detail::failed(name, bad);
    ImageResult sheet = decodePng(png, name);
    if (!sheet.ok()) return detail::failed(sheet.error);
    const PaletteImage& s = sheet.image;
    // A sheet of 256x128 with 8 phases and 4 directions splits into 32x32 pictures; at 250 wide,
    // 250 % 8 leaves 2 and the sheet is refused rather than cut unevenly.
    if (s.width % o.phases != 0 || s.height % o.directions != 0)
        return detail::failed(name, "a sheet of " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                                        " pixels does not split into " + std::to_string(o.phases) + " columns and " +
                                        std::to_string(o.directions) + " rows of equal pictures");
    int32_t w = s.width / o.phases, h = s.height / o.directions;
    if (w < 1 || h < 1) return detail::failed(name, "the sheet is smaller than one pixel per picture");
    std::vector<PaletteImage> pictures;
    pictures.reserve(std::size_t(o.phases) * o.directions);
    // All phases of direction 0 come first, then those of direction 1, so picture (p, d) has index
    // d * phases + p. With 8 phases, phase 2 of direction 3 is picture 26.
    for (int32_t d = 0; d < o.directions; ++d)
        for (int32_t p = 0; p < o.phases; ++p) pictures.push_back(cutFrame(s, w, h, p, d, o.directions));
    return makeSpriteItem(o, pictures, name);
}

AssetResult importSpriteSheet(const std::filesystem::path& sourceFile, std::string_view path,
                              const SpriteOptions& o) {
    Bytes file;
    AssetError error;
    if (!readAssetFile(resolveAssetPath(sourceFile, path), path, file, error)) return detail::failed(error);
    return spriteFromSheetPng(file, path, o);
}

// Takes one file per picture and stores them in list order, so `paths` must run through all phases
// of one direction before the next, as spriteFromSheetPng does. The first failing file ends the
// import.
AssetResult importSpriteFiles(const std::filesystem::path& sourceFile, const std::vector<std::string>& paths,
                              const SpriteOptions& o) {
    // Errors about the sprite as a whole are reported under the first path; "sprite" stands in
    // when the list is empty and there is no first path.
    std::string_view name = paths.empty() ? std::string_view("sprite") : std::string_view(paths[0]);
    std::string bad = checkSpriteOptions(o);
    if (!bad.empty()) return detail::failed(name, bad);
    std::size_t count = std::size_t(o.phases) * std::size_t(o.directions);
    // Checked before any file is read, so a wrong count is reported without loading pictures.
    if (paths.size() != count)
        return detail::failed(name, "a sprite of " + std::to_string(o.phases) + " phases and " +
                                        std::to_string(o.directions) + " directions needs " + std::to_string(count) +
                                        " picture files, got " + std::to_string(paths.size()));
    std::vector<PaletteImage> pictures;
    pictures.reserve(count);
    for (const std::string& path : paths) {
        Bytes file;
        AssetError error;
        if (!readAssetFile(resolveAssetPath(sourceFile, path), path, file, error)) return detail::failed(error);
        ImageResult img = decodePng(file, path);
        if (!img.ok()) return detail::failed(img.error);
        // makeSpriteItem compares sizes too, but knows the pictures only by number; testing here
        // lets the message name both files.
        if (!pictures.empty() && (img.image.width != pictures[0].width || img.image.height != pictures[0].height))
            return detail::failed(path, "is " + std::to_string(img.image.width) + "x" +
                                            std::to_string(img.image.height) + " pixels, but " + paths[0] + " is " +
                                            std::to_string(pictures[0].width) + "x" +
                                            std::to_string(pictures[0].height));
        // Moves the pixels instead of copying them; `img` is not used again in this turn of the
        // loop.
        pictures.push_back(std::move(img.image));
    }
    return makeSpriteItem(o, pictures, name);
}

}  // namespace kesto::assets
