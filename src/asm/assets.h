// Asset import for the program source format: turns PNG, WAV and MIDI files
// and text map grids into container items, byte for byte as the PICTURE,
// BACKGRND, SPRITE, SOUND, MUSIC and MAP sections store them.
//
// Every importer treats its input as untrusted: a bad file gives an error
// naming the asset and the reason, never a crash. File paths are taken
// relative to the directory of the source file that names them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kesto::assets {

using Bytes = std::vector<uint8_t>;

// What went wrong. `message` names the asset ("hero.png: not a PNG file");
// line and column (1-based, in characters) locate the fault inside a text
// block such as a map grid, and are 0 where they do not apply.
struct AssetError {
    std::string message;
    int line = 0;
    int column = 0;
};

// An importer's answer: the item bytes exactly as its container section
// stores them (one item, including its size words), or an error.
struct AssetResult {
    Bytes item;
    AssetError error;
    bool ok() const { return error.message.empty(); }
};

// `path` resolved against the directory of `sourceFile`; absolute paths
// are returned unchanged.
std::filesystem::path resolveAssetPath(const std::filesystem::path& sourceFile, std::string_view path);

// Reads a whole asset file (at most maxAssetFileSize bytes). On failure
// returns false and sets `error` to "<path>: <reason>".
constexpr std::size_t maxAssetFileSize = 256u << 20;
bool readAssetFile(const std::filesystem::path& file, std::string_view name, Bytes& out, AssetError& error);

// ---------------------------------------------------------------------------
// Images. Pixels are palette indices, stored bottom row first without
// padding, as everywhere in the run-time.

struct PaletteImage {
    int32_t width = 0;
    int32_t height = 0;
    Bytes pixels;  // width * height indices, bottom row first
};

struct ImageResult {
    PaletteImage image;
    AssetError error;
    bool ok() const { return error.message.empty(); }
};

// Largest side and pixel count accepted from a PNG file.
constexpr int32_t maxImageSide = 32768;
constexpr int64_t maxImagePixels = int64_t{1} << 24;  // bounds the decode buffer of a hostile header

// Decodes a PNG (any colour type and bit depth) into palette indices:
//  - alpha below one half (< 128 of 255) gives 0 (transparent);
//  - the marker colours (149, 34, 140) and (97, 30, 111) give 0 and 1;
//  - a colour equal to a palette entry 2..223 gives that entry (the lowest
//    such index);
//  - any other colour goes through the colour-match table.
// Gamma and colour-profile chunks are ignored: the stored values are used.
ImageResult decodePng(std::span<const uint8_t> png, std::string_view name);

// Maps one true-colour pixel by the rules above.
uint8_t matchPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

// Writes palette indices as an 8-bit palette PNG whose colour table is the
// run-time palette (entries 0 and 1 the marker colours), so that
// decodePng gives the same indices back. For the disassembler, the example
// generators and tests. Empty on failure (bad size).
Bytes encodePalettePng(const PaletteImage& image);

// Writes true-colour RGBA pixels (top row first, 4 bytes a pixel, as a
// PNG stores them) as a PNG; for generators and tests.
Bytes encodeRgbaPng(int32_t width, int32_t height, std::span<const uint8_t> rgbaTopFirst);

// Item builders from palette pixels (bottom row first).
Bytes makeIconItem(std::span<const uint8_t> pixels1024);                      // PICTURE
Bytes makePictureItem(int32_t width, int32_t height, std::span<const uint8_t> pixels);  // BACKGRND

// Icon: a 32x32 PNG -> PICTURE item (u32 packed size, packed stream).
AssetResult importIcon(const std::filesystem::path& sourceFile, std::string_view path);
AssetResult iconFromPng(std::span<const uint8_t> png, std::string_view name);

// Picture: a PNG of any size up to 32768x32768 -> BACKGRND item
// (u32 width, u32 height, u32 packed size, packed stream).
AssetResult importPicture(const std::filesystem::path& sourceFile, std::string_view path);
AssetResult pictureFromPng(std::span<const uint8_t> png, std::string_view name);

// ---------------------------------------------------------------------------
// Sprites. A sprite has phases x directions pictures of one size; picture
// (phase p, direction d) is number p + phases * d. Pictures come either from
// one sheet PNG laid out as a grid, `phases` columns by `directions` rows
// with the top row direction 0 (facing right, +x) and the next rows turning
// counter-clockwise, or from one PNG per picture listed in picture order.

