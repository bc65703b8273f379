// The assembler's names: FNV-1a hashes seeded by the scope, linear probing.
#include "asm/name_table.h"

#include <algorithm>

namespace kesto::kasm {

uint64_t NameTable::hash(uint32_t scope, std::string_view name) {
    uint64_t h = 1469598103934665603ull ^ (uint64_t(scope) * 0x9E3779B97F4A7C15ull);  // FNV-1a, seeded by the scope
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    return h ^ (h >> 29);
}

std::size_t NameTable::slotOf(uint32_t scope, std::string_view name) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = std::size_t(hash(scope, name)) & mask;; s = (s + 1) & mask) {
        if (slots_[s] == 0) return s;
        const Entry& e = entries_[slots_[s] - 1];
        if (e.scope == scope && nameOf(e) == name) return s;
    }
}

void NameTable::grow() {
    std::vector<uint32_t>(std::max<std::size_t>(64, slots_.size() * 2), 0).swap(slots_);
    for (std::size_t k = 0; k < entries_.size(); ++k)
        slots_[slotOf(entries_[k].scope, nameOf(entries_[k]))] = uint32_t(k + 1);
}

bool NameTable::declare(uint32_t scope, std::string_view name, Declared d) {
    if ((entries_.size() + 1) * 4 > slots_.size() * 3) grow();  // at most three quarters full
    const std::size_t s = slotOf(scope, name);
    if (slots_[s] != 0) return false;
    entries_.push_back({scope, uint32_t(names_.size()), uint32_t(name.size()), d});
    names_.append(name);
    slots_[s] = uint32_t(entries_.size());
    return true;
}

const Declared* NameTable::find(uint32_t scope, std::string_view name) const {
    if (slots_.empty()) return nullptr;
    const uint32_t at = slots_[slotOf(scope, name)];
    return at ? &entries_[at - 1].declared : nullptr;
}

void NameTable::clear() {
    std::deque<Entry>().swap(entries_);
    std::vector<uint32_t>().swap(slots_);
    std::string().swap(names_);
    scopes_ = 0;
}

}  // namespace kesto::kasm
