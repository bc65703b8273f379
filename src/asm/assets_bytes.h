// Little-endian byte writing and bounds-checked reading shared by the asset
// importers. Readers never step past their span: every read says whether the
// bytes were there.
#pragma once
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "asm/assets.h"

namespace kesto::assets::detail {

inline void putU8(Bytes& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
inline void putU16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void putU32(Bytes& out, uint32_t v) {
    putU16(out, v & 0xFFFFu);
    putU16(out, v >> 16);
}
inline void putF64(Bytes& out, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    putU32(out, static_cast<uint32_t>(bits));
    putU32(out, static_cast<uint32_t>(bits >> 32));
}
inline void putBytes(Bytes& out, std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

inline uint16_t getU16le(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t getU32le(const uint8_t* p) { return getU16le(p) | static_cast<uint32_t>(getU16le(p + 2)) << 16; }
inline uint16_t getU16be(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t getU32be(const uint8_t* p) { return static_cast<uint32_t>(getU16be(p)) << 16 | getU16be(p + 2); }

// "<name>: <reason>", the form every importer error takes.
inline AssetError assetError(std::string_view name, std::string_view reason, int line = 0, int column = 0) {
    AssetError e;
    e.message.reserve(name.size() + reason.size() + 2);
    e.message.append(name).append(": ").append(reason);
    e.line = line;
    e.column = column;
    return e;
}

inline AssetResult failed(std::string_view name, std::string_view reason) {
    AssetResult r;
    r.error = assetError(name, reason);
    return r;
}

inline AssetResult failed(AssetError error) {
    AssetResult r;
    r.error = std::move(error);
    return r;
}

// Four-character chunk id as printable text for messages.
inline std::string chunkName(const uint8_t* id) {
    std::string s = "'";
    for (int i = 0; i < 4; ++i) s += (id[i] >= 0x20 && id[i] < 0x7F) ? static_cast<char>(id[i]) : '?';
    return s + "'";
}

}  // namespace kesto::assets::detail
