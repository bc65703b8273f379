// Element names as the source format writes them, from the element
// catalogue: name <-> type id, and the short names of parameter children
// inside their parent ("cond" for if_cond inside if).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kesto::kasm {

// Type id of a catalogue name (case-insensitive), if any.
std::optional<int32_t> elementByName(std::string_view name);
// The catalogue name of a type id; empty when it has none.
std::string_view elementName(int32_t type);

// A parameter child written `name: value` inside an element of type
// parentType: first the parent's name joined with "_" and the name
// (if_cond for `cond` in an if), then the name itself; only the parameter
// children the catalogue lists for the parent qualify.
std::optional<int32_t> parameterByName(int32_t parentType, std::string_view name);
// The shortest name that parameterByName resolves back to the type, or empty.
std::string parameterName(int32_t parentType, int32_t type);

// Words the source format reserves; never used as declaration labels.
bool isReservedWord(std::string_view word);
// Words that start a construct where an element may stand, so an element
// of that name is written by its type id instead.
bool isConstructWord(std::string_view word);

}  // namespace kesto::kasm
