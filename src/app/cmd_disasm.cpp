// `kesto disasm FILE [-o OUT]`: prints the program of a raw container or of
// an executable that carries one as program source.
#include <cstdio>
#include <span>

#include "asm/disassembler.h"
#include "cli.h"
#include "container/program_file.h"
#include "host/atomic_file.h"

namespace kesto::app {
namespace {

int runDisasm(const std::vector<std::string>& args);
const Command kDisasm{"disasm", "disasm FILE [-o OUT]", "print the program in FILE as .kes source", runDisasm,
                      "FILE is a raw container (.kesprg) or an executable carrying one (PE or\n"
                      "ELF). `kesto build` of the source gives the same program back.\n"
                      "\n"
                      "  -o OUT       write the source to OUT (whole or not at all) instead of\n"
                      "               standard output\n"};
KESTO_COMMAND(kDisasm);

int runDisasm(const std::vector<std::string>& args) {
    std::string file, out;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size()) return usageError(kDisasm, "-o needs a FILE");
            out = args[++i];
        }
        else if (!args[i].empty() && args[i][0] == '-') return usageError(kDisasm, "unknown option '" + args[i] + "'");
        else if (file.empty()) file = args[i];
        else return usageError(kDisasm, "unexpected argument '" + args[i] + "'");
    }
    if (file.empty()) return usageError(kDisasm, "disasm needs a FILE");
    container::ProgramFile program;
    std::string error;
    switch (container::loadProgramFile(file, program, error)) {
        case container::LoadStatus::Unreadable: return fail(kExitUnreadable, error);
        case container::LoadStatus::BadContainer: return fail(kExitBadContainer, error);
        case container::LoadStatus::Ok: break;
    }
    std::string source;
    // The container is valid by now: what remains is a program the source
    // format cannot hold (nesting too deep).
    if (!kasm::disassemble(program.container(), source, error)) return fail(kExitUnreadable, file + ": " + error);
    if (out.empty()) {
        std::fwrite(source.data(), 1, source.size(), stdout);
        return kExitOk;  // a failed write to standard output is reported when it is closed
    }
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(source.data()), source.size());
    if (!host::writeFileAtomically(out, bytes, error)) return fail(kExitUnreadable, error);
    return kExitOk;
}

}  // namespace
}  // namespace kesto::app
