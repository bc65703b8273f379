// The run-time's own resources (the colour-match table "LOADER" 54, the
// window icon "ICON" 1 and the arrow cursor "CURSOR" 4 in the forms
// resource_images.cpp describes, later dialog templates), found by type name
// and id. Their bytes are compiled into the executable by the build.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace kesto::host {

// The resource's bytes, or an empty span when there is none of that type and
// id. Type names compare without regard to ASCII case, as on Windows.
std::span<const uint8_t> findResource(std::string_view type, int32_t id);

// Test hooks: replace what findResource returns for one type and id (an
// empty span hides the resource), and undo all replacements. The type name
// and the data must outlive the override (literals and fixtures do).
void overrideResource(std::string_view type, int32_t id, std::span<const uint8_t> data);
void clearResourceOverrides();

}  // namespace kesto::host
