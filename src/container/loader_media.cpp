// The loader's media steps: icons, maps, pictures, sprites, sounds and
// music from their sections into their stores. Pixel data stays packed in
// the container and sample and MIDI bytes stay there too; the records point
// at them. Sizes the reader could not bound (a map or sprite with a zero
// dimension, picture sides) are limited here, so that no item can demand
// more memory than its bytes account for.
#include <algorithm>

#include "audio/music.h"
#include "audio/sounds.h"
#include "container/loader.h"
#include "container/loader_media.h"
#include "container/reader.h"
#include "graphics/maps.h"
#include "graphics/sprites.h"

namespace kesto::loader {

namespace {

using container::ContainerView;
using container::Section;

constexpr int32_t kDefaultMapWidth = 15, kDefaultMapHeight = 10;
// A map item with no cells (a zero width or height) keeps its other side up
// to this; one with cells is bounded by its bytes.
constexpr uint32_t kLongestEmptyMapSide = 32768;

int32_t pictureSide(uint32_t n) { return int32_t(std::min<uint32_t>(n, gfx::kMaxPictureSide)); }
int32_t byteCount(uint32_t n) { return int32_t(std::min<uint32_t>(n, INT32_MAX)); }

void loadIcons(const ContainerView& view) {
    const uint32_t n = view.count(Section::Picture);
    for (uint32_t k = 0; k < n; ++k)
        values::iconStore.appendValue(gfx::Icon::fromPacked(view.data() + view.icon(k).sizeWordOffset));
    if (n == 0) {
        gfx::Icon icon = gfx::Icon::create();
        std::fill_n(icon.pixelsForOverwrite(), gfx::kIconPixels, uint8_t(0));
        values::iconStore.appendValue(icon);
    }
}

gfx::Map loadMap(const ContainerView& view, uint32_t k) {
    const container::MapInfo& info = view.map(k);
    uint32_t w = info.width, h = info.height;
    if (w == 0 || h == 0) {
        w = std::min(w, kLongestEmptyMapSide);
        h = std::min(h, kLongestEmptyMapSide);
    }
    gfx::Map map = gfx::Map::create(int32_t(w), int32_t(h));
    const uint32_t stored = info.width * info.height;  // bounded by the section's bytes
    for (uint32_t c = 0; c < stored; ++c) {
        const container::MapCell cell = view.mapCell(k, c);
        // An icon index outside the table shows the empty icon.
        const int32_t icon = cell.icon > uint32_t(INT32_MAX) ? -1 : int32_t(cell.icon);
        map.cellInPlace(int32_t(c % w), int32_t(c / w)) = {values::iconStore.get(icon), cell.parameter};
    }
    return map;
}

void loadMaps(const ContainerView& view) {
    const uint32_t n = view.count(Section::Map);
    for (uint32_t k = 0; k < n; ++k) values::mapStore.appendValue(loadMap(view, k));
    if (n == 0) {
        gfx::Map map = gfx::Map::create(kDefaultMapWidth, kDefaultMapHeight);
        map.defaultFill();
        values::mapStore.appendValue(map);
    }
}

void loadPictures(const ContainerView& view) {
    for (uint32_t k = 0; k < view.count(Section::Backgrnd); ++k) {
        const container::PictureInfo& p = view.picture(k);
        values::pictureStore.appendValue(gfx::Picture::fromPacked(pictureSide(p.width), pictureSide(p.height),
                                                                   view.data() + p.image.sizeWordOffset));
    }
}

gfx::SpriteDataHandle loadSpriteData(const ContainerView& view, uint32_t k) {
    const container::SpriteInfo& info = view.sprite(k);
    const container::SpriteHeader& hd = info.header;
    // No phases or no directions stores no pictures: one empty picture then.
    const bool none = info.phaseCount == 0;
    gfx::SpriteDataHandle data =
        gfx::SpriteDataHandle::create(none ? 1 : int32_t(hd.phases), none ? 1 : int32_t(hd.directions));
    gfx::SpriteData& d = data.edit();
    d.restPhases = int32_t(std::clamp<uint32_t>(hd.restPhases, 1, uint32_t(d.phases)));
    d.delay = int32_t(std::min<uint32_t>(hd.delayMs, INT32_MAX - 22));  // ticks are (delay + 22) / 55
    d.level = int32_t(hd.level);
    d.stepsPerCell = hd.stepsPerCell;
    for (uint32_t j = 0; j < info.phaseCount; ++j)
        d.pictures[j] = gfx::Picture::fromPacked(pictureSide(hd.width), pictureSide(hd.height),
                                                 view.data() + view.spritePhase(k, j).sizeWordOffset);
    return data;
}

void loadSprites(const ContainerView& view) {
    for (uint32_t k = 0; k < view.count(Section::Sprite); ++k) {
        gfx::Sprite sprite;
        sprite.data = loadSpriteData(view, k);
        values::spriteStore.appendValue(sprite);
    }
    while (values::spriteStore.count() < 2) values::spriteStore.appendEmpty();  // the two figures
}

void loadSounds(const ContainerView& view) {
    for (uint32_t k = 0; k < view.count(Section::Sound); ++k) {
        const container::SoundInfo& s = view.sound(k);
        const audio::SoundFormat format{int32_t(s.rate), s.formatTag, s.channels, s.bits, int32_t(s.formatHeaderSize)};
        values::soundStore.appendValue(audio::Sound::fromContainer(format, view.data() + s.data.offset, byteCount(s.dataSize)));
    }
}

void loadMusic(const ContainerView& view) {
    for (uint32_t k = 0; k < view.count(Section::Music); ++k) {
        const container::ByteRange r = view.music(k);
        values::musicStore.appendValue(audio::Music::fromContainer(view.data() + r.offset, byteCount(r.size)));
    }
}

}  // namespace

void loadMedia(const ContainerView& view) {
    loadIcons(view);
    loadMaps(view);
    loadPictures(view);
    loadSprites(view);
    loadSounds(view);
    loadMusic(view);
}

void installMediaLoader() { loadMediaHook = &loadMedia; }

}  // namespace kesto::loader
