// The sprite engine's lists, shared by its movement and drawing halves.
// Entries are indices into the sprite table. A local sprite leaves the
// table when its function returns without leaving the lists, so every user
// checks an entry against the table (and the object's flag) before use.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/sprites.h"
#include "host/memory.h"

namespace kesto::gfx {

using SpriteIndexList = std::vector<int32_t, mem::Allocator<int32_t>>;

struct QueueEntry {
    int32_t sprite;
    int32_t level;
    double y;  // current y in cells
};

struct SpriteLists {
    SpriteIndexList visible;
    SpriteIndexList moving;
    SpriteIndexList rest;
    std::vector<QueueEntry, mem::Allocator<QueueEntry>> queue;  // drawn from the end to the front
};
SpriteLists& spriteLists();

inline bool inSpriteTable(int32_t s) { return s >= 0 && s < values::spriteStore.count(); }
inline Sprite& spriteAt(int32_t s) { return values::spriteStore[s]; }

// Removes the last occurrence of s; false when there is none.
bool leaveList(SpriteIndexList& list, int32_t s);
void leaveListEverywhere(SpriteIndexList& list, int32_t s);

}  // namespace kesto::gfx
