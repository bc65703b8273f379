// `kesto run FILE`: locates and checks the program's container. Loading and
// running the program are added by the loader and engine.
#include <cstdio>

#include "cli.h"
#include "container/program_file.h"

namespace kesto::app {
namespace {

int runRun(const std::vector<std::string>& args);
const Command kRun{"run", "run FILE [-- ARGS]", "run the program in FILE (raw container, PE or ELF)", runRun};
KESTO_COMMAND(kRun);

int runRun(const std::vector<std::string>& args) {
    if (args.size() < 2 || args[1] == "--") return usageError(kRun, "run needs a FILE");
    if (args.size() > 2 && args[2] != "--") return usageError(kRun, "unexpected argument '" + args[2] + "'");
    container::ProgramFile program;
    std::string error;
    switch (container::loadProgramFile(args[1], program, error)) {
        case container::LoadStatus::Unreadable: return fail(kExitUnreadable, error);
        case container::LoadStatus::BadContainer: return fail(kExitBadContainer, error);
        case container::LoadStatus::Ok: break;
    }
    std::fprintf(stderr, "kesto: %s: container is valid (%s); running programs is not available yet\n",
                 args[1].c_str(), std::string(container::fileKindName(program.section.kind)).c_str());
    return kExitOk;
}

}  // namespace
}  // namespace kesto::app
