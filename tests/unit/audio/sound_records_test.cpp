// Sound and music records: records over container bytes, private copies
// before writing, and the empty values.
#include <gtest/gtest.h>

#include <vector>

#include "audio/music.h"
#include "audio/sounds.h"

namespace kesto::audio {
namespace {

// A sound made from container bytes points straight at those bytes, and a copy shares its record.
// Asking for writable data gives the holder its own record first, so the 9 lands in a private
// buffer while the loaded sound still points at the vector.
TEST(SoundRecord, WritingCopiesASharedOrLoadedSound) {
    const std::vector<uint8_t> bytes = {1, 2, 3, 4};
    const Sound loaded = Sound::fromContainer({11025, 2, 2, 4, 20}, bytes.data(), 4);
    Sound mine = loaded;
    uint8_t* p = mine.writableData();
    p[0] = 9;
    EXPECT_FALSE(mine.sameAs(loaded));
    EXPECT_EQ(bytes[0], 1);  // the container's bytes are never written
    EXPECT_EQ(loaded.data(), bytes.data());
    EXPECT_EQ(loaded->refs, values::packedBias + 1);
    // The private record has to carry the whole format along with the samples, or the copied bytes
    // could no longer be interpreted.
    const SoundData& d = *mine.record();
    EXPECT_EQ(d.size, 4);
    EXPECT_EQ(d.rate, 11025);
    EXPECT_EQ(d.formatTag, 2);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.bits, 4);
    EXPECT_EQ(d.headerSize, 20);
    EXPECT_EQ(std::vector<uint8_t>(mine.data(), mine.data() + 4), (std::vector<uint8_t>{9, 2, 3, 4}));

    // The copy made above has one holder, so a second request must return the same record and not
    // another copy.
    const SoundData* alone = mine.record();
    mine.writableData();  // the only holder writes in place
    EXPECT_EQ(mine.record(), alone);
}

TEST(SoundRecord, NewAndEmptySounds) {
    const Sound empty;
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(empty->rate, 22050);
    EXPECT_EQ(empty->bits, 16);
    EXPECT_EQ(empty->channels, 1);
    EXPECT_EQ(empty->formatTag, kFormatPcm);
    // A negative size gives an empty sound instead of a failed allocation.
    EXPECT_EQ(Sound::create(-3).size(), 0);
    Sound s = Sound::create(6);
    EXPECT_EQ(s.size(), 6);
    EXPECT_FALSE(s.isEmpty());
    EXPECT_EQ(s->refs, 1);
}

TEST(MusicRecord, CopiesOrPointsAtItsBytes) {
    std::vector<uint8_t> midi = {'M', 'T', 'h', 'd'};
    const Music copied = Music::fromBytes(midi.data(), 4);
    const Music loaded = Music::fromContainer(midi.data(), 4);
    // Changing the source after both records exist tells them apart: the copy keeps 'M', the
    // container record shows 'X'.
    midi[0] = 'X';
    EXPECT_EQ(copied.data()[0], 'M');
    EXPECT_EQ(loaded.data()[0], 'X');
    EXPECT_EQ(loaded->refs, values::packedBias + 1);
    EXPECT_EQ(Music().size(), 0);
    EXPECT_EQ(Music::fromBytes(nullptr, -1).size(), 0);
}

}  // namespace
}  // namespace kesto::audio
