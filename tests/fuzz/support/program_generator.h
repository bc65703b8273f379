// Builds a container from fuzzer bytes: element forests from the catalogue
// (declarations, calls, constants, media items, and now and then a reference
// or index that points anywhere), so that most inputs compile into something
// that runs. Shared by the fuzz targets that start from a program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kesto::fuzz {

std::vector<uint8_t> generateProgram(const uint8_t* data, size_t size);

// The input is a container itself: it starts with a container magic.
bool isContainer(const uint8_t* data, size_t size);

}  // namespace kesto::fuzz
