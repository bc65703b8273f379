// Playing allocates nothing: once 32 sounds play and the buffers have gone
// round, refilling them on the tick takes no memory from the heap.
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <vector>

#include "audio/sound_ops.h"
#include "audio/sound_output.h"
#include "platform/headless/headless_backend.h"

// The replacements pair malloc with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
bool counting = false;
size_t allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
    if (counting) ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace kesto::audio {
namespace {

TEST(MixerAllocation, RefillingThirtyTwoChannelsTakesNoMemory) {
    platform::headless::HeadlessBackend& backend = platform::headless::headlessBackend();
    soundOutput().reset();
    platform::setBackend(nullptr);
    backend.reset();
    std::vector<Sound> sounds;
    for (int i = 0; i < kMixChannels; ++i) {
        Sound s = makeTone(300 + 20 * i, 0.3);
        if (i % 2) toBits8(s), toStereo(s);
        sounds.push_back(s);
        soundOutput().playSound(s, 0.1, i % 5 - 2, i % 3 ? 1.0 : 0.7, 0, true);
    }
    for (int t = 0; t < 20; ++t) backend.headlessEvents().advance(), soundOutput().refill();
    counting = true;
    for (int t = 0; t < 100; ++t) backend.headlessEvents().advance(), soundOutput().refill();
    counting = false;
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(soundOutput().activeCount(), kMixChannels);
    soundOutput().reset();
}

}  // namespace
}  // namespace kesto::audio
