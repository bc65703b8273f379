// The icon file handed to the shell: headers byte for byte, the colour table
// with a black entry 0, the pixels as given and the mask of transparent ones.
#include <gtest/gtest.h>

#include <vector>

#include "platform/icon_file.h"

namespace kesto::platform {
namespace {

bool maskBit(const IconFile& f, int x, int row) { return (f[2110 + row * 4 + x / 8] >> (7 - x % 8)) & 1; }

TEST(IconFile, HeadersColourTablePixelsAndMask) {
    std::vector<uint8_t> pixels(1024);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(1 + i * 7 % 255);  // every index but 0
    pixels[0] = 0;                                                                // bottom-left
    pixels[31 * 32 + 31] = 0;                                                     // top-right
    pixels[5 * 32 + 9] = 0;
    std::vector<uint8_t> colours(1024);
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = uint8_t(i % 4 == 3 ? 0 : 255 - i / 4 + i % 4);
    const IconFile f = iconFile(pixels.data(), colours.data());

    ASSERT_EQ(f.size(), 2238u);
    const uint8_t headers[62] = {
        0, 0, 1, 0, 1, 0, 32, 32, 0, 0, 0, 0, 0, 0, 0xA8, 0x08, 0, 0, 22, 0, 0, 0,  // directory: 2216 bytes at 22
        40, 0, 0, 0, 32, 0, 0, 0, 64, 0, 0, 0, 1, 0, 8, 0,                           // size, width, height, planes, bits
        0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};       // image size 1024, the rest 0
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 62), std::vector<uint8_t>(headers, headers + 62));
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 62, f.begin() + 66), std::vector<uint8_t>(4, 0));  // entry 0 black
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 66, f.begin() + 1086), std::vector<uint8_t>(colours.begin() + 4, colours.end()));
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 1086, f.begin() + 2110), pixels);

    int set = 0;
    for (int row = 0; row < 32; ++row)
        for (int x = 0; x < 32; ++x) set += maskBit(f, x, row);
    EXPECT_EQ(set, 3);
    EXPECT_TRUE(maskBit(f, 0, 0));
    EXPECT_TRUE(maskBit(f, 31, 31));
    EXPECT_TRUE(maskBit(f, 9, 5));
    EXPECT_EQ(f[2110], 0x80);
    EXPECT_EQ(f[2237], 0x01);
}

}  // namespace
}  // namespace kesto::platform
