// The assembler's packed tables: source positions read back as pushed, and
// names found in the scope that declares them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/name_table.h"
#include "asm/source_positions.h"

namespace kesto::kasm {
namespace {

// Lines that stay, step on, jump far and go back (a function's body record
// stands at its header), columns of one and of several bytes, the no-place
// position, across many full-position marks and storage pieces.
TEST(SourcePositions, ReadBackAsPushed) {
    std::vector<SourcePos> pushed;
    const SourcePos pattern[] = {{1, 1}, {1, 5}, {2, 3}, {40000, 1}, {7, 200}, {0, 0}, {7, 100000}, {2000000000, 1},
                                 {3, 2000000000}};
    for (int round = 0; round < 40000; ++round)
        for (const SourcePos& p : pattern) pushed.push_back({p.line + (p.line ? round : 0), p.column});
    SourcePositions positions;
    for (const SourcePos& p : pushed) positions.push_back(p);
    ASSERT_EQ(positions.size(), pushed.size());
    for (std::size_t k = 0; k < pushed.size(); k += 1 + k % 97) {
        ASSERT_EQ(positions[k].line, pushed[k].line) << k;
        ASSERT_EQ(positions[k].column, pushed[k].column) << k;
    }
    const SourcePos last = positions[pushed.size() - 1];
    EXPECT_EQ(last.line, pushed.back().line);
    EXPECT_EQ(last.column, pushed.back().column);
    positions.clear();
    EXPECT_TRUE(positions.empty());
}

TEST(NameTable, EachScopeHasItsOwnNames) {
    NameTable names;
    const uint32_t globals = names.newScope(), f = names.newScope(), g = names.newScope();
    EXPECT_TRUE(names.declare(globals, "x", {1, 43}));
    EXPECT_FALSE(names.declare(globals, "x", {2, 51}));  // the first stays
    EXPECT_TRUE(names.declare(f, "x", {3, 51}));
    EXPECT_TRUE(names.declare(g, "", {4, 43}));
    ASSERT_NE(names.find(globals, "x"), nullptr);
    EXPECT_EQ(names.find(globals, "x")->index, 1);
    EXPECT_EQ(names.find(globals, "x")->type, 43);
    EXPECT_EQ(names.find(f, "x")->index, 3);
    EXPECT_EQ(names.find(g, "x"), nullptr);
    EXPECT_EQ(names.find(g, "")->index, 4);
    EXPECT_EQ(names.find(globals, "X"), nullptr);  // names are exact

    // Enough names to grow the table many times; all stay where they were.
    for (int k = 0; k < 100000; ++k) ASSERT_TRUE(names.declare(k % 2 ? f : g, "n" + std::to_string(k), {k, 43}));
    for (int k = 0; k < 100000; ++k) {
        const Declared* d = names.find(k % 2 ? f : g, "n" + std::to_string(k));
        ASSERT_NE(d, nullptr) << k;
        EXPECT_EQ(d->index, k);
        EXPECT_EQ(names.find(k % 2 ? g : f, "n" + std::to_string(k)), nullptr) << k;
    }
    EXPECT_EQ(names.find(globals, "x")->index, 1);
}

}  // namespace
}  // namespace kesto::kasm
