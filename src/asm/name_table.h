// The names a source declares, by scope: the globals, the loose locals and
// each function's own. A large program declares hundreds of thousands of
// names, so they are kept in one table (their characters one after the
// other, an open-addressing index) rather than in a map per scope.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kesto::kasm {

struct Declared {
    int32_t index = 0;  // record index in its forest
    int32_t type = 0;   // element type of the declaration
};

class NameTable {
public:
    uint32_t newScope() { return scopes_++; }
    // False when the scope already declares the name (it keeps the first).
    bool declare(uint32_t scope, std::string_view name, Declared d);
    const Declared* find(uint32_t scope, std::string_view name) const;
    void clear();

private:
    struct Entry {
        uint32_t scope;
        uint32_t nameAt;  // in names_
        uint32_t nameSize;
        Declared declared;
    };
    static uint64_t hash(uint32_t scope, std::string_view name);
    std::string_view nameOf(const Entry& e) const { return std::string_view(names_).substr(e.nameAt, e.nameSize); }
    // The slot that holds the name, or the free slot where it would go.
    std::size_t slotOf(uint32_t scope, std::string_view name) const;
    void grow();

    std::deque<Entry> entries_;
    std::vector<uint32_t> slots_;  // entry index + 1; 0 is free; a power of two in size
    std::string names_;
    uint32_t scopes_ = 0;
};

}  // namespace kesto::kasm
