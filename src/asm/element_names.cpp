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
    // Ids outside the int16_t range get an empty name without a catalogue lookup, so 40000 is
    // simply nameless.
    if (type < INT16_MIN || type > INT16_MAX) return {};
    const compiler::ElementType* e = compiler::findById(type);
    return e ? e->name : std::string_view{};
}

namespace {

// Looks through every form of the parent, so a parameter listed in just one form still qualifies.
bool isParameterOf(int32_t parentType, int32_t type) {
    if (parentType < INT16_MIN || parentType > INT16_MAX) return false;
    const compiler::ElementType* e = compiler::findById(parentType);
    if (!e) return false;
    for (const auto& form : e->forms())
        for (const auto& p : form.params())
            if (p.typeId == type) return true;
    return false;
}

}  // namespace

std::optional<int32_t> parameterByName(int32_t parentType, std::string_view name) {
    std::string_view parent = elementName(parentType);
    if (!parent.empty()) {
        std::string joined = std::string(parent) + "_" + std::string(name);
        auto id = elementByName(joined);
        // A joined name that exists but is not a parameter of this parent falls through to the
        // plain name.
        if (id && isParameterOf(parentType, *id)) return id;
    }
    auto id = elementByName(name);
    if (id && isParameterOf(parentType, *id)) return id;
    return std::nullopt;
}

std::string parameterName(int32_t parentType, int32_t type) {
    std::string_view full = elementName(type);
    if (full.empty()) return {};
    std::string_view parent = elementName(parentType);
    // The size test needs at least one character after the underscore and keeps the index below in
    // range: if_cond (7) inside if (2) passes and leaves "cond".
    if (!parent.empty() && full.size() > parent.size() + 1 && full.substr(0, parent.size()) == parent &&
        full[parent.size()] == '_') {
        std::string shortName(full.substr(parent.size() + 1));
        // Resolving the name back also rejects a type the parent does not list, since an empty
        // optional never equals an id.
        if (parameterByName(parentType, shortName) == type) return shortName;
    }
    // The joined form wins on lookup: if parent a lists both b and a_b, "b" resolves to a_b, so
    // type b gets an empty result here.
    if (parameterByName(parentType, full) == type) return std::string(full);
    return {};
}

// The match is exact and case-sensitive.
bool isReservedWord(std::string_view w) {
    static constexpr std::string_view kWords[] = {
        "if", "else", "while", "repeat", "case", "on", "default", "var", "list", "func", "local", "program",
        "body", "item", "import", "languages", "format", "true", "false", "none", "inf", "nan", "hex", "bits",
        "byte", "size", "index", "step", "cp", "rel", "header", "extra"};
    for (auto k : kWords)
        if (k == w) return true;
    return false;
}

// Each word here is also in isReservedWord's list; keep that so when adding one.
bool isConstructWord(std::string_view w) {
    static constexpr std::string_view kWords[] = {"if", "while", "repeat", "case", "var", "list", "size", "index",
                                                  "step", "func", "local", "program", "item", "import",
                                                  "languages", "format"};
    for (auto k : kWords)
        if (k == w) return true;
    return false;
}

}  // namespace kesto::kasm
