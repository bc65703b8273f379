// Disassembler: container -> program source. Assembling the output gives
// the same container byte for byte, except the fields docs/language.md
// lists as belonging to the authoring tool alone.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace kesto::kasm {

// The container must be valid (it is validated here) and its elements
// nested no deeper than the parser reads (kMaxNesting); on failure returns
// false with a one-line reason in error.
bool disassemble(std::span<const uint8_t> container, std::string& source, std::string& error);

}  // namespace kesto::kasm
