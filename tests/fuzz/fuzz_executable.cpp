// Fuzz target: the PE and ELF section finders and the embedder over
// arbitrary bytes. A found section must lie inside the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "container/embed.h"
#include "container/executable.h"

using namespace kesto::container;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> file(data, size);
    ProgramSection s;
    std::string error;
    if (findProgramSection(file, s, error)) {
        if (s.offset > size || s.size > size - s.offset) __builtin_trap();
        volatile uint8_t last = s.size ? data[s.offset + s.size - 1] : 0;
        (void)last;
    }
    static const std::vector<uint8_t> container(600, 0x5A);
    std::vector<uint8_t> out;
    if (embedContainer(file, container, out, error)) {
        ProgramSection again;
        if (!findElfProgramSection(out, again, error) || again.size != container.size()) __builtin_trap();
    }
    return 0;
}
