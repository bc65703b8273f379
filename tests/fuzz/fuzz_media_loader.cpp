// Fuzz target: the loader's media steps over any container the reader
// accepts, then every icon, picture and sprite phase unpacked and every icon
// drawn, so that stored sizes and streams are exercised under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/sounds.h"
#include "container/loader.h"
#include "container/loader_media.h"
#include "container/reader.h"
#include "graphics/drawing_area.h"
#include "graphics/maps.h"
#include "graphics/sprites.h"

using namespace kesto;

namespace {

// Pictures may legally be 32768 x 32768; unpacking many of those would only
// measure the machine's memory.
constexpr int64_t kLargestUnpacked = int64_t(1) << 22;

unsigned touch(const gfx::Picture& p) {
    if (int64_t(p.width()) * p.height() > kLargestUnpacked) return 0;
    return p.pixels()[p.width() * p.height() - 1] + unsigned(p.classify());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    container::ContainerView view;
    std::string error;
    if (!view.parse({data, size}, error)) return 0;
    int32_t none[values::storeKinds] = {};
    values::truncateStores(none);
    loader::loadMedia(view);
    std::vector<uint8_t> frame(64 * 48, 7);
    const gfx::ImageBuffer buffer{64, 48, frame.data()};
    unsigned sum = 0;
    for (int32_t k = 0; k < values::iconStore.count(); ++k)
        gfx::drawIconIntoCell(values::iconStore[k], buffer, k % 3 - 1, k % 2);
    for (int32_t k = 0; k < values::mapStore.count(); ++k) {
        const gfx::Map& m = values::mapStore[k];
        sum += m.cell(m.width() - 1, m.height() - 1).parameter;
    }
    for (int32_t k = 0; k < values::pictureStore.count(); ++k) sum += touch(values::pictureStore[k]);
    for (int32_t k = 0; k < values::spriteStore.count(); ++k) {
        const gfx::SpriteData& d = *values::spriteStore[k].data.record();
        for (int32_t i = 0; i < d.pictureCount(); ++i) sum += touch(d.pictures[i]);
    }
    for (int32_t k = 0; k < values::soundStore.count(); ++k) {
        const audio::Sound& s = values::soundStore[k];
        if (s.size()) sum += s.data()[s.size() - 1];
    }
    values::truncateStores(none);
    return sum == 0xFFFFFFFF && frame[0] == 0;  // keeps the reads
}
