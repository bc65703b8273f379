// What the compiler will leave out of a program, told before it runs: the
// toolchain compiles an assembled program as the run-time will and turns
// every drop into a diagnostic at the source position of its cause. Nesting
// beyond the compiler's limit is an error; every other drop is a warning.
// The run-time itself stays silent about drops.
#pragma once
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "compiler/compiler.h"

namespace kesto::container {
class ContainerView;
}

namespace kesto::kasm {

struct CompileReport {
    std::vector<Diagnostic> warnings;  // messages start with "warning: "
    std::vector<Diagnostic> errors;
    bool clean() const { return warnings.empty() && errors.empty(); }
};

// A drop sink that collects diagnostics at the positions of the assembled
// program's PROGRAM records. It describes each drop when told of it, so it
// must be called while the program is loaded (as forEachDrop tells it).
class DropReporter {
public:
    explicit DropReporter(SourcePositions programPositions) : positions_(std::move(programPositions)) {}
    void operator()(const compiler::Drop& drop);
    const CompileReport& report() const { return report_; }

private:
    SourcePositions positions_;
    CompileReport report_;
};

// Loads and compiles the container of a successful assembly and reports
// its drops; afterwards nothing stays loaded.
CompileReport checkCompile(const AssembleResult& assembled);
// The same for a container and the positions of its PROGRAM records.
// `loaded` is called as the tables are loaded, at least once before
// compiling, and again after every few megabytes of element records
// read: the pages read before it may go. The bytes must
// stay readable to the end (media are read from them while compiling), but
// a caller that maps them from a file may let go of the pages read so far,
// so that what is held does not stack on them.
CompileReport checkCompile(std::span<const uint8_t> container, SourcePositions programPositions,
                           const std::function<void()>& loaded);

// Errors and warnings as "FILE:LINE:COL: message" blocks in source order
// (with the source line and a caret when source is given).
std::string formatCompileReport(const CompileReport& report, std::string_view file, std::string_view source);

// Compiles a container that has been parsed and visits each drop while the
// program is still loaded; afterwards nothing stays loaded. The PROGRAM
// forest is held one top-level subtree at a time, unless a subtree runs
// past its end. `loaded`, when given, is called as checkCompile says.
void forEachDrop(const container::ContainerView& view, const std::function<void(const compiler::Drop&)>& visit,
                 const std::function<void()>& loaded = {});

// Why the drop's cause does not compile, naming the element, its id and
// the context it stands in: "num (id 16) does not compile where a text is
// wanted". While the program is loaded.
std::string describeCause(const compiler::Drop& drop);
// The cause and what became of the dropped element.
std::string describeDrop(const compiler::Drop& drop);

}  // namespace kesto::kasm
