// Compressed WAV data made for a test with libsndfile: the samples encoded
// as IMA or MS ADPCM, split into the stored format header and data bytes
// the way a program container keeps them.
#pragma once
#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace kesto::testing {

// A file name of its own for this process: test runs of several builds may
// share the temporary directory.
inline std::string ownTempName(const std::string& path) { return path + "." + std::to_string(::getpid()); }

struct CompressedWav {
    std::vector<uint8_t> file;    // the whole WAV file
    std::vector<uint8_t> header;  // the format chunk: 18 bytes and the extra bytes
    std::vector<uint8_t> data;    // the data chunk's bytes
};

// sndfileFormat: SF_FORMAT_IMA_ADPCM or SF_FORMAT_MS_ADPCM.
inline CompressedWav encodeWav(const std::vector<int16_t>& samples, int channels, int rate, int sndfileFormat,
                               const std::string& path) {
    CompressedWav out;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | sndfileFormat;
    const std::string own = ownTempName(path);
    SNDFILE* f = sf_open(own.c_str(), SFM_WRITE, &info);
    if (!f) return out;
    sf_writef_short(f, samples.data(), sf_count_t(samples.size() / size_t(channels)));
    sf_close(f);
    {
        std::ifstream in(own, std::ios::binary);
        out.file.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::remove(own.c_str());
    for (size_t pos = 12; pos + 8 <= out.file.size();) {
        uint32_t size = 0;
        std::memcpy(&size, &out.file[pos + 4], 4);
        const size_t body = pos + 8, end = std::min(out.file.size(), body + size);
        if (std::memcmp(&out.file[pos], "fmt ", 4) == 0) out.header.assign(out.file.begin() + long(body), out.file.begin() + long(end));
        if (std::memcmp(&out.file[pos], "data", 4) == 0) out.data.assign(out.file.begin() + long(body), out.file.begin() + long(end));
        pos = body + size + (size & 1);
    }
    return out;
}

}  // namespace kesto::testing
