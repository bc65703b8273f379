// Load program: the container's sections into the value stores, then the
// element info of the three forests.
#include "container/loader.h"

#include <functional>
#include <string>

#include "container/reader.h"
#include "host/locale.h"
#include "values/number_format.h"
#include "values/text_store.h"

namespace kesto::loader {

namespace {

// Records read between two calls of a pagesRead hook: two megabytes.
constexpr uint32_t kRecordsBetweenReleases = (2u << 20) / container::kElementRecordSize;

// Fills the value stores and the three forests from a container in one fixed order, since later
// steps read what earlier ones stored. Each forest is copied record by record and gets its parents
// and subtree sizes at once; the list, offset and sprite passes then build on those for the
// globals and locals. Unloading clears the forests and truncates the stores.
constexpr int32_t typeMinus = 10, typeDigit0 = 17, typeDigit9 = 26, typePoint = 27, typeExponent = 28;

void readForest(const container::ContainerView& view, container::Section s, Forest& f,
                const std::function<void()>& pagesRead = {}) {
    const uint32_t n = view.count(s);
    f.records.clear();
    f.first = 0;
    f.total = -1;
    f.records.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (pagesRead && i % kRecordsBetweenReleases == kRecordsBetweenReleases - 1) pagesRead();
        f.records.push_back(view.element(s, i));
    }
    treePass(f);
}

void loadReals(const container::ContainerView& view) {
    for (uint32_t k = 0; k < view.count(container::Section::Real); ++k) values::numberStore.appendValue(view.real(k));
}

void loadBools(const container::ContainerView& view) {
    for (uint32_t k = 0; k < view.count(container::Section::Bool); ++k) values::logicStore.appendValue(view.boolean(k));
}

}  // namespace

// Media sections become records in their own subsystems; until those are
// linked the hook is empty and the stores of those types stay as they are.
void (*loadMediaHook)(const container::ContainerView& view) = nullptr;

// Spells the number from element types and parses it: types 18, 27, 22 give "1.5". Switched-off
// elements are skipped.
double digitsNumber(const Forest& f, int32_t e) {
    std::string digits;
    for (int32_t d = e + 1; d < f.end(e); ++d) {
        const ElementRecord& r = f.rec(d);
        if (r.switchedOff()) continue;
        const int32_t t = r.typeId;
        if (t == typeMinus) digits += '-';
        else if (t >= typeDigit0 && t <= typeDigit9) digits += char('0' + t - typeDigit0);
        else if (t == typePoint) digits += '.';
        else if (t == typeExponent) digits += 'E';
    }
    // Without digit elements the name is parsed, so texts must be loaded before the list passes
    // ask for sizes.
    if (digits.empty()) digits = values::textStore.get(f.rec(e).nameIndex).chars();
    if (digits == "-") digits = "-1";
    return double(values::parseNumber(digits.c_str()));
}

void loadProgram(const container::ContainerView& view) {
    loadProgramTables(view);
    readForest(view, container::Section::Program, program);
}

void loadProgramTables(const container::ContainerView& view, const std::function<void()>& pagesRead) {
    loadReals(view);
    bindTextBlocks(view);
    loadTexts();
    loadBools(view);
    if (loadMediaHook) loadMediaHook(view);
    if (pagesRead) pagesRead();
    readForest(view, container::Section::Global, globals, pagesRead);
    if (pagesRead) pagesRead();
    listPass(globals, true);
    spritePass(globals);
    readForest(view, container::Section::Local, locals, pagesRead);
    listPass(locals, false);
    localOffsetPass(locals);
    spritePass(locals);
}

std::vector<TopLevelSpan> programTopLevels(const container::ContainerView& view,
                                           const std::function<void()>& pagesRead) {
    const uint32_t n = view.count(container::Section::Program);
    std::vector<TopLevelSpan> tops;
    // The same walk as treePass, keeping only the open parents.
    std::vector<bool> open;  // per open parent: whether its current child has a sibling
    for (uint32_t i = 0; i < n; ++i) {
        if (pagesRead && i % kRecordsBetweenReleases == kRecordsBetweenReleases - 1) pagesRead();
        const ElementRecord r = view.element(container::Section::Program, i);
        if (open.empty()) {
            if (!tops.empty()) tops.back().end = int32_t(i);
            tops.push_back({int32_t(i), int32_t(n)});
        } else {
            open.back() = r.hasSibling();
        }
        if (r.hasChildren()) {
            open.push_back(false);
            continue;
        }
        while (!open.empty() && !open.back()) open.pop_back();
    }
    if (!open.empty()) tops.clear();
    return tops;
}

void loadProgramWindow(const container::ContainerView& view, TopLevelSpan span) {
    program.records.clear();
    program.first = span.first;
    program.total = int32_t(view.count(container::Section::Program));
    for (int32_t i = span.first; i < span.end; ++i)
        program.records.push_back(view.element(container::Section::Program, uint32_t(i)));
    treePass(program);
}

void unloadProgram() {
    for (Forest* f : {&globals, &locals, &program}) {
        f->records.clear();
        f->info.clear();
        f->first = 0;
        f->total = -1;
    }
    int32_t none[values::storeKinds] = {};
    values::truncateStores(none);
}

}  // namespace kesto::loader
