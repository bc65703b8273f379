// `kesto demo`: runs the built-in demo program (examples/demo/demo.kes,
// compiled into the player).
#include <string_view>

#include "app/program_runner.h"
#include "asm/assembler.h"
#include "cli.h"
#include "container/program_file.h"

extern const char kesto_demo_source[];
extern const unsigned kesto_demo_source_size;

namespace kesto::app {
namespace {

int runDemo(const std::vector<std::string>& args);
const Command kDemo{"demo", "demo", "run the built-in demo program", runDemo};
KESTO_COMMAND(kDemo);

int runDemo(const std::vector<std::string>&) {
    const std::string_view source(kesto_demo_source, kesto_demo_source_size);
    kasm::AssembleResult assembled = kasm::assembleSource(source, "demo.kes");
    if (!assembled.ok()) return fail(kExitUsage, kasm::formatErrors(assembled, "demo.kes", source));
    static container::ProgramFile program;
    std::string error;
    if (container::loadProgramBytes(std::move(assembled.container), "demo.kes", program, error) !=
        container::LoadStatus::Ok)
        return fail(kExitBadContainer, error);
    RunOptions options;
    options.programPath = "demo.kes";
    options.commandLineGiven = true;
    runProgram(program.view, options);
}

}  // namespace
}  // namespace kesto::app
