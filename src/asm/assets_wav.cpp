// Sounds from RIFF WAVE files. PCM keeps its samples; other formats stay
// compressed behind their wave format header, for the run-time to decode.
#include <cstring>
#include <optional>

#include "asm/assets_bytes.h"

namespace kesto::assets {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr std::size_t kWaveHeaderSize = 18;  // tag .. extra size
// The GUID of a subformat after its leading two-byte format tag.
constexpr uint8_t kSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct Chunk {
    const uint8_t* data;
    uint32_t size;
};

struct WaveChunks {
    std::optional<Chunk> fmt;
    std::optional<Chunk> data;
};

// Walks the chunks of the RIFF body up to the format and data chunks; a chunk
// cut off by the end of the file before both are found is an error.
std::string findChunks(std::span<const uint8_t> wav, WaveChunks& found) {
    if (wav.size() < 12) return "file is too short for a WAVE file";
    if (std::memcmp(wav.data(), "RIFF", 4) != 0 || std::memcmp(wav.data() + 8, "WAVE", 4) != 0)
        return "not a RIFF WAVE file";
    // The RIFF size word is not trusted: writers that stream often leave it
    // 0 or wrong. The walk ends once both chunks are found.
    const std::size_t end = wav.size();
    std::size_t pos = 12;
    while (end - pos >= 8 && !(found.fmt && found.data)) {
        const uint8_t* id = wav.data() + pos;
        uint32_t size = detail::getU32le(id + 4);
        pos += 8;
        bool wanted = (std::memcmp(id, "fmt ", 4) == 0 && !found.fmt) || (std::memcmp(id, "data", 4) == 0 && !found.data);
        if (size > end - pos)
            return "chunk " + detail::chunkName(id) + " declares " + std::to_string(size) + " bytes but only " +
                   std::to_string(end - pos) + " follow (file truncated?)";
        Chunk c{wav.data() + pos, size};
        if (wanted && id[0] == 'f') found.fmt = c;
        if (wanted && id[0] == 'd') found.data = c;
        pos += size;
        if ((size & 1) && pos < end) ++pos;  // chunks are padded to even sizes
    }
    if (!found.fmt) return "no 'fmt ' chunk";
    if (!found.data) return "no 'data' chunk";
    return {};
}

struct WaveFormat {
    uint16_t tag;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    Bytes header;  // format header kept for compressed formats, else empty
};

bool isPcmExtensible(const Chunk& fmt) {
    if (fmt.size < 40 || detail::getU16le(fmt.data + 16) < 22) return false;
    return detail::getU16le(fmt.data + 24) == kFormatPcm && std::memcmp(fmt.data + 26, kSubformatTail, 14) == 0;
}

std::string readFormat(const Chunk& fmt, WaveFormat& f) {
    if (fmt.size < 16) return "'fmt ' chunk of " + std::to_string(fmt.size) + " bytes is shorter than 16";
    f.tag = detail::getU16le(fmt.data);
    f.channels = detail::getU16le(fmt.data + 2);
    f.rate = detail::getU32le(fmt.data + 4);
    f.bits = detail::getU16le(fmt.data + 14);
    if (f.tag == 0) return "format tag 0 is not a sound format";
    if (f.channels < 1 || f.channels > 2)
        return std::to_string(f.channels) + " channels; only mono and stereo sounds can be played";
    if (f.rate == 0 || f.rate > 0x7FFFFFFF) return "sampling rate " + std::to_string(f.rate) + " is not usable";
    if (f.tag == kFormatExtensible && isPcmExtensible(fmt)) f.tag = kFormatPcm;
    if (f.tag == kFormatPcm) {
        if (f.bits != 8 && f.bits != 16)
            return "PCM with " + std::to_string(f.bits) + " bits per sample; only 8 and 16 bits can be played";
        return {};
    }
    if (f.bits > 255) return std::to_string(f.bits) + " bits per sample do not fit the sound record";
    uint32_t extra = fmt.size >= kWaveHeaderSize ? detail::getU16le(fmt.data + 16) : 0;
    if (fmt.size >= kWaveHeaderSize && kWaveHeaderSize + extra > fmt.size)
        return "format header declares " + std::to_string(extra) + " extra bytes but the 'fmt ' chunk holds only " +
               std::to_string(fmt.size - kWaveHeaderSize);
    f.header.assign(fmt.data, fmt.data + std::min<std::size_t>(fmt.size, kWaveHeaderSize + extra));
    if (f.header.size() < kWaveHeaderSize) f.header.resize(kWaveHeaderSize, 0);  // 16-byte form: no extra bytes
    return {};
}

}  // namespace

AssetResult soundFromWav(std::span<const uint8_t> wav, std::string_view name) {
    WaveChunks chunks;
    std::string bad = findChunks(wav, chunks);
    if (!bad.empty()) return detail::failed(name, bad);
    WaveFormat f;
    bad = readFormat(*chunks.fmt, f);
    if (!bad.empty()) return detail::failed(name, bad);
    std::size_t dataSize = chunks.data->size;
    if (f.tag == kFormatPcm) dataSize -= dataSize % (std::size_t(f.bits / 8) * f.channels);  // whole frames
    std::size_t total = f.header.size() + dataSize;
    if (total > 0x7FFFFFFF) return detail::failed(name, "sound data is larger than 2 GB");
    AssetResult r;
    Bytes& out = r.item;
    out.reserve(12 + total);
    detail::putU32(out, static_cast<uint32_t>(total));
    detail::putU32(out, f.rate);
    detail::putU16(out, f.tag);
    detail::putU8(out, f.channels);
    detail::putU8(out, f.bits);
    detail::putBytes(out, f.header);
    out.insert(out.end(), chunks.data->data, chunks.data->data + dataSize);
    return r;
}

AssetResult importSound(const std::filesystem::path& sourceFile, std::string_view path) {
    Bytes file;
    AssetError error;
    if (!readAssetFile(resolveAssetPath(sourceFile, path), path, file, error)) return detail::failed(error);
    return soundFromWav(file, path);
}

}  // namespace kesto::assets
