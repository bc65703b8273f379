// Diagnostics of the elements the compiler drops.
#include "asm/compile_check.h"

#include <algorithm>
#include <string_view>

#include "asm/parser.h"
#include "compiler/catalogue.h"
#include "container/loader.h"
#include "container/reader.h"
#include "engine/registry.h"
#include "values/text_store.h"

namespace kesto::kasm {

namespace {

using compiler::Context;
using compiler::Drop;
using compiler::DropEffect;
using compiler::DropReason;

// A type id without a catalogue entry comes out as "@" and its number, such as "@577", so a
// message can be built for any id.
std::string typeName(int32_t type) {
    const compiler::ElementType* t = compiler::findById(type);
    return t ? std::string(t->name) : "@" + std::to_string(type);
}

// The name of the declaration a use refers to, or empty.
std::string declarationName(const loader::ElementRecord& r) {
    // Section 2 refers to a global declaration and 3 to a local one; any other value, or an index
    // outside the forest, gives an empty name, and label then falls back to the element's type
    // name.
    const loader::Forest* f = r.refSection == 2 ? &loader::globals : r.refSection == 3 ? &loader::locals : nullptr;
    if (!f || !f->valid(r.refIndex)) return {};
    return values::textStore.get(f->rec(r.refIndex).nameIndex).chars();
}

// "console_out (id 577)", or "'x' (number variable, id 43)" for a use of a
// declaration, named as the source declares it.
std::string label(int32_t e) {
    // Drops may carry an index that is no PROGRAM record, so this test must come before rec(e) is
    // read.
    if (!loader::program.valid(e)) return "the main call";
    const loader::ElementRecord& r = loader::program.rec(e);
    const std::string name = declarationName(r);
    const std::string id = "id " + std::to_string(r.typeId);
    if (name.empty()) return typeName(r.typeId) + " (" + id + ")";
    // Variables are described by their source keyword, as in "number variable"; other named
    // declarations by their catalogue name.
    const VarType* var = varTypeById(r.typeId);
    const std::string kind = var ? std::string(var->keyword) + " variable" : typeName(r.typeId);
    return "'" + name + "' (" + kind + ", " + id + ")";
}

// "a statement", "a number", ...
std::string wanted(Context c) {
    if (c == Context::Command) return "a statement";
    return "a " + std::string(compiler::contextName(c));
}

// Where an element does compile, to say what it is instead.
std::string compilesAs(int32_t type) {
    const compiler::ElementType* t = compiler::findById(type);
    if (!t || t->forms().empty()) return "it compiles nowhere on its own";
    std::string out = "it is ";
    for (std::size_t i = 0; i < t->forms().size(); ++i) {
        // The last separator is " or ", earlier ones are commas: with three forms, i = 1 adds ", "
        // and i = 2 adds " or ", giving "a, b or c".
        if (i) out += i + 1 == t->forms().size() ? " or " : ", ";
        out += wanted(t->forms()[i].context);
    }
    return out;
}

}  // namespace

std::string describeCause(const Drop& d) {
    const std::string what = label(d.cause);
    const std::string where = wanted(d.causeContext);
    // A cause that is no loaded record has no type to read; 0 stands in for it in the messages
    // below.
    const int32_t type = loader::program.valid(d.cause) ? loader::program.rec(d.cause).typeId : 0;
    switch (d.reason) {
        case DropReason::Unknown: return "element type " + std::to_string(type) + " is not known to this run-time";
        case DropReason::WrongContext:
            return what + " does not compile where " + where + " is wanted (" + compilesAs(type) + ")";
        case DropReason::Unsupported: return what + " as " + where + " is not supported by this run-time yet";
        case DropReason::NoValue: return what + " has no value (declare it with = VALUE)";
        case DropReason::NotCallable:
            // A statement has no result type to name, so the message stops before the result.
            if (d.causeContext == Context::Command) return what + " does not call a function";
            return what + " does not call a function with " + where + " result";
        case DropReason::NotArgument:
            return what + " is not a parameter of the called function (write NAME: VALUE)";
        case DropReason::NotOperand:
            return what + " is neither an operand nor a parameter of " + label(loader::program.at(d.cause).parent);
        case DropReason::Incomplete: return what + " as " + where + " lacks an operand or parameter it needs";
        case DropReason::TooDeep:
            return what + " is nested deeper than the compiler's limit of " + std::to_string(compiler::kMaxNesting) +
                   " levels";
    }
    // Reached only for a reason that has no case above.
    return what + " does not compile";
}

std::string describeDrop(const Drop& d) {
    std::string out = describeCause(d);
    const bool itself = d.element == d.cause;
    const bool statement = d.context == Context::Command;
    // Tested before the effect: for these two reasons the surplus child itself is what goes
    // missing, whatever effect the drop carries.
    if (d.reason == DropReason::NotArgument || d.reason == DropReason::NotOperand) return out + "; it is left out";
    // When cause and element differ, the message names both: the cause first, then the element
    // that falls back to its default because of it.
    if (d.effect == DropEffect::Defaulted)
        return out + (itself ? "; the default is used instead" : "; so " + label(d.element) + " takes the default");
    if (itself) return out + (statement ? "; the statement is left out" : "; it is left out");
    return out + "; so " + (statement ? "the statement " : "") + label(d.element) + " is left out";
}

void DropReporter::operator()(const Drop& d) {
    // The cause's position is preferred, since that is where the source needs changing; the
    // dropped element's is used when the cause has none. With neither, the position stays 0:0 and
    // formatDiagnostic prints no source line.
    const int32_t at = d.cause >= 0 && std::size_t(d.cause) < positions_.size() ? d.cause : d.element;
    const SourcePos pos = at >= 0 && std::size_t(at) < positions_.size() ? positions_[std::size_t(at)] : SourcePos{};
    // Errors carry only the cause, without the "warning: " prefix or what became of the element.
    if (d.reason == DropReason::TooDeep) report_.errors.push_back({pos, describeCause(d)});
    else report_.warnings.push_back({pos, "warning: " + describeDrop(d)});
}

namespace {

// Calls pagesRead after every few megabytes of PROGRAM records read.
class ReadMeter {
public:
    // Keeps a reference, not a copy, so the callback must outlive the meter.
    explicit ReadMeter(const std::function<void()>& pagesRead) : pagesRead_(pagesRead) {}
    void read(std::size_t records) {
        since_ += records;
        if (since_ < kRecords) return;
        // The count restarts at zero and a surplus is not carried over, so one large read leads to
        // a single call.
        since_ = 0;
        if (pagesRead_) pagesRead_();
    }

private:
    // The number of records that fill 2 MiB (2u << 20 bytes).
    static constexpr std::size_t kRecords = (2u << 20) / container::kElementRecordSize;
    const std::function<void()>& pagesRead_;
    std::size_t since_ = 0;
};

// One top-level subtree of PROGRAM held at a time: the drops, and their
// order, are those of compiling the whole program, without its tables.
void compileByBodies(const container::ContainerView& view, const std::vector<loader::TopLevelSpan>& tops,
                     const std::function<void()>& loaded) {
    loader::loadProgramTables(view, loaded);
    if (loaded) loaded();
    ReadMeter meter(loaded);
    compiler::startProgram();
    const uint32_t n = view.count(container::Section::Program);
    // Every record is shown to the compiler before the first body is compiled, because later only
    // one subtree is loaded at a time.
    for (uint32_t i = 0; i < n; ++i, meter.read(1)) compiler::noteElement(view.element(container::Section::Program, i));
    for (const loader::TopLevelSpan& top : tops) {
        // The window must hold this subtree while it compiles, since describing a drop reads the
        // records of its cause and element from loader::program.
        loader::loadProgramWindow(view, top);
        compiler::compileBody(top.first);
        // Only the drops are wanted, so the compiled items go after each body instead of piling
        // up.
        compiler::discardItems();
        meter.read(std::size_t(top.end - top.first));
    }
    compiler::finishProgram(false);
}

}  // namespace

void forEachDrop(const container::ContainerView& view, const std::function<void(const Drop&)>& visit,
                 const std::function<void()>& loaded) {
    engine::registerAllHandlers();
    const std::vector<loader::TopLevelSpan> tops = loader::programTopLevels(view, loaded);
    compiler::setDropSink(visit);
    if (!tops.empty()) {
        compileByBodies(view, tops, loaded);
    } else {  // a subtree runs past the forest's end: compiled whole, as the run-time does
        loader::loadProgram(view);
        if (loaded) loaded();
        compiler::compileProgram();
    }
    // The sink is removed before returning: checkCompile's visitor refers to a reporter on its own
    // stack, which a later compile must not reach.
    compiler::setDropSink({});
    compiler::items.clear();
    loader::unloadProgram();
}

std::string formatCompileReport(const CompileReport& report, std::string_view file, std::string_view source) {
    std::vector<Diagnostic> all = report.errors;
    all.insert(all.end(), report.warnings.begin(), report.warnings.end());
    std::stable_sort(all.begin(), all.end(), [](const Diagnostic& a, const Diagnostic& b) {
        return a.pos.line != b.pos.line ? a.pos.line < b.pos.line : a.pos.column < b.pos.column;
    });
    std::string out;
    for (const Diagnostic& d : all) out += formatDiagnostic(file, source, d);
    return out;
}

CompileReport checkCompile(std::span<const uint8_t> container, SourcePositions programPositions,
                           const std::function<void()>& loaded) {
    container::ContainerView view;
    std::string error;
    // A container that fails to parse gives one error at position 0:0 and no warnings; nothing has
    // been loaded by then.
    if (!view.parse(container, error)) return {{}, {{{}, "the assembled container does not load: " + error}}};
    DropReporter reporter(std::move(programPositions));
    forEachDrop(view, [&](const Drop& d) { reporter(d); }, loaded);
    return reporter.report();
}

// The empty callback is allowed because each use of it tests it first.
CompileReport checkCompile(const AssembleResult& assembled) {
    return checkCompile(assembled.container, assembled.programPositions, {});
}

}  // namespace kesto::kasm
