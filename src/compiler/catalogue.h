// The element catalogue: every element type id with its name, its subject,
// the contexts it compiles in and, per context, how it compiles (pattern,
// operand type, parameter children with defaults). It is the one source of
// truth for the compiler, the assembler and disassembler, and the generated
// language reference. The table itself is constant data (catalogue.def);
// the only mutable part is the handler table that other subsystems fill.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace kesto::compiler {

// Where an element is compiled: the statement compiler or the expression
// compiler of one value type.
enum class Context : uint8_t {
    Command,
    Number,
    Logic,
    Text,
    Icon,
    Map,
    Picture,
    Sprite,
    Sound,
    Music,
};
inline constexpr int kContextCount = 10;

// Type of an operand or parameter child. Statements marks a sub-block
// (then, else, loop body): its children compile as statements.
enum class ValueType : uint8_t {
    None,
    Number,
    Logic,
    Text,
    Icon,
    Map,
    Picture,
    Sprite,
    Sound,
    Music,
    Statements,
};

// The expression context in which an operand of type t compiles; Command
// for None and Statements.
constexpr Context contextOf(ValueType t) {
    switch (t) {
        case ValueType::Number: return Context::Number;
        case ValueType::Logic: return Context::Logic;
        case ValueType::Text: return Context::Text;
        case ValueType::Icon: return Context::Icon;
        case ValueType::Map: return Context::Map;
        case ValueType::Picture: return Context::Picture;
        case ValueType::Sprite: return Context::Sprite;
        case ValueType::Sound: return Context::Sound;
        case ValueType::Music: return Context::Music;
        default: return Context::Command;
    }
}

// Derived from the contexts an element compiles in.
enum class Kind : uint8_t {
    None,      // parameter children and pure structure: no context of their own
    Command,   // statement context only
    Function,  // expression contexts only
    Both,
};

// How the compiler turns an element into items in one context.
enum class Pattern : uint8_t {
    Structural,  // the compiler's own rules (block, if, while, case-of, ...)
    Single,      // one item
    Operand,     // one item followed by one operand (the first child)
    Parameters,  // one item followed by parameters, in table order
    Block,       // header item and any number of operands (several / one form)
    Constant,    // inline constant: Form::constant
    Literal,     // inline constant computed from the element itself
                 // (digits, text of its name, referenced icon)
    Variable,    // use of a declaration: read, or assignment as a statement
    Call,        // function call
};

// The subject an element belongs to, for grouping in the reference.
enum class Subject : uint8_t {
    Startup,
    Trees,
    Compiler,
    Engine,
    ControlFlow,
    Numbers,
    TextFunctions,
    Logic,
    Stores,
    DateTime,
    Palette,
    Icons,
    Maps,
    Pictures,
    Sprites,
    Display,
    Drawing,
    Input,
    Sounds,
    SoundOutput,
    Music,
    Console,
    Controls,
    Dialogs,
    ControlCommands,
    DataFiles,
    FileSystem,
    System,
};
inline constexpr int kSubjectCount = 28;

// One parameter child of a form. The default applies when no child of this
// type compiles: numbers and logic use defaultValue (logic: 0 or 1); text,
// icon, picture and sound default to the empty value, map to entry 0.
struct Parameter {
    int16_t typeId;
    ValueType type;
    double defaultValue;

    std::string_view name() const;  // the child element's name
};

// Handler slots of a form. A handler's signature depends on the context
// (see the engine); the catalogue stores it type-erased.
using AnyHandler = void (*)();
inline constexpr int kHandlerSlots = 10;
namespace slot {
inline constexpr int kMain = 0;
inline constexpr int kWithoutOperand = 1;  // Operand forms with operandOptional
inline constexpr int kSeveral = 0;         // Block: two or more operands
inline constexpr int kOne = 1;             // Block: exactly one operand
inline constexpr int kGlobal = 0;          // Variable forms (reads, or
inline constexpr int kGlobalList = 1;      // assignments in the command
inline constexpr int kLocal = 2;           // context)
inline constexpr int kLocalList = 3;
}  // namespace slot

// How one element compiles in one context.
struct Form {
    Context context;
    Pattern pattern;
    ValueType operand;     // Operand, Block, and Variable as a statement
                           // (the assigned value): the operand's type
    bool operandOptional;  // Operand: the operand may be missing; then,
                           // unless operandHasDefault, the kWithoutOperand
                           // handler is emitted alone
    double constant;       // Constant: the value stored in the item
    uint16_t index;        // position among all forms (handler table row)
    uint16_t firstParam;
    uint16_t paramCount;
    bool operandHasDefault;  // Operand: a missing operand is replaced by
    double operandDefault;   // this number (a map operand: the main map)

    std::span<const Parameter> params() const;
    // Null until some subsystem has attached it.
    AnyHandler handler(int slot = slot::kMain) const;
    template <class F>
    F handlerAs(int slot = slot::kMain) const {
        static_assert(!std::is_same_v<F, double (*)()>, "number handlers have the type engine::Number (*)()");
        return reinterpret_cast<F>(handler(slot));
    }
};

struct ElementType {
    int16_t id;
    std::string_view name;         // lower case with underscores, unique
    Subject subject;
    std::string_view description;  // one line
    bool parameterChild;           // used as a parameter child of some form
    uint16_t firstForm;
    uint16_t formCount;

    std::span<const Form> forms() const;  // in Context order
    const Form* form(Context c) const;    // null when it does not compile there
    bool compilesIn(Context c) const { return form(c) != nullptr; }
    Kind kind() const;
};

// All element types, ordered by id.
std::span<const ElementType> allElements();
// Element types that compile in a context, ordered by id.
std::span<const ElementType* const> elementsIn(Context c);

const ElementType* findById(int id);
// Case-insensitive.
const ElementType* findByName(std::string_view name);
const Form* findForm(int id, Context c);

// Attaches a handler; false (nothing attached) when the element does not
// compile in that context or the slot is out of range. Typical use, one line
// in the subsystem that implements the element:
//   attachHandler(39, Context::Number, slot::kSeveral, &numberAdd);
bool attachHandlerErased(int id, Context c, int slot, AnyHandler h);
template <class F>
bool attachHandler(int id, Context c, int slot, F h) {
    // Called through a Number (*)(), a double handler would return garbage.
    static_assert(!std::is_same_v<F, double (*)()>, "a number handler returns engine::Number, not double");
    return attachHandlerErased(id, c, slot, reinterpret_cast<AnyHandler>(h));
}
// The attached handler, or null.
AnyHandler handlerFor(int id, Context c, int slot = slot::kMain);

std::string_view contextName(Context c);   // "command", "number", ...
std::string_view valueTypeName(ValueType t);
std::string_view kindName(Kind k);
std::string_view patternName(Pattern p);
std::string_view subjectTitle(Subject s);  // "Numbers and math functions"

}  // namespace kesto::compiler
