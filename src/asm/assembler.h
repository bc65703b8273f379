// Assembler: program source (.kes) -> container bytes. Every element of the
// source becomes one element record; values written in place become items
// of their sections in the order they appear (see docs/language.md).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "asm/diagnostics.h"
#include "asm/source_positions.h"
#include "container/writer.h"

namespace kesto::kasm {

struct AssembleOptions {
    bool rel = false;  // write the "REL" variant even if the source does not ask for it
};

struct AssembleResult {
    std::vector<uint8_t> container;  // empty when there are errors or when written through a sink
    bool written = false;            // the sink took the whole container
    std::vector<Diagnostic> errors;
    SourcePositions programPositions;  // of each PROGRAM element record, by index
    bool ok() const { return errors.empty(); }
};

// sourcePath names the source in messages and is the base for asset paths.
AssembleResult assembleSource(std::string_view source, const std::filesystem::path& sourcePath,
                              const AssembleOptions& options = {});

// The same, the container going through `write` a piece at a time as it
// is put together rather than into the result, and the element records
// kept in temporary files until then: a large program is never held whole.
// `write` is called only when there are no errors.
AssembleResult assembleSource(std::string_view source, const std::filesystem::path& sourcePath,
                              const AssembleOptions& options, const container::ContainerBuilder::Sink& write);

// Reads and assembles a file. A file that cannot be read gives one error
// without a position.
AssembleResult assembleFile(const std::filesystem::path& path, const AssembleOptions& options = {});

// All errors as "FILE:LINE:COL: message" blocks.
std::string formatErrors(const AssembleResult& result, std::string_view file, std::string_view source);

}  // namespace kesto::kasm
