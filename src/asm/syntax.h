// Syntax tree of the program source format. The parser removes the sugar of
// statements (if, while, repeat, case, assignment, named parameters, number
// and text literals), so every Node already stands for exactly one element
// record; only names are left for the assembler to resolve.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "asm/diagnostics.h"
#include "asm/lexer.h"

namespace kesto::kasm {

// Section numbers of the container, the targets of data and references.
enum Section : int32_t {
    kImport = 0, kClass = 1, kGlobal = 2, kLocal = 3, kProgram = 4, kStruc = 5,
    kReal = 6, kText = 7, kBool = 8, kIcons = 9, kMaps = 10, kPictures = 11,
    kSprites = 12, kSounds = 13, kMusic = 14, kPalette = 15,
};

// One language variant of a text: `cs "Ahoj"`, `@1 "..."` or an untagged
// string, which belongs to the first language block.
struct TextVariant {
    SourcePos pos;
    std::string language;   // language name, or empty
    int32_t block = -1;     // block number when written as @N
    std::vector<StringUnit> units;
};

// A data item written in place: the value of a variable, a name, a pool item.
struct Value {
    enum class Kind { Number, Bool, Text, Hex, Bits, ItemRef, Import };
    Kind kind = Kind::Number;
    SourcePos pos;
    std::string number;               // Number: token text ("1.5", "-inf", "nan")
    bool flag = false;                // Bool: true/false written as words
    int64_t integer = 0;              // Bool as a byte, Bits, ItemRef index
    std::vector<TextVariant> variants;
    std::vector<uint8_t> bytes;       // Hex
    std::string importer;             // Import: name of the asset importer
    std::vector<Value> args;          // Import: its arguments
};

// Where an element's data lives: a value placed into the section implied by
// the element (or named), or raw section and index numbers.
struct DataSpec {
    SourcePos pos;
    bool raw = false;
    int32_t section = -1;
    int64_t index = -1;          // raw only
    std::optional<Value> value;  // placed only
};

struct RefSpec {
    SourcePos pos;
    std::string label;  // resolved to section 2 or 3; empty for raw numbers
    int32_t section = -1;
    int64_t index = -1;
};

// An optional value kept on the heap, with std::optional's interface: the
// tree has a node per element and most nodes leave these fields empty, so
// a node stays small (a 20 MB source makes millions of them).
template <class T>
class Boxed {
public:
    Boxed() = default;
    Boxed(const Boxed& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& o) {
        p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    Boxed& operator=(T v) {
        p_ = std::make_unique<T>(std::move(v));
        return *this;
    }
    Boxed& operator=(std::optional<T> v) {
        p_ = v ? std::make_unique<T>(std::move(*v)) : nullptr;
        return *this;
    }
    Boxed& operator=(std::nullopt_t) {
        p_.reset();
        return *this;
    }

    bool has_value() const { return p_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    T* operator->() { return p_.get(); }
    const T* operator->() const { return p_.get(); }
    T& value() { return *p_; }
    const T& value() const { return *p_; }
    template <class... A>
    T& emplace(A&&... args) {
        p_ = std::make_unique<T>(std::forward<A>(args)...);
        return *p_;
    }
    void reset() { p_.reset(); }

private:
    std::unique_ptr<T> p_;
};

// Element record fields given explicitly; everything absent takes the
// default of the construct.
struct Attrs {
    SourcePos pos;
    bool off = false;                        // flags bit 4
    std::optional<uint32_t> flags;           // every bit except 0 and 1
    std::optional<uint32_t> links;           // exact bits 0 and 1
    bool hasName = false;
    Boxed<Value> name;                       // text of the name index; absent with hasName: none
    std::optional<int64_t> icon;             // icon index (-1: none)
    Boxed<RefSpec> ref;
    Boxed<DataSpec> data;
};

struct Node {
    SourcePos pos;
    std::optional<int32_t> type;   // known type id; otherwise `name` is resolved
    std::string name;              // identifier as written
    bool namedArg = false;         // written `name: value`
    std::string label;             // declarations: the identifier others use
    Attrs attrs;
    std::vector<Node> children;
};

struct FuncDecl {
    SourcePos pos;
    std::string label;
    Attrs globalAttrs, localAttrs, bodyAttrs;
    std::optional<std::vector<Node>> params;   // the iparam element, when written
    std::optional<std::vector<Node>> results;  // the oparam element, when written
    std::vector<Node> locals;                  // further children of the local definition
    std::vector<Node> body;                    // children of the body
};

struct LanguageSpec {
    SourcePos pos;
    uint32_t id = 0;
    uint32_t codePage = 0;
};

struct PoolItem {
    SourcePos pos;
    int32_t section = -1;
    std::optional<int64_t> index;
    std::string label;  // icons: the name map legends use
    Value value;
};

struct TopItem {
    enum class Kind { Global, Local, Program, Func, Pool };
    Kind kind = Kind::Global;
    Node node;
    FuncDecl func;
    PoolItem pool;
};

struct SourceFile {
    std::vector<TopItem> items;
    bool languagesGiven = false;
    SourcePos languagesPos;
    std::vector<LanguageSpec> languages;
    bool rel = false;
    std::optional<uint32_t> headerWord;  // header word 4
    struct Extra {
        SourcePos pos;
        int32_t section;
        int32_t word;  // 1..4
        uint32_t value;
    };
    std::vector<Extra> extras;
};

}  // namespace kesto::kasm
