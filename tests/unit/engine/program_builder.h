// Builds small programs as element trees, runs them through the loader,
// the compiler and the engine, and exposes the stores for checks.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "compiler/compiler.h"
#include "container/loader.h"
#include "container/reader.h"
#include "container/writer.h"
#include "engine/flow.h"
#include "engine/handlers.h"
#include "engine/run.h"
#include "values/stores.h"

namespace kesto::testing {

using container::Section;

// Tests describe a program as Node trees by value. add flattens them depth first into the records
// of one section, and run turns everything gathered in `out` into bytes, parses, loads, compiles
// and executes them. A reference's refIndex counts records in that flattened order, nested ones
// included, so adding a child shifts the index of every later node in its section. All adding must
// come before run.
struct Node {
    int32_t type;
    std::vector<Node> kids = {};
    int32_t refSection = 0, refIndex = 0;
    int32_t dataSection = -1, dataIndex = -1;
    uint32_t flags = 0;  // extra bits (switched off: 16)
    int32_t nameIndex = -1;
};

// Element uses of declarations.
inline Node global(int32_t type, int32_t index, std::vector<Node> kids = {}) {
    return Node{type, std::move(kids), 2, index};
}
inline Node local(int32_t type, int32_t index, std::vector<Node> kids = {}) {
    return Node{type, std::move(kids), 3, index};
}
inline Node el(int32_t type, std::vector<Node> kids = {}) { return Node{type, std::move(kids)}; }
// Digit d is element type 17 + d, so num({18, 17}) spells 10; num takes element types, not digit
// values.
inline Node digit(int d) { return el(17 + d); }
// A number written as digits: "12" -> num(1, 2); "-" is 10, "." 27.
inline Node num(std::vector<int32_t> types) {
    Node n{16};
    for (int32_t t : types) n.kids.push_back(el(t));
    return n;
}

class ProgramBuilder {
public:
    container::ContainerBuilder out;

    int32_t real(double v) { return int32_t(out.addReal(v)); }
    void add(Section forest, const std::vector<Node>& top) {
        // Top-level nodes get no sibling flag, even when several are added at once.
        for (const Node& n : top) emit(forest, n, false);
    }

    // Loads, compiles and runs the program.
    void run() {
        bytes_ = out.build();
        std::string error;
        // A failed ASSERT leaves only run; the calling test still goes on to its own checks.
        ASSERT_TRUE(view_.parse(bytes_, error)) << error;
        // The loaded program and the flow state outlive a builder, so an earlier test's remains go
        // before the new load.
        loader::unloadProgram();
        engine::resetFlow();
        engine::registerCoreTypeHandlers();
        loader::loadProgram(view_);
        compiler::compileProgram();
        engine::runMain();
    }

private:
    void emit(Section forest, const Node& n, bool sibling) {
        container::ElementRecord r;
        r.flags = n.flags | (n.kids.empty() ? 0 : container::kFlagHasChildren) | (sibling ? container::kFlagHasSibling : 0);
        r.refSection = n.refSection;
        r.refIndex = n.refIndex;
        r.dataSection = n.dataSection;
        r.dataIndex = n.dataIndex;
        r.nameIndex = n.nameIndex;
        r.typeId = n.type;
        out.addElement(forest, r);
        // Two leaf children follow their parent directly, and only the first carries the sibling
        // flag.
        for (size_t k = 0; k < n.kids.size(); ++k) emit(forest, n.kids[k], k + 1 < n.kids.size());
    }

    std::vector<uint8_t> bytes_;
    container::ContainerView view_;
};

}  // namespace kesto::testing
