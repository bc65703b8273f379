// Builds the element catalogue at compile time from the rows of
// catalogue.def and answers lookups by id, name and context. The only state
// that changes at run time is the handler table.
#include "compiler/catalogue.h"

#include <algorithm>
#include <array>

namespace kesto::compiler {
namespace {

enum class RowKind : uint8_t { Element, Child, Form, Param };

// One line of the table. An Element or Child row opens an element type; the
// Form rows after it are its contexts; the Param rows after a Form are that
// form's parameter children, in evaluation order.
struct Row {
    RowKind kind;
    // On a Param row this is the id of the element type that serves as the parameter, not an id of
    // the form.
    int16_t id = 0;
    std::string_view name{};
    Subject subject = Subject::Trees;
    std::string_view description{};
    Context context = Context::Command;
    Pattern pattern = Pattern::Single;
    ValueType type = ValueType::None;
    bool optional = false;
    bool hasDefault = false;
    // Holds a constant's value, an operand's default or a parameter's default, depending on the
    // kind of row.
    double value = 0;
};

// Ids are narrowed to 16 bits. 40000 would turn into -25536 and be refused by idsUniqueAndInRange.
constexpr Row element(RowKind k, int id, std::string_view name, Subject s, std::string_view d) {
    return Row{k, static_cast<int16_t>(id), name, s, d};
}
constexpr Row form(Context c, Pattern p, ValueType t = ValueType::None, bool optional = false,
                   bool hasDefault = false, double value = 0) {
    Row r{RowKind::Form};
    r.context = c;
    r.pattern = p;
    r.type = t;
    r.optional = optional;
    r.hasDefault = hasDefault;
    r.value = value;
    return r;
}
constexpr Row param(int id, ValueType t, double def) {
    Row r{RowKind::Param, static_cast<int16_t>(id)};
    r.type = t;
    r.value = def;
    return r;
}

using VT = ValueType;
using SJ = Subject;
constexpr Context Command = Context::Command;

// Vocabulary of catalogue.def.
#define ELEMENT(id, name, subject, desc) element(RowKind::Element, id, name, SJ::subject, desc),
// Every row macro ends in a comma, so catalogue.def can list rows one after another as the
// initialiser of kRows.
#define CHILD(id, name, subject, desc) element(RowKind::Child, id, name, SJ::subject, desc),
#define SINGLE(ctx) form(Context::ctx, Pattern::Single),
#define OPERAND(ctx, type) form(Context::ctx, Pattern::Operand, VT::type),
#define OPTIONAL(ctx, type) form(Context::ctx, Pattern::Operand, VT::type, true),
// Sets both optional and hasDefault, while OPTIONAL sets only the first: there a left-out operand
// has no value to stand in for it.
#define DEFAULTED(ctx, type, def) form(Context::ctx, Pattern::Operand, VT::type, true, true, def),
#define PARAMS(ctx) form(Context::ctx, Pattern::Parameters),
#define BLOCK(ctx, type) form(Context::ctx, Pattern::Block, VT::type),
// Passes its value with hasDefault false, so buildTables stores it as the constant and not as a
// default.
#define CONSTANT(ctx, value) form(Context::ctx, Pattern::Constant, VT::None, false, false, value),
#define LITERAL(ctx) form(Context::ctx, Pattern::Literal),
#define VARIABLE(ctx, type) form(Context::ctx, Pattern::Variable, VT::type),
#define CALL(ctx) form(Context::ctx, Pattern::Call),
#define STRUCTURAL(ctx) form(Context::ctx, Pattern::Structural),
#define PARAM(id, type, def) param(id, VT::type, def),

constexpr Row kRows[] = {
#include "compiler/catalogue.def"
};

#undef ELEMENT
#undef CHILD
#undef SINGLE
#undef OPERAND
#undef OPTIONAL
#undef DEFAULTED
#undef PARAMS
#undef BLOCK
#undef CONSTANT
#undef LITERAL
#undef VARIABLE
#undef CALL
#undef STRUCTURAL
#undef PARAM

// Runs at compile time; the counts size the arrays in Tables and the handler table exactly.
constexpr int countRows(bool (*pred)(RowKind)) {
    int n = 0;
    for (const Row& r : kRows)
        n += pred(r.kind) ? 1 : 0;
    return n;
}
constexpr bool isElementRow(RowKind k) { return k == RowKind::Element || k == RowKind::Child; }
constexpr bool isFormRow(RowKind k) { return k == RowKind::Form; }
constexpr bool isParamRow(RowKind k) { return k == RowKind::Param; }

constexpr int kElementCount = countRows(isElementRow);
constexpr int kFormCount = countRows(isFormRow);
constexpr int kParamCount = countRows(isParamRow);

// Checks the row order rules; a violation stops the build with the row
// index in the diagnostic.
constexpr int firstMalformedRow() {
    // Walks the rows in order, keeping what the current element and form allow next. The result is
    // the index of the first row out of place, or -1.
    bool inElement = false, inParamForm = false, isChild = false;
    int lastContext = -1;
    for (int i = 0; i < static_cast<int>(std::size(kRows)); ++i) {
        const Row& r = kRows[i];
        switch (r.kind) {
        case RowKind::Element:
        case RowKind::Child:
            inElement = true;
            isChild = r.kind == RowKind::Child;
            inParamForm = false;
            // Below every context, so the first form of an element may have any context.
            lastContext = -1;
            break;
        case RowKind::Form:
            // Contexts must rise strictly within an element, so none occurs twice and
            // ElementType::form has at most one match. A child type may have no forms.
            if (!inElement || isChild || static_cast<int>(r.context) <= lastContext)
                return i;
            lastContext = static_cast<int>(r.context);
            // Stays set over the Param rows that follow, so a form can take several of them.
            inParamForm = r.pattern == Pattern::Parameters || r.pattern == Pattern::Structural;
            break;
        case RowKind::Param:
            if (!inParamForm)
                return i;
            break;
        }
    }
    return -1;
}
static_assert(firstMalformedRow() == -1, "catalogue.def: form or parameter row out of place");

// Three flat arrays linked by index: an element names its first form and their number, and a form
// does the same for its parameters. That works because the rows of one owner stand next to each
// other.
struct Tables {
    std::array<ElementType, kElementCount> elements{};
    std::array<Form, kFormCount> forms{};
    std::array<Parameter, kParamCount> params{};
};

constexpr Tables buildTables() {
    Tables t;
    // Each index names the last entry written, so f + 1 is the form that comes next. An element
    // opened at f = 4 gets firstForm 5; two form rows then raise f to 6 and its formCount to 2.
    int e = -1, f = -1, p = -1;
    for (const Row& r : kRows) {
        switch (r.kind) {
        case RowKind::Element:
        case RowKind::Child:
            t.elements[++e] = ElementType{r.id, r.name, r.subject, r.description,
                                          r.kind == RowKind::Child,
                                          static_cast<uint16_t>(f + 1), 0};
            break;
        case RowKind::Form:
            ++f;
            // The single value column goes to the constant or to the default, and the other stays
            // 0. The form also stores its own index, which finds its row in gHandlers.
            t.forms[f] = Form{r.context, r.pattern, r.type, r.optional,
                              r.pattern == Pattern::Constant ? r.value : 0.0,
                              static_cast<uint16_t>(f), static_cast<uint16_t>(p + 1), 0,
                              r.hasDefault, r.hasDefault ? r.value : 0.0};
            ++t.elements[e].formCount;
            break;
        case RowKind::Param:
            t.params[++p] = Parameter{r.id, r.type, r.value};
            ++t.forms[f].paramCount;
            break;
        }
    }
    // Forms keep their indices into the handler table; only the element
    // records are reordered.
    std::sort(t.elements.begin(), t.elements.end(),
              [](const ElementType& a, const ElementType& b) { return a.id < b.id; });
    return t;
}

// Built after the row order check above, which guarantees an open element for each form and an
// open form for each parameter.
constexpr Tables kTables = buildTables();

constexpr bool idsUniqueAndInRange() {
    for (int i = 0; i < kElementCount; ++i) {
        if (kTables.elements[i].id < 0)
            return false;
        // The elements are sorted by id, so a repeated id stands next to its twin and comparing
        // neighbours is enough.
        if (i > 0 && kTables.elements[i].id == kTables.elements[i - 1].id)
            return false;
    }
    return true;
}
static_assert(idsUniqueAndInRange(), "catalogue.def: a type id is listed twice or negative");

// The last element after sorting has the highest id.
constexpr int kMaxId = kTables.elements[kElementCount - 1].id;

// Maps an id straight to its place in the sorted elements, with -1 for ids no row defines. Ids 3
// and 5 alone would give six entries: -1, -1, -1, 0, -1, 1.
constexpr std::array<int16_t, kMaxId + 1> buildIdIndex() {
    std::array<int16_t, kMaxId + 1> index{};
    index.fill(-1);
    for (int i = 0; i < kElementCount; ++i)
        index[kTables.elements[i].id] = static_cast<int16_t>(i);
    return index;
}
constexpr auto kIdIndex = buildIdIndex();

constexpr bool compilesIn(const ElementType& e, Context c) {
    for (int i = 0; i < e.formCount; ++i)
        if (kTables.forms[e.firstForm + i].context == c)
            return true;
    return false;
}

// An array's size must be known before it is filled, so the elements are counted first and
// buildContextList walks them again.
constexpr int countIn(Context c) {
    int n = 0;
    for (const ElementType& e : kTables.elements)
        n += compilesIn(e, c) ? 1 : 0;
    return n;
}

template <Context C>
constexpr std::array<const ElementType*, countIn(C)> buildContextList() {
    std::array<const ElementType*, countIn(C)> list{};
    int n = 0;
    // Follows the sorted elements, so each list is in ascending id order. The pointers refer to
    // kTables and stay valid for the whole run.
    for (const ElementType& e : kTables.elements)
        if (compilesIn(e, C))
            list[n++] = &e;
    return list;
}

constexpr auto kCommandList = buildContextList<Context::Command>();
constexpr auto kNumberList = buildContextList<Context::Number>();
constexpr auto kLogicList = buildContextList<Context::Logic>();
constexpr auto kTextList = buildContextList<Context::Text>();
constexpr auto kIconList = buildContextList<Context::Icon>();
constexpr auto kMapList = buildContextList<Context::Map>();
constexpr auto kPictureList = buildContextList<Context::Picture>();
constexpr auto kSpriteList = buildContextList<Context::Sprite>();
constexpr auto kSoundList = buildContextList<Context::Sound>();
constexpr auto kMusicList = buildContextList<Context::Music>();

// Changes only the letters A to Z and ignores the locale, so names compare the same at compile
// time and at run time.
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive three-way comparison.
constexpr int compareNames(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = lower(a[i]), y = lower(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With equal beginnings the shorter name comes first, so "sound" sorts before "sounds".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Sorts positions instead of elements, because kIdIndex and the context lists rely on the id
// order. Names differing only in case compare equal and stand side by side.
constexpr std::array<int16_t, kElementCount> buildNameIndex() {
    std::array<int16_t, kElementCount> index{};
    for (int i = 0; i < kElementCount; ++i)
        index[i] = static_cast<int16_t>(i);
    std::sort(index.begin(), index.end(), [](int16_t a, int16_t b) {
        return compareNames(kTables.elements[a].name, kTables.elements[b].name) < 0;
    });
    return index;
}
constexpr auto kNameIndex = buildNameIndex();

// Filled at run time by the subsystems that implement the elements.
AnyHandler gHandlers[kFormCount][kHandlerSlots] = {};

}  // namespace

// Looked up through the id at each call; empty when the catalogue has no such type.
std::string_view Parameter::name() const {
    const ElementType* e = findById(typeId);
    return e ? e->name : std::string_view{};
}

std::span<const Parameter> Form::params() const {
    // A view into the static tables: nothing is copied, and it stays valid for the whole run.
    return {kTables.params.data() + firstParam, paramCount};
}

// Null stands both for a slot out of range and for a slot nothing was attached to.
AnyHandler Form::handler(int slot) const {
    if (slot < 0 || slot >= kHandlerSlots)
        return nullptr;
    return gHandlers[index][slot];
}

std::span<const Form> ElementType::forms() const {
    return {kTables.forms.data() + firstForm, formCount};
}

// A plain scan is enough, since an element has at most one form per context.
const Form* ElementType::form(Context c) const {
    for (const Form& f : forms())
        if (f.context == c)
            return &f;
    return nullptr;
}

Kind ElementType::kind() const {
    bool command = false, function = false;
    for (const Form& f : forms())
        (f.context == Command ? command : function) = true;
    if (command && function)
        return Kind::Both;
    if (command)
        return Kind::Command;
    return function ? Kind::Function : Kind::None;
}

std::span<const ElementType> allElements() { return kTables.elements; }

std::span<const ElementType* const> elementsIn(Context c) {
    switch (c) {
    case Context::Command: return kCommandList;
    case Context::Number: return kNumberList;
    case Context::Logic: return kLogicList;
    case Context::Text: return kTextList;
    case Context::Icon: return kIconList;
    case Context::Map: return kMapList;
    case Context::Picture: return kPictureList;
    case Context::Sprite: return kSpriteList;
    case Context::Sound: return kSoundList;
    case Context::Music: return kMusicList;
    }
    // Reached only for a value outside the enumeration, which gets an empty list.
    return {};
}

const ElementType* findById(int id) {
    // The range is tested before the index is read. An id in range can still be a gap, marked -1.
    if (id < 0 || id > kMaxId || kIdIndex[id] < 0)
        return nullptr;
    return &kTables.elements[kIdIndex[id]];
}

const ElementType* findByName(std::string_view name) {
    // Uses the same comparison that sorted kNameIndex; with any other the binary search would miss
    // entries.
    const auto* it = std::lower_bound(kNameIndex.begin(), kNameIndex.end(), name,
                                      [](int16_t i, std::string_view n) {
                                          return compareNames(kTables.elements[i].name, n) < 0;
                                      });
    // lower_bound gives the first name not less than the one sought, which may be a different name
    // or the end, so equality is tested separately.
    if (it == kNameIndex.end() || compareNames(kTables.elements[*it].name, name) != 0)
        return nullptr;
    return &kTables.elements[*it];
}

const Form* findForm(int id, Context c) {
    const ElementType* e = findById(id);
    return e ? e->form(c) : nullptr;
}

// The handler arrives with its type erased and is stored as given. False means that the element
// has no form in this context or the slot is out of range, and nothing is stored. Attaching to the
// same slot again replaces the earlier handler.
bool attachHandlerErased(int id, Context c, int slot, AnyHandler h) {
    const Form* f = findForm(id, c);
    if (!f || slot < 0 || slot >= kHandlerSlots)
        return false;
    gHandlers[f->index][slot] = h;
    return true;
}

AnyHandler handlerFor(int id, Context c, int slot) {
    const Form* f = findForm(id, c);
    // Null when the form does not exist as well as when it has no handler in the slot.
    return f ? f->handler(slot) : nullptr;
}

std::string_view contextName(Context c) {
    // Indexed by the enumerator's value, so the names must stay in the order of the enumeration.
    static constexpr std::string_view kNames[kContextCount] = {
        "command", "number", "logic", "text", "icon", "map", "picture", "sprite", "sound", "music"};
    const auto i = static_cast<std::size_t>(c);
    // A value beyond the table gives an empty name instead of reading past its end.
    return i < std::size(kNames) ? kNames[i] : std::string_view{};
}

std::string_view valueTypeName(ValueType t) {
    // As with the contexts, the position is the enumerator's value, so a new type needs its name
    // at the matching place.
    static constexpr std::string_view kNames[] = {"none",    "number", "logic",  "text",
                                                  "icon",    "map",    "picture", "sprite",
                                                  "sound",   "music",  "statements"};
    const auto i = static_cast<std::size_t>(t);
    return i < std::size(kNames) ? kNames[i] : std::string_view{};
}

std::string_view kindName(Kind k) {
    static constexpr std::string_view kNames[] = {"none", "command", "function", "both"};
    const auto i = static_cast<std::size_t>(k);
    return i < std::size(kNames) ? kNames[i] : std::string_view{};
}

std::string_view patternName(Pattern p) {
    // Follows the order of Pattern, with structural first.
    static constexpr std::string_view kNames[] = {
        "structural", "single item", "item with operand", "item with parameters",
        "block of operands", "constant", "literal", "variable", "call"};
    const auto i = static_cast<std::size_t>(p);
    return i < std::size(kNames) ? kNames[i] : std::string_view{};
}

std::string_view subjectTitle(Subject s) {
    // The fixed size makes a surplus title a build error, while a missing one leaves an empty
    // title at the end. A title inserted in the middle shifts those after it, so the order must
    // follow Subject.
    static constexpr std::string_view kTitles[kSubjectCount] = {
        "Start-up, locale and shutdown",
        "Element trees and executable items",
        "Compiler",
        "Execution engine: items, calls and variables",
        "Control flow, waiting and interruption",
        "Numbers and math functions",
        "Text functions",
        "Logic and comparisons",
        "Value stores and lists",
        "Date and time",
        "Palette and colour matching",
        "Icons",
        "Maps",
        "Pictures",
        "Sprites",
        "Main window and display",
        "Drawing, graphic text and screen capture",
        "Keyboard, mouse and joystick",
        "Sounds",
        "Sound output and mixing",
        "Music and CD audio",
        "Console mode",
        "Window controls",
        "Standard dialogs",
        "Control commands and functions",
        "Data files",
        "File system and disks",
        "System services",
    };
    const auto i = static_cast<std::size_t>(s);
    return i < std::size(kTitles) ? kTitles[i] : std::string_view{};
}

}  // namespace kesto::compiler
