// Fuzz target: program sources must assemble or fail with an error, never
// crash; whatever assembles must disassemble and assemble to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "asm/assembler.h"
#include "asm/disassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    // Asset paths resolve against a directory that holds no assets.
    auto r = kesto::kasm::assembleSource(source, "/nonexistent/fuzz.kes");
    if (!r.ok()) return 0;
    std::string text, error;
    if (!kesto::kasm::disassemble(r.container, text, error)) std::abort();
    auto again = kesto::kasm::assembleSource(text, "/nonexistent/fuzz.kes");
    if (!again.ok() || again.container != r.container) std::abort();
    return 0;
}
