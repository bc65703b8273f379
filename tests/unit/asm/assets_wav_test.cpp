// Sound import from WAV files: PCM samples as they are, compressed formats
// behind their format header, and broken RIFF structures.
#include <gtest/gtest.h>

#include "asm/assets.h"
#include "assets_test_helpers.h"

namespace kesto::assets {
namespace {

using testing::u16At;
using testing::u32At;

// Builds WAV files byte by byte in memory: le16 and le32 append little-endian fields, fmtBody
// makes a format header from them, chunk puts an id and a size before a body, and riff joins the
// chunks. The tests pass such files to soundFromWav. An accepted file is taken apart by readItem
// and compared with the bytes that went in; a refused one is mostly judged by its message.
void le16(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
// The low half goes first: 22050 is 0x5622 and becomes 22 56 00 00.
void le32(Bytes& b, uint32_t v) { le16(b, v & 0xFFFF), le16(b, v >> 16); }

// The size word counts the body without its pad byte: a body of 5 bytes gives 8 + 5 + 1 = 14 bytes
// with size 5. The id must have at least four characters, hence the blank in "fmt ".
Bytes chunk(const char* id, const Bytes& body, bool pad = true) {
    Bytes c(id, id + 4);
    le32(c, uint32_t(body.size()));
    c.insert(c.end(), body.begin(), body.end());
    if (pad && (body.size() & 1)) c.push_back(0);
    return c;
}

Bytes riff(const std::vector<Bytes>& chunks) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes out{'R', 'I', 'F', 'F'};
    // Counts "WAVE" and the chunks, but not the 8 bytes of the RIFF id and this word.
    le32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A wave format header: the 16 common bytes, then (when extra is given) the
// extra-size field and the extra bytes.
Bytes fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const Bytes* extra = nullptr,
              uint16_t blockAlign = 0) {
    Bytes f;
    le16(f, tag), le16(f, channels), le32(f, rate);
    // A block align of 0 means it is worked out: 2 channels of 16 bits give 4. For 4-bit mono the
    // division gives 0, so the ADPCM files pass their own value.
    uint16_t align = blockAlign ? blockAlign : uint16_t(channels * bits / 8);
    le32(f, rate * align), le16(f, align), le16(f, bits);
    // A null pointer ends the header after 16 bytes with no extra-size field. That differs from a
    // pointer to empty bytes, which would still write a size of 0.
    if (extra) {
        le16(f, uint16_t(extra->size()));
        f.insert(f.end(), extra->begin(), extra->end());
    }
    return f;
}

Bytes samples(std::size_t n) {
    Bytes s(n);
    // The factor is odd, so any 256 bytes in a row are all different and a lost or shifted byte
    // shows. A shorter run is the start of a longer one, which the half-sample case relies on.
    for (std::size_t i = 0; i < n; ++i) s[i] = uint8_t(i * 37 + 11);
    return s;
}

struct SoundItem {
    uint32_t size, rate;
    uint16_t tag;
    uint8_t channels, bits;
    Bytes data;
};

// The item starts with 12 bytes: size, rate, tag, channels and bits. The rest is data, and its
// length must equal the size word. The at() calls throw if the item is too short for these fields.
SoundItem readItem(const Bytes& item) {
    SoundItem s{u32At(item, 0), u32At(item, 4), u16At(item, 8), item.at(10), item.at(11), {}};
    s.data.assign(item.begin() + 12, item.end());
    EXPECT_EQ(s.data.size(), s.size);
    return s;
}

// IMA ADPCM mono: block align 256, 4 bits, two extra bytes (505 samples a
// block), a fact chunk, and two blocks of data.
Bytes imaAdpcm() {
    Bytes extra;
    // A 256-byte mono block has a 4-byte header holding one sample, then 252 bytes of two samples
    // each: 1 + 504 = 505. Two blocks give the 1010 in the fact chunk.
    le16(extra, 505);
    Bytes fact;
    le32(fact, 1010);
    return riff({chunk("fmt ", fmtBody(0x11, 1, 22050, 4, &extra, 256)), chunk("fact", fact),
                 chunk("data", samples(512))});
}

TEST(WavImport, PcmKeepsItsSamplesAndFormat) {
    Bytes list = {'I', 'N', 'F', 'O', 'x'};  // odd size: padded before the data chunk
    struct Case {
        const char* what;
        Bytes wav;
        uint32_t rate;
        int channels, bits;
        Bytes expected;
    };
    Bytes s = samples(40);
    Bytes extensible = fmtBody(0xFFFE, 2, 44100, 16);
    // The extra size 22 covers the valid bits (2 bytes), the speaker mask (4) and the format GUID
    // (16). The GUID's first two bytes hold the real tag, 1 for PCM.
    le16(extensible, 22), le16(extensible, 16), le32(extensible, 3);
    Bytes pcmGuid = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    extensible.insert(extensible.end(), pcmGuid.begin(), pcmGuid.end());
    const Case cases[] = {
        {"16-bit stereo after an odd LIST chunk",
         riff({chunk("fmt ", fmtBody(1, 2, 44100, 16)), chunk("LIST", list), chunk("data", s)}), 44100, 2, 16, s},
        {"8-bit mono, odd length", riff({chunk("fmt ", fmtBody(1, 1, 11025, 8)), chunk("data", samples(7))}), 11025,
         1, 8, samples(7)},
        {"16-bit mono, a stray half sample is dropped",
         riff({chunk("fmt ", fmtBody(1, 1, 8000, 16)), chunk("data", samples(5))}), 8000, 1, 16, samples(4)},
        {"data before fmt", riff({chunk("data", s), chunk("fmt ", fmtBody(1, 1, 22050, 8))}), 22050, 1, 8, s},
        {"extensible PCM becomes plain PCM", riff({chunk("fmt ", extensible), chunk("data", s)}), 44100, 2, 16, s},
    };
    for (const Case& c : cases) {
        AssetResult r = soundFromWav(c.wav, "s.wav");
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error.message;
        SoundItem item = readItem(r.item);
        // This holds for the extensible file too, although its header says 0xFFFE.
        EXPECT_EQ(item.tag, 1) << c.what;
        EXPECT_EQ(item.rate, c.rate) << c.what;
        EXPECT_EQ(item.channels, c.channels) << c.what;
        EXPECT_EQ(item.bits, c.bits) << c.what;
        // For PCM the data is the samples alone, with no format header before them. In the stray
        // half sample case 5 bytes at 2 per sample leave 4.
        EXPECT_EQ(item.data, c.expected) << c.what;
    }
}

TEST(WavImport, ImaAdpcmKeepsFormatTagAndHeaderWithItsExtraBytes) {
    AssetResult r = soundFromWav(imaAdpcm(), "voice.wav");
    ASSERT_TRUE(r.ok()) << r.error.message;
    SoundItem item = readItem(r.item);
    EXPECT_EQ(item.tag, 0x11);
    EXPECT_EQ(item.channels, 1);
    EXPECT_EQ(item.bits, 4);
    EXPECT_EQ(item.rate, 22050u);
    // The header is 18 + 2 bytes and lies inside the data, so the size counts it. This must be an
    // ASSERT because the lines below cut the data at 20.
    ASSERT_EQ(item.size, 20u + 512u);
    // The run-time finds the header size as 18 + the extra-size field.
    EXPECT_EQ(18 + u16At(item.data, 16), 20);
    Bytes extra;
    le16(extra, 505);
    EXPECT_EQ(Bytes(item.data.begin(), item.data.begin() + 20), fmtBody(0x11, 1, 22050, 4, &extra, 256));
    EXPECT_EQ(Bytes(item.data.begin() + 20, item.data.end()), samples(512));
}

TEST(WavImport, OtherCompressedLayoutsGetAFullFormatHeader) {
    Bytes msExtra(32, 0x42);
    Bytes shortFmt = fmtBody(0x55, 2, 44100, 0);  // 16 bytes: no extra-size field at all
    Bytes trailing = fmtBody(2, 1, 11025, 4, &msExtra, 256);
    // The chunk body is now 18 + 32 + 2 = 52 bytes, but the header in the item must stay 50. If
    // the two bytes were copied, they would show up before the samples.
    trailing.push_back(0x99), trailing.push_back(0x98);  // bytes beyond the declared extra
    struct Case {
        const char* what;
        Bytes wav;
        uint16_t tag;
        std::size_t header;
    };
    // The header sizes are 16 + 2 + 32 = 50 with extra bytes, and 16 + 2 = 18 for the short chunk,
    // whose missing extra-size field is added as 0.
    const Case cases[] = {
        {"MS ADPCM with 32 extra bytes", riff({chunk("fmt ", fmtBody(2, 1, 11025, 4, &msExtra, 256)),
                                               chunk("data", samples(9))}),
         2, 50},
        {"MPEG layer 3 with a 16-byte fmt chunk", riff({chunk("fmt ", shortFmt), chunk("data", samples(9))}), 0x55,
         18},
        {"fmt chunk longer than its header", riff({chunk("fmt ", trailing), chunk("data", samples(9))}), 2, 50},
    };
    for (const Case& c : cases) {
        AssetResult r = soundFromWav(c.wav, "c.wav");
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error.message;
        SoundItem item = readItem(r.item);
        EXPECT_EQ(item.tag, c.tag) << c.what;
        // The 9 samples are an odd count, so this also shows that the pad byte after the chunk is
        // not taken in.
        ASSERT_EQ(item.size, c.header + 9) << c.what;
        EXPECT_EQ(18u + u16At(item.data, 16), c.header) << c.what;
        EXPECT_EQ(u16At(item.data, 0), c.tag) << c.what;
        EXPECT_EQ(Bytes(item.data.begin() + std::ptrdiff_t(c.header), item.data.end()), samples(9)) << c.what;
    }
}

TEST(WavImport, BrokenFilesGiveClearErrors) {
    Bytes s = samples(8);
    Bytes pcm = fmtBody(1, 1, 22050, 16);
    Bytes tooMuchExtra = fmtBody(0x11, 1, 22050, 4);
    le16(tooMuchExtra, 10);  // declares 10 extra bytes, none follow
    Bytes cutData = riff({chunk("fmt ", pcm), chunk("data", s)});
    // Takes 3 of the 8 sample bytes but leaves the size word at 8, which gives the "8 bytes but
    // only 5" message.
    cutData.erase(cutData.end() - 3, cutData.end());
    struct Case {
        const char* what;
        Bytes wav;
        const char* mentions;
    };
    const Case cases[] = {
        {"empty", {}, "too short"},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a RIFF WAVE"},
        {"RIFF but AVI", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a RIFF WAVE"},
        {"no fmt", riff({chunk("data", s)}), "no 'fmt '"},
        {"no data", riff({chunk("fmt ", pcm)}), "no 'data'"},
        {"fmt too short", riff({chunk("fmt ", Bytes(12, 1)), chunk("data", s)}), "shorter than 16"},
        {"no channels", riff({chunk("fmt ", fmtBody(1, 0, 22050, 16)), chunk("data", s)}), "0 channels"},
        {"six channels", riff({chunk("fmt ", fmtBody(1, 6, 22050, 16)), chunk("data", s)}), "6 channels"},
        {"rate 0", riff({chunk("fmt ", fmtBody(1, 1, 0, 16)), chunk("data", s)}), "sampling rate 0"},
        {"24-bit PCM", riff({chunk("fmt ", fmtBody(1, 1, 22050, 24)), chunk("data", s)}), "24 bits"},
        {"format tag 0", riff({chunk("fmt ", fmtBody(0, 1, 22050, 16)), chunk("data", s)}), "format tag 0"},
        {"extra bytes past the chunk", riff({chunk("fmt ", tooMuchExtra), chunk("data", s)}), "10 extra bytes"},
        {"data cut off", cutData, "'data' declares 8 bytes but only 5 follow"},
    };
    for (const Case& c : cases) {
        AssetResult r = soundFromWav(c.wav, "bad.wav");
        ASSERT_FALSE(r.ok()) << c.what;
        // The message must begin with the name given to soundFromWav, so the user can tell which
        // file it is about.
        EXPECT_EQ(r.error.message.rfind("bad.wav: ", 0), 0u) << c.what << ": " << r.error.message;
        EXPECT_NE(r.error.message.find(c.mentions), std::string::npos) << c.what << ": " << r.error.message;
    }
    const Bytes good = imaAdpcm();
    // The data chunk comes last and has an even length, so even the longest prefix lacks a sample
    // byte and not just padding.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(soundFromWav(std::span(good.data(), n), "cut.wav").ok()) << "prefix of " << n << " bytes";
}

TEST(WavImport, AWrongRiffSizeIsNotTrusted) {
    // Streaming writers leave the size word 0; what follows still counts, and
    // bytes after the data chunk are never read as chunks.
    Bytes wav = riff({chunk("fmt ", fmtBody(1, 1, 22050, 8)), chunk("data", samples(4))});
    wav[4] = wav[5] = wav[6] = wav[7] = 0;
    // The size after "junk" is 0x7FFFFFFF with nothing behind it. An import that took these bytes
    // for a chunk would find it cut off and fail.
    wav.insert(wav.end(), {'j', 'u', 'n', 'k', 0xFF, 0xFF, 0xFF, 0x7F});
    AssetResult r = soundFromWav(wav, "tail.wav");
    ASSERT_TRUE(r.ok()) << r.error.message;
    EXPECT_EQ(readItem(r.item).data, samples(4));
}

}  // namespace
}  // namespace kesto::assets
