// The program loader: turns a validated container into the run-time's
// tables — the value stores, the list records, and the element info of the
// GLOBAL, LOCAL and PROGRAM forests — and owns text-language selection.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "container/format.h"
#include "host/memory.h"

namespace kesto::container {
class ContainerView;
}
namespace kesto::values {
class Text;
}

namespace kesto::loader {

using container::ElementRecord;

// Run-time information per element, parallel to the element records.
struct ElementInfo {
    int32_t parent = -1;
    int32_t subtreeSize = 1;
    int32_t valueIndex = -1;   // variable: its entry (GLOBAL) or its initial value's (LOCAL); else data index
    int32_t listIndex = -1;    // list record of its list
    int32_t localOffset = -1;  // LOCAL: distance of its first entry from the store's end
    int32_t listOrdinal = -1;  // LOCAL: distance of its list record from the end
    int32_t startItem = -1;    // PROGRAM top level: first item of the body
};

// The records and info of a forest, or of one top-level subtree of it (a
// window, see loadProgramWindow): indices stay those of the whole forest,
// and count() is the whole forest's, but only the window's are held.
struct Forest {
    std::vector<ElementRecord, mem::Allocator<ElementRecord>> records;
    std::vector<ElementInfo, mem::Allocator<ElementInfo>> info;
    int32_t first = 0;   // index of records[0]
    int32_t total = -1;  // the whole forest's count while a window is held

    int32_t count() const { return total < 0 ? static_cast<int32_t>(records.size()) : total; }
    bool valid(int32_t i) const { return i >= 0 && i < count(); }
    const ElementRecord& rec(int32_t i) const { return records[size_t(i - first)]; }
    ElementInfo& at(int32_t i) { return info[size_t(i - first)]; }
    const ElementInfo& at(int32_t i) const { return info[size_t(i - first)]; }
    // Index one past e's subtree.
    int32_t end(int32_t e) const { return e + at(e).subtreeSize; }
};

extern Forest globals;
extern Forest locals;
extern Forest program;

// Fills every table from the container, which must outlive the run.
void loadProgram(const container::ContainerView& view);

// Everything but the PROGRAM forest: the stores and the GLOBAL and LOCAL
// forests, as loadProgram leaves them; pagesRead, when given, is called
// after the stores and after every few megabytes of records (the forests
// hold copies of them).
void loadProgramTables(const container::ContainerView& view, const std::function<void()>& pagesRead = {});
// The top-level elements of the PROGRAM forest, each with the end of its
// subtree, when every subtree closes (the last element of each is a leaf
// whose ancestors all lack a next sibling); empty otherwise. Read straight
// from the container, holding nothing else; pagesRead, when given, is
// called after every few megabytes of records.
struct TopLevelSpan {
    int32_t first, end;
};
std::vector<TopLevelSpan> programTopLevels(const container::ContainerView& view,
                                           const std::function<void()>& pagesRead = {});
// Holds only the subtree [span.first, span.end) of the PROGRAM forest, with
// the same info as loadProgram gives it, in place of what was held.
void loadProgramWindow(const container::ContainerView& view, TopLevelSpan span);

// Builds the element info of one forest (parents, subtree sizes).
void treePass(Forest& f);
// Gives every list its record; with allocate, widens global list variables.
void listPass(Forest& f, bool allocate);
void localOffsetPass(Forest& f);
void spritePass(Forest& f);

// The value of a number written as digit elements below e (or as e's name).
double digitsNumber(const Forest& f, int32_t e);

// Texts: binds the TEXT blocks to the language rows, loads every item in
// the current language, and reloads them after a language change (which
// replaces every text value still holding a loaded item).
void bindTextBlocks(const container::ContainerView& view);
values::Text loadNextText();
void loadTexts();
void reloadTexts();
// Told of each reloaded item, so the window title and status text follow.
extern void (*textReloadedHook)(int32_t sourceIndex, const values::Text& text);

// Loads the PICTURE, MAP, BACKGRND, SPRITE, SOUND and MUSIC sections into
// their stores; set by the media subsystems.
extern void (*loadMediaHook)(const container::ContainerView& view);

// Empties every table (for tests and for loading a second program).
void unloadProgram();

}  // namespace kesto::loader
