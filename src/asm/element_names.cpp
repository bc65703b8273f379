// Element names, bound to the compiler's element catalogue.
#include "asm/element_names.h"

#include "compiler/catalogue.h"

namespace kesto::kasm {

std::optional<int32_t> elementByName(std::string_view name) {
    const compiler::ElementType* e = compiler::findByName(name);
    if (!e) return std::nullopt;
    return e->id;
}

std::string_view elementName(int32_t type) {
    if (type < INT16_MIN || type > INT16_MAX) return {};
    const compiler::ElementType* e = compiler::findById(type);
    return e ? e->name : std::string_view{};
}

std::optional<int32_t> parameterByName(int32_t parentType, std::string_view name) {
    std::string_view parent = elementName(parentType);
    if (!parent.empty()) {
        std::string joined = std::string(parent) + "_" + std::string(name);
        if (auto id = elementByName(joined)) return id;
    }
    return elementByName(name);
}

std::string parameterName(int32_t parentType, int32_t type) {
    std::string_view full = elementName(type);
    if (full.empty()) return {};
    std::string_view parent = elementName(parentType);
    if (!parent.empty() && full.size() > parent.size() + 1 && full.substr(0, parent.size()) == parent &&
        full[parent.size()] == '_') {
        std::string shortName(full.substr(parent.size() + 1));
        if (parameterByName(parentType, shortName) == type && !isReservedWord(shortName)) return shortName;
    }
    if (parameterByName(parentType, full) == type) return std::string(full);
    return {};
}

bool isReservedWord(std::string_view w) {
    static constexpr std::string_view kWords[] = {
        "if", "else", "while", "repeat", "case", "on", "default", "var", "list", "func", "local", "program",
        "body", "item", "import", "languages", "format", "true", "false", "none", "inf", "nan", "hex", "bits",
        "byte", "size", "index", "step", "cp", "rel", "header", "extra"};
    for (auto k : kWords)
        if (k == w) return true;
    return false;
}

}  // namespace kesto::kasm
