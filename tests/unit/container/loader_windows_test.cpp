// The PROGRAM forest a top-level subtree at a time: where the subtrees lie,
// read from the records' tree bits alone, and a window's element info,
// which is the whole forest's for the same elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container/loader.h"
#include "container/reader.h"
#include "container/writer.h"

namespace kesto::loader {
namespace {

using container::kFlagHasChildren;
using container::kFlagHasSibling;
using container::Section;
constexpr uint32_t C = kFlagHasChildren, S = kFlagHasSibling;

std::vector<uint8_t> programOf(const std::vector<uint32_t>& flags) {
    container::ContainerBuilder b;
    for (std::size_t i = 0; i < flags.size(); ++i)
        b.addElement(Section::Program, {flags[i], 0, 0, -1, int32_t(i), -1, -1, 16});
    return b.build();
}

TEST(ProgramWindows, SubtreesAsTheTreeBitsCloseThem) {
    const struct {
        std::vector<uint32_t> flags;
        std::vector<std::pair<int32_t, int32_t>> spans;  // none: a subtree stays open
    } cases[] = {
        {{0, 0, 0}, {{0, 1}, {1, 2}, {2, 3}}},
        {{C, S, 0, 0}, {{0, 3}, {3, 4}}},           // two children, then a leaf
        {{C, C, 0, 0}, {{0, 3}, {3, 4}}},           // a leaf closes its parent and grandparent
        {{C, S | C, 0, 0, S, 0}, {{0, 4}, {4, 5}, {5, 6}}},  // a child with a sibling stays open
        {{S, S, 0}, {{0, 1}, {1, 2}, {2, 3}}},       // sibling bits of top-level elements change nothing
        {{0, C}, {}},                                // a parent without children at the end
        {{C, S, S}, {}},                             // a sibling that never comes
        {{}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = programOf(c.flags);
        container::ContainerView view;
        std::string error;
        ASSERT_TRUE(view.parse(bytes, error)) << error;
        std::vector<std::pair<int32_t, int32_t>> spans;
        for (const TopLevelSpan& s : programTopLevels(view)) spans.emplace_back(s.first, s.end);
        EXPECT_EQ(spans, c.spans) << ::testing::PrintToString(c.flags);
    }
}

// Each window's parents, subtree sizes and values, read at the indices of
// the whole forest, are those of the whole forest, and every index of the
// whole forest stays valid.
TEST(ProgramWindows, AWindowHoldsWhatTheWholeForestHoldsForItsElements) {
    const std::vector<uint32_t> flags = {C, S | C, 0, 0, S, C, C, S, 0, 0, 0, C, 0};
    const std::vector<uint8_t> bytes = programOf(flags);
    container::ContainerView view;
    std::string error;
    ASSERT_TRUE(view.parse(bytes, error)) << error;
    const std::vector<TopLevelSpan> spans = programTopLevels(view);
    ASSERT_EQ(spans.size(), 6u);
    loadProgram(view);
    std::vector<ElementInfo> whole(program.info.begin(), program.info.end());
    for (int32_t top = 0, k = 0; top < program.count(); top = program.end(top), ++k) {
        ASSERT_EQ(spans[size_t(k)].first, top);
        EXPECT_EQ(spans[size_t(k)].end, program.end(top));
    }
    for (const TopLevelSpan& s : spans) {
        loadProgramWindow(view, s);
        EXPECT_EQ(program.count(), int32_t(flags.size()));
        EXPECT_TRUE(program.valid(int32_t(flags.size()) - 1));
        for (int32_t i = s.first; i < s.end; ++i) {
            EXPECT_EQ(program.rec(i).dataIndex, i);
            EXPECT_EQ(program.at(i).parent, whole[size_t(i)].parent) << i;
            EXPECT_EQ(program.at(i).subtreeSize, whole[size_t(i)].subtreeSize) << i;
            EXPECT_EQ(program.at(i).valueIndex, whole[size_t(i)].valueIndex) << i;
        }
    }
    unloadProgram();
    EXPECT_EQ(program.count(), 0);
}

}  // namespace
}  // namespace kesto::loader
