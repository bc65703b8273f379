// Fuzzes the decoding of compressed sounds from outside: a stored format
// header and data go through the sound conversion (ensurePcm) and through
// direct-mode playing on the headless device, buffer by buffer.
//
// Input: one byte choosing the format tag (so that every codec is reached
// often), then the format header as stored (its extra-size field says how
// long it is), then the data.
#include <cstring>
#include <vector>

#include "audio/sound_ops.h"
#include "audio/sound_output.h"
#include "platform/headless/headless_backend.h"

namespace {

constexpr uint16_t kTags[] = {2, 0x11, 0x31, 0x55, 0x50, 6, 7, 3, 0x1234};

uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace kesto;
    if (size < 1 + 18 || size > (1u << 16)) return 0;
    // An exactly sized copy: reading past the sound's bytes is caught.
    std::vector<uint8_t> bytes(data + 1, data + size);
    const uint16_t tag = kTags[data[0] % (sizeof kTags / sizeof kTags[0])];
    bytes[0] = uint8_t(tag), bytes[1] = uint8_t(tag >> 8);
    const int32_t headerSize = 18 + read16(bytes.data() + 16);
    const audio::SoundFormat format{int32_t(bytes[4] | bytes[5] << 8), tag, read16(bytes.data() + 2),
                                    read16(bytes.data() + 14), headerSize};
    const audio::Sound stored = audio::Sound::fromContainer(format, bytes.data(), int32_t(bytes.size()));

    audio::Sound decoded = stored;
    audio::ensurePcm(decoded);
    audio::toMono(decoded);
    (void)audio::soundDuration(stored);

    static bool configured = false;
    if (!configured) {
        platform::headless::headlessBackend().reset();
        configured = true;
    }
    audio::SoundOutput& out = audio::soundOutput();
    out.reset();
    out.playSound(stored, 1, 0, 1, 1, true);
    out.setPosition(0.5);
    for (int tick = 0; tick < 16 && out.deviceOpen(); ++tick) {
        platform::headless::headlessBackend().headlessEvents().advance();
        out.refill();
        (void)out.position();
    }
    out.reset();
    return 0;
}
