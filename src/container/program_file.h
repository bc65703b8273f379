// Loads a program file for the tools: reads it, finds the container in a PE
// or ELF executable (or takes the file as a raw container) and validates it.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "container/executable.h"
#include "container/reader.h"

namespace kesto::container {

enum class LoadStatus { Ok, Unreadable, BadContainer };

struct ProgramFile {
    ProgramFile() = default;
    ProgramFile(const ProgramFile&) = delete;  // view would point into the original
    ProgramFile& operator=(const ProgramFile&) = delete;
    ProgramFile(ProgramFile&&) = default;      // vector storage does not move
    ProgramFile& operator=(ProgramFile&&) = default;

    std::vector<uint8_t> fileBytes;
    ProgramSection section;
    ContainerView view;  // points into fileBytes
    std::span<const uint8_t> container() const {
        return std::span<const uint8_t>(fileBytes).subspan(section.offset, section.size);
    }
};

// error is one line without the "kesto: " prefix, naming the file:
// "game.kes: section TEXT: item 12 runs past the end of the section".
LoadStatus loadProgramFile(const std::string& path, ProgramFile& out, std::string& error);

// Locates and validates a container given as bytes (file contents).
LoadStatus loadProgramBytes(std::vector<uint8_t> bytes, const std::string& name, ProgramFile& out,
                            std::string& error);

// The whole of a regular file.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& error);
bool readWholeFile(const std::string& path, std::string& out, std::string& error);

}  // namespace kesto::container
