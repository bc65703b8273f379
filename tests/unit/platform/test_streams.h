// Music streams for tests, benchmarks and fuzzing: one that plays all that
// is written at once, one that plays as far as the test advances it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/wave_output.h"

namespace kesto::test {

class InstantStream : public platform::PcmStream {
public:
    bool open(uint32_t r) override { return rate_ = r, open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    uint32_t rate() const override { return rate_; }
    void write(const int16_t*, uint32_t n) override { written_ += n; }
    uint64_t writtenFrames() const override { return written_; }
    uint64_t playedFrames() override { return written_; }
    void setPaused(bool) override {}
    bool paused() const override { return false; }
    void clear() override {}

protected:
    bool open_ = false;
    uint32_t rate_ = 0;
    uint64_t written_ = 0;
};

// Keeps the samples and plays only what advance() lets it.
class ManualStream final : public InstantStream {
public:
    void write(const int16_t* f, uint32_t n) override {
        samples.insert(samples.end(), f, f + size_t(n) * 2);
        written_ += n;
    }
    uint64_t playedFrames() override { return played_; }
    void clear() override { played_ = written_; }
    void advance(int32_t ms) { played_ = std::min(written_, played_ + uint64_t(ms) * rate_ / 1000); }

    std::vector<int16_t> samples;

private:
    uint64_t played_ = 0;
};

}  // namespace kesto::test
