// Helpers for the asset import tests: reading item fields back and
// unpacking the images they hold.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "asm/assets.h"
#include "container/packing.h"

namespace kesto::assets::testing {

inline uint32_t u32At(const Bytes& b, std::size_t at) {
    return b.at(at) | uint32_t{b.at(at + 1)} << 8 | uint32_t{b.at(at + 2)} << 16 | uint32_t{b.at(at + 3)} << 24;
}
inline uint16_t u16At(const Bytes& b, std::size_t at) { return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8); }

// Unpacks the block (u32 size + stream) at `at` into n pixels of row width w;
// `next` is set to the offset after the block.
inline Bytes unpackBlock(const Bytes& item, std::size_t at, int32_t n, int32_t w, std::size_t* next = nullptr) {
    uint32_t size = u32At(item, at);
    EXPECT_LE(at + 4 + size, item.size());
    Bytes out(static_cast<std::size_t>(n), 0xEE);
    pack::unpackImage(out.data(), item.data() + at + 4, size, n, w);
    if (next) *next = at + 4 + size;
    return out;
}

// RGBA image written top row first, as PNG rows run.
struct Rgba {
    int32_t width, height;
    std::vector<uint8_t> px;
    Rgba(int32_t w, int32_t h) : width(w), height(h), px(std::size_t(w) * h * 4, 255) {}
    void set(int32_t x, int32_t yFromTop, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        uint8_t* p = &px[(std::size_t(yFromTop) * width + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
    void fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) set(x, y, r, g, b, a);
    }
    Bytes png() const { return encodeRgbaPng(width, height, px); }
};

// A fresh directory under the test temp dir, removed with the object.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& name)
        : path(std::filesystem::temp_directory_path() / ("kesto_assets_" + name + "_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path write(const std::string& name, std::span<const uint8_t> bytes) const {
        std::filesystem::path p = path / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }
};

}  // namespace kesto::assets::testing
