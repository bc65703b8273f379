// The loader's media steps (icons, maps, pictures, sprites, sounds, music),
// installed as the loader's media hook.
#pragma once

namespace kesto::container {
class ContainerView;
}

namespace kesto::loader {

// Appends every media item of the container to its store, plus the one icon
// of an icon-less program, the 15 x 10 map of a map-less one and default
// sprites up to the two figures.
void loadMedia(const container::ContainerView& view);

// Sets loadMediaHook to loadMedia.
void installMediaLoader();

}  // namespace kesto::loader