struct SpriteOptions {
    int32_t phases = 1;        // 1..2048, per direction
    int32_t directions = 1;    // 1..1024
    int32_t restPhases = 1;    // 1..phases: shown while standing
    int32_t delay = 55;        // ms per phase, 0..3600000
    int32_t level = 1000;      // drawing depth; negative: behind the icons
    double stepsPerCell = 8.0; // 0..1000000
};

// Checks the ranges above; empty when they hold, else the reason.
std::string checkSpriteOptions(const SpriteOptions& options);

// SPRITE item: the 32-byte header, then each picture as u32 packed size and
// packed stream (row width = picture width). `pictures` holds
// phases * directions images of one size.
AssetResult makeSpriteItem(const SpriteOptions& options, const std::vector<PaletteImage>& pictures,
                           std::string_view name);

// Sheet: its width must be a multiple of phases, its height of directions.
AssetResult importSpriteSheet(const std::filesystem::path& sourceFile, std::string_view path,
                              const SpriteOptions& options);
AssetResult spriteFromSheetPng(std::span<const uint8_t> png, std::string_view name,
                               const SpriteOptions& options);

// One file per picture: exactly phases * directions paths, in picture order.
AssetResult importSpriteFiles(const std::filesystem::path& sourceFile, const std::vector<std::string>& paths,
                              const SpriteOptions& options);

// ---------------------------------------------------------------------------
// Sounds: a RIFF WAVE file -> SOUND item (u32 data size, u32 rate, u16 format
// tag, u8 channels, u8 bits, data). PCM (8 or 16 bits, mono or stereo, also
// in the extensible wrapper) keeps its samples; any other format is kept
// compressed: the data is its 18-byte wave format header with the extra
// bytes it declares, then the content of the data chunk.

AssetResult importSound(const std::filesystem::path& sourceFile, std::string_view path);
AssetResult soundFromWav(std::span<const uint8_t> wav, std::string_view name);

// ---------------------------------------------------------------------------
// Music: a standard MIDI file -> MUSIC item (u32 size, the file bytes). The
// header, the chunk structure and the events of every track are checked.

AssetResult importMusic(const std::filesystem::path& sourceFile, std::string_view path);
AssetResult musicFromMidi(std::span<const uint8_t> midi, std::string_view name);

// ---------------------------------------------------------------------------
// Maps as text. A map block has two sections, each opened by a keyword on a
// line of its own:
//
//   legend
//     #  wall
//     .  floor
//     D  door   value1=5 flag2
//     ~  water  param=0x08000000
//   grid
//     ##########
//     #..D...~.#
//     ##########
//
// A legend line is one character (any non-blank Unicode character, written
// in UTF-8), an icon name, then optional cell parameter fields: value1=N
// (0..1023), value2=N (0..1023), value3=N (0..127), flag1 .. flag5, or
// param=N for the whole 32-bit word (decimal or 0x hex); fields are or-ed
// together. Grid rows are written top row first, one character per cell,
// with leading and trailing blanks ignored; all rows must be equally long.
// Blank lines are skipped, and a line whose first non-blank characters are
// "//" is a comment in the legend (not in the grid, where '/' may be a
// cell). The item stores the rows bottom row first, as maps are held.

// Answers the PICTURE index of an icon name, or -1 when there is none.
using IconLookup = std::function<int32_t(std::string_view name)>;

// `text` is the block; `firstLine` is the line number its first line has in
// the source file, so that errors point into the source.
AssetResult parseMapGrid(std::string_view text, const IconLookup& icons, std::string_view name,
                         int firstLine = 1);

// The same notation read from a text file.
AssetResult importMapFile(const std::filesystem::path& sourceFile, std::string_view path, const IconLookup& icons);

// MAP item from cells given bottom row first (index x + y * width).
struct MapCellSpec {
    uint32_t icon = 0;
    uint32_t param = 0;
};
Bytes makeMapItem(int32_t width, int32_t height, std::span<const MapCellSpec> cells);

// Cell parameter fields.
constexpr uint32_t cellValue1(uint32_t v) { return v & 0x3FFu; }
constexpr uint32_t cellValue2(uint32_t v) { return (v & 0x3FFu) << 10; }
constexpr uint32_t cellValue3(uint32_t v) { return (v & 0x7Fu) << 20; }
constexpr uint32_t cellFlag(int n) { return n >= 1 && n <= 5 ? 1u << (26 + n) : 0u; }

}  // namespace kesto::assets
