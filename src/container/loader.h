// The program loader: turns a validated container into the run-time's
// tables — the value stores, the list records, and the element info of the
// GLOBAL, LOCAL and PROGRAM forests — and owns text-language selection.
#pragma once
#include <cstdint>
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

struct Forest {
    std::vector<ElementRecord, mem::Allocator<ElementRecord>> records;
    std::vector<ElementInfo, mem::Allocator<ElementInfo>> info;

    int32_t count() const { return static_cast<int32_t>(records.size()); }
    bool valid(int32_t i) const { return i >= 0 && i < count(); }
    const ElementRecord& rec(int32_t i) const { return records[size_t(i)]; }
    ElementInfo& at(int32_t i) { return info[size_t(i)]; }
    const ElementInfo& at(int32_t i) const { return info[size_t(i)]; }
    // Index one past e's subtree.
    int32_t end(int32_t e) const { return e + info[size_t(e)].subtreeSize; }
};

extern Forest globals;
extern Forest locals;
extern Forest program;

// Fills every table from the container, which must outlive the run.
void loadProgram(const container::ContainerView& view);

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
