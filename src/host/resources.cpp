// Lookup in the table of built-in resources, with the overrides tests use
// to simulate a missing or damaged resource.
#include "host/resources.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <array>
#include <cstddef>
#include <string>

namespace kesto::host {

#ifndef _WIN32
// Defined by the generated resource sources (library kesto_resources).
extern const uint8_t kLoaderResourceData[];
extern const std::size_t kLoaderResourceSize;
#endif
// Defined in resource_images.cpp.
extern const uint8_t* const kIconResourceData;
extern const std::size_t kIconResourceSize;
extern const uint8_t* const kCursorResourceData;
extern const std::size_t kCursorResourceSize;

namespace {

struct Entry {
    std::string_view type;
    int32_t id;
    std::span<const uint8_t> data;
};

struct Override {
    Entry entry;
    bool used = false;
};

// Few overrides are ever set at once; a fixed array keeps this free of the
// memory manager, which may not be set up when a test installs one.
std::array<Override, 8> gOverrides;

bool sameType(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (up(a[i]) != up(b[i])) return false;
    }
    return true;
}

#ifdef _WIN32
// The resource script puts the colour-match table among the image's own
// resources; the others are compiled in as on every system.
std::span<const uint8_t> imageResource(std::string_view type, int32_t id) {
    const std::string name(type);
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), name.c_str());
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return {};
    return {static_cast<const uint8_t*>(bytes), SizeofResource(nullptr, found)};
}
#endif

std::span<const Entry> builtIns() {
    static const Entry table[] = {
#ifdef _WIN32
        {"LOADER", 54, imageResource("LOADER", 54)},
#else
        {"LOADER", 54, {kLoaderResourceData, kLoaderResourceSize}},
#endif
        {"ICON", 1, {kIconResourceData, kIconResourceSize}},
        {"CURSOR", 4, {kCursorResourceData, kCursorResourceSize}},
    };
    return table;
}

Override* findOverride(std::string_view type, int32_t id) {
    for (Override& o : gOverrides)
        if (o.used && o.entry.id == id && sameType(o.entry.type, type)) return &o;
    return nullptr;
}

}  // namespace

std::span<const uint8_t> findResource(std::string_view type, int32_t id) {
    if (const Override* o = findOverride(type, id)) return o->entry.data;
    for (const Entry& e : builtIns())
        if (e.id == id && sameType(e.type, type)) return e.data;
    return {};
}

void overrideResource(std::string_view type, int32_t id, std::span<const uint8_t> data) {
    Override* slot = findOverride(type, id);
    for (std::size_t i = 0; !slot && i < gOverrides.size(); ++i)
        if (!gOverrides[i].used) slot = &gOverrides[i];
    if (!slot) return;  // more overrides than any test needs
    *slot = {{type, id, data}, true};
}

void clearResourceOverrides() { gOverrides.fill(Override{}); }

}  // namespace kesto::host
