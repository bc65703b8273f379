// Picture records: packed blocks unpack once for all holders, private
// copies, new blocks and their size limits.
#include <gtest/gtest.h>

#include <vector>

#include "container/packing.h"
#include "graphics/pictures.h"

namespace kesto::gfx {
namespace {

// The stored form: the u32 packed length, then the stream.
std::vector<uint8_t> storedImage(const std::vector<uint8_t>& pixels, int32_t width) {
    std::vector<uint8_t> out(4 + pack::packImageBound(int32_t(pixels.size())));
    const size_t n = pack::packImage(out.data() + 4, pixels.data(), int32_t(pixels.size()), width);
    out[0] = uint8_t(n), out[1] = uint8_t(n >> 8), out[2] = uint8_t(n >> 16);
    out.resize(4 + n);
    return out;
}

TEST(PictureRecord, PackedPictureBecomesPrivateForOneHolderOnly) {
    std::vector<uint8_t> pixels(5 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + 2);
    const std::vector<uint8_t> stored = storedImage(pixels, 5);
    const Picture loaded = Picture::fromPacked(5, 3, stored.data());
    Picture mine = loaded;
    uint8_t* p = mine.makePrivate();
    p[0] = 99;
    EXPECT_FALSE(mine.sameAs(loaded));
    EXPECT_EQ(loaded->refs, 1);  // unpacked: no bias left, only its own holder
    EXPECT_EQ(std::vector<uint8_t>(loaded.pixels(), loaded.pixels() + 15), pixels);
    EXPECT_EQ(mine.width(), 5);
    EXPECT_EQ(mine.height(), 3);
    EXPECT_EQ(mine.pixels()[1], pixels[1]);

    const PictureData* block = mine.record();
    mine.makePrivate();  // the only holder keeps its block
    EXPECT_EQ(mine.record(), block);
}

TEST(PictureRecord, EmptyPictureIsNeverWrittenInPlace) {
    Picture p;
    p.makePrivate()[0] = 5;
    EXPECT_FALSE(p.isEmpty());
    EXPECT_EQ(Picture().pixels()[0], 0);
    EXPECT_EQ(Picture().width(), 32);
    EXPECT_EQ(Picture().height(), 32);
}

TEST(PictureRecord, SidesAreLimited) {
    struct Case {
        int32_t w, h, ew, eh;
    } cases[] = {{0, 1, 1, 1}, {-5, 40000, 1, 32768}, {7, 2, 7, 2}};
    for (const Case& c : cases) {
        Picture p = Picture::create(c.w, c.h);
        EXPECT_EQ(p.width(), c.ew);
        EXPECT_EQ(p.height(), c.eh);
        Picture q;
        q.replaceWithNew(c.w, c.h);
        EXPECT_EQ(q.width(), c.ew);
        EXPECT_EQ(q.height(), c.eh);
    }
}

}  // namespace
}  // namespace kesto::gfx
