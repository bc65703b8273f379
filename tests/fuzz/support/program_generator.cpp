// The program generator of the fuzz targets; see program_generator.h.
#include "program_generator.h"

#include <cmath>
#include <cstring>
#include <string>

#include "compiler/catalogue.h"
#include "container/format.h"
#include "container/packing.h"
#include "container/writer.h"
#include "host/locale.h"

namespace kesto::fuzz {
namespace {

using container::ContainerBuilder;
using container::ElementRecord;
using container::Section;
using compiler::Context;
using compiler::Pattern;
using compiler::ValueType;
using compiler::contextOf;

// Turns the fuzz input into decisions. Past its end byte() gives 0, so below() gives 0 and
// chance() succeeds for any argument above 0; generation can therefore finish on any input,
// however short.
class Bytes {
public:
    Bytes(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool empty() const { return n_ == 0; }
    uint8_t byte() {
        if (!n_) return 0;
        --n_;
        return *p_++;
    }
    uint32_t word() { return byte() | byte() << 8 | uint32_t(byte()) << 16 | uint32_t(byte()) << 24; }
    // A single byte decides, so the result stays below 256 even for a larger k. For k 0 the result
    // is 0 and no byte is used up.
    uint32_t below(uint32_t k) { return k ? byte() % k : 0; }
    bool chance(uint8_t in256) { return byte() < in256; }
    template <class T, size_t N>
    const T& pick(const T (&table)[N]) { return table[below(N)]; }

private:
    const uint8_t* p_;
    size_t n_;
};

constexpr int kKinds = 9;
// A kind is an index from 0 to 8 into this table and the next two, which must keep the same order.
// Kind 5, for example, has type 246, Section::Backgrnd and Context::Picture, while kind 3 pairs
// Section::Picture with Context::Icon.
constexpr int32_t kVariableType[kKinds] = {43, 63, 51, 44, 48, 246, 49, 45, 46};
constexpr Section kDataSection[kKinds] = {Section::Real, Section::Bool, Section::Text,
                                          Section::Picture, Section::Map, Section::Backgrnd,
                                          Section::Sprite, Section::Sound, Section::Music};
constexpr Context kContextOfKind[kKinds] = {Context::Number, Context::Logic, Context::Text,
                                            Context::Icon, Context::Map, Context::Picture,
                                            Context::Sprite, Context::Sound, Context::Music};

// Returns -1 for a context that has no variables, such as Command; expression() then goes straight
// to the catalogue.
int kindOf(Context c) {
    for (int k = 0; k < kKinds; ++k)
        if (kContextOfKind[k] == c) return k;
    return -1;
}

// A record with its children, kept as a tree until emit() flattens it. The flags for children and
// siblings are derived there, so code that builds nodes leaves them alone.
struct Node {
    ElementRecord r;
    std::vector<Node> kids;
};
Node element(int32_t type) {
    Node n;
    n.r.typeId = type;
    return n;
}

// A variable that bodies can refer to. Its index is worked out while the trees are built, before
// any record is written, so it has to match the order in which emit() writes them.
struct Declared {
    int32_t refSection;  // 2 global, 3 local
    int32_t index;       // in its forest
    int kind;
};
// Entry i of functions_ belongs to root i of the GLOBAL, LOCAL and PROGRAM forests alike;
// addGlobals, addLocals and addBodies walk the list in the same order to keep that so.
struct Function {
    int32_t global;      // GLOBAL index of its declaration
    int32_t definition;  // LOCAL index
    std::vector<Declared> parameters;
    // With -1 there is no result, and call() offers the function to statements but not to
    // expressions.
    int resultKind = -1;
};

class Generator {
public:
    explicit Generator(Bytes& in) : in_(in) {}

    // The order matters. Data comes first because later steps draw indexes from the section
    // counts. Globals and locals fill in the positions, parameters and result kinds that
    // assignments and calls in the bodies look up.
    std::vector<uint8_t> build() {
        addData();
        planFunctions();
        addGlobals();
        addLocals();
        addBodies();
        return out_.build();
    }

private:
    static constexpr int kMaxDepth = 6;
    // Compared with elements_, which counts calls of statement() and expression() and not records:
    // digits, wrappers and the levels of deepChain() are not included.
    static constexpr int kMaxElements = 600;

    // ---- data sections ----
    void addData() {
        static const double reals[] = {0, 1, -1, 0.5, 2, 3, 7, 10, 31, 32, 100, 255, 1000, 65536, 1e9, -1e9,
                                       2147483648.0, -2147483649.0, 1e300, -0.0, INFINITY, -INFINITY, NAN, 1e-300};
        for (uint32_t k = 0, n = 1 + in_.below(10); k < n; ++k) {
            double v;
            // Now and then any 64 bits are taken as a double, which also reaches denormals and
            // unusual NaNs.
            if (in_.chance(32)) {
                uint64_t bits = in_.word() | uint64_t(in_.word()) << 32;
                std::memcpy(&v, &bits, sizeof v);
            } else {
                v = in_.pick(reals);
            }
            out_.addReal(v);
        }
        static const char* const texts[] = {"", "a", "Hello, world", "12.5", "-3E2", "\r\n", "x\ty", "abc\r",
                                            "1,5", "\xE9\xE8", "  spaced  ", "%s%n", "0x1F", "*.*", "C:\\X"};
        // Block 0 has to exist before the loop below adds texts to it.
        out_.addTextBlock(host::kEnglishLanguageId, 1252);
        if (in_.chance(40)) out_.addTextBlock(in_.chance(128) ? 5 : in_.word(), 1250);
        for (uint32_t k = 0, n = 1 + in_.below(10); k < n; ++k) {
            std::string t = in_.pick(texts);
            // A run of one byte, 0 to 39 long; the byte may be 0, which puts zeros inside the
            // text.
            if (in_.chance(40)) t.assign(in_.below(40), char(in_.byte()));
            out_.addText(0, t);
            // The second block is filled under the same index k, either with the same text or with
            // an empty one.
            if (out_.textBlockCount() > 1) out_.setText(1, k, in_.chance(128) ? t : "");
        }
        for (uint32_t k = 0, n = 1 + in_.below(4); k < n; ++k) out_.addBool(in_.byte() & 1);
        addMedia();
    }

    // Returns a packed image of w * h one-byte pixels, striped in two values.
    std::vector<uint8_t> packed(int32_t w, int32_t h) {
        if (in_.chance(16)) {  // not a valid stream at all
            std::vector<uint8_t> junk(in_.below(64));
            for (uint8_t& b : junk) b = in_.byte();
            return junk;
        }
        const int32_t n = w * h;
        std::vector<uint8_t> pixels(static_cast<size_t>(n));
        const uint8_t a = in_.byte(), b = in_.byte(), step = in_.byte();
        // Each stripe is 1 + step % 16 pixels long, counted across row ends. Step 2 gives runs of
        // 3, beginning with b: b b b a a a b b b.
        for (int32_t i = 0; i < n; ++i) pixels[size_t(i)] = (i / (1 + step % 16)) % 2 ? a : b;
        // The buffer starts at the bound for n pixels and is then cut to the length packImage
        // reports.
        std::vector<uint8_t> dst(pack::packImageBound(n));
        dst.resize(pack::packImage(dst.data(), pixels.data(), n, w));
        return dst;
    }

    // Icons are added before maps, because the cells of a map draw their icon index from the
    // number of icons present.
    void addMedia() {
        for (uint32_t k = 0, n = in_.below(4); k < n; ++k) out_.addIcon(packed(32, 32));
        for (uint32_t k = 0, n = in_.below(3); k < n; ++k) {
            // Sizes are usually 1 to 8, but a rare draw allows 0 to 63, so a map may have no cells
            // at all.
            const uint32_t w = in_.chance(8) ? in_.below(64) : 1 + in_.below(8);
            const uint32_t h = in_.chance(8) ? in_.below(64) : 1 + in_.below(8);
            std::vector<container::MapCell> cells(size_t(w) * h);
            // The range reaches past the icon count on purpose: with two icons the index runs from
            // 0 to 3, so some cells name an icon that is not there.
            for (auto& c : cells) c = {in_.below(out_.count(Section::Picture) + 2), in_.below(4)};
            out_.addMap(w, h, cells);
        }
        for (uint32_t k = 0, n = in_.below(3); k < n; ++k) {
            const uint32_t w = 1 + in_.below(64), h = 1 + in_.below(64);
            out_.addPicture(w, h, packed(int32_t(w), int32_t(h)));
        }
        for (uint32_t k = 0, n = in_.below(3); k < n; ++k) addSprite();
        for (uint32_t k = 0, n = in_.below(3); k < n; ++k) {
            container::SoundFormat f;
            f.bits = in_.chance(128) ? 8 : 16;
            f.channels = uint8_t(1 + in_.below(2));
            f.rate = in_.chance(200) ? 22050 : in_.word();
            // Gives 0 to 1515 bytes. The length is not rounded to whole samples, so 16-bit or
            // two-channel data may end in the middle of one.
            std::vector<uint8_t> data(in_.below(4) * 500 + in_.below(16));
            for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
            out_.addSound(f, data);
        }
        for (uint32_t k = 0, n = in_.below(2); k < n; ++k) {
            static const uint8_t midi[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                           'M', 'T', 'r', 'k', 0, 0, 0, 12, 0, 0x90, 60, 100,
                                           96, 0x80, 60, 0, 0, 0xFF, 0x2F, 0};
            std::vector<uint8_t> m(std::begin(midi), std::end(midi));
            // Changing a single byte leaves a file that is still almost intact, which gets further
            // into a reader than random bytes would.
            if (in_.chance(64)) m[in_.below(uint32_t(m.size()))] = in_.byte();
            out_.addMusic(m);
        }
        for (uint32_t k = 0, n = in_.below(3); k < n; ++k) out_.addPaletteEntry(in_.byte(), in_.byte(), in_.byte());
    }

    void addSprite() {
        container::SpriteHeader h;
        h.phases = 1 + in_.below(3);
        h.directions = 1 + in_.below(4);
        // The range includes h.phases itself, so all phases may be rest phases.
        h.restPhases = in_.below(h.phases + 1);
        h.width = uint16_t(1 + in_.below(48));
        h.height = uint16_t(1 + in_.below(48));
        h.delayMs = in_.below(4) * 50;
        h.level = in_.below(3);
        static const double steps[] = {1, 8, 0.5, 0, -1, 32, 1e9};
        h.stepsPerCell = in_.pick(steps);
        std::vector<std::vector<uint8_t>> phases;
        // One image for each pair of phase and direction, 12 at most, each packed for the width
        // and height in the header.
        for (uint32_t i = 0; i < h.phases * h.directions; ++i) phases.push_back(packed(h.width, h.height));
        out_.addSprite(h, phases);
    }

    // A data index of the kind's section, now and then out of range.
    int32_t dataIndexFor(int kind) {
        const uint32_t n = out_.count(kDataSection[kind]);
        // Yields -10 to 989, whatever the section holds.
        if (in_.chance(8)) return int32_t(in_.word() % 1000) - 10;
        // An empty section still gets index 0, which then refers to nothing.
        return int32_t(in_.below(n ? n : 1));
    }

    // ---- declarations ----
    void planFunctions() {
        // There is at least one function, so a call statement has something to call. Only the
        // number is fixed here; the other fields are filled in by addGlobals and addLocals.
        const uint32_t n = 1 + in_.below(4);
        for (uint32_t f = 0; f < n; ++f) functions_.push_back(Function{});
    }

    // GLOBAL: the functions first, then variables, some of them in lists.
    void addGlobals() {
        std::vector<Node> top;
        for (Function& f : functions_) {
            f.global = int32_t(countOf(top));
            Node d = element(47);
            d.r.dataSection = 3;
            top.push_back(d);
        }
        for (uint32_t k = 0, n = in_.below(12); k < n; ++k) {
            if (in_.chance(40)) {
                // The list will start at countOf(top), the index of the next record to be added;
                // listOf needs it to work out the positions of its variables.
                top.push_back(listOf(2, countOf(top)));
                continue;
            }
            const int kind = int(in_.below(kKinds));
            // Recorded before the push, while countOf(top) is still the index this variable is
            // about to get.
            globals_.push_back({2, countOf(top), kind});
            top.push_back(variable(kind));
        }
        // Definitions are the LOCAL roots in order, each one tree.
        for (size_t i = 0; i < functions_.size(); ++i) top[i].r.dataIndex = int32_t(i);
        emitForest(Section::Global, top);
    }

    Node variable(int kind) {
        Node v = element(kVariableType[kind]);
        v.r.dataSection = int32_t(kDataSection[kind]);
        v.r.dataIndex = dataIndexFor(kind);
        return v;
    }

    // A list of variables sharing one record; `first` is the list's index.
    Node listOf(int32_t section, int32_t first, std::vector<Declared>* into = nullptr) {
        Node list = element(56);
        Node size = element(255);
        const uint32_t digits = 1 + in_.below(2);
        for (uint32_t d = 0; d < digits; ++d) size.kids.push_back(element(17 + int32_t(in_.below(10))));
        // Has to happen before the position below is computed, since the extra element shifts the
        // variables by one.
        if (in_.chance(16)) size.kids.insert(size.kids.begin(), element(10));
        list.kids.push_back(size);
        // Skips the list itself, the size element and the children of that. A list at 5 with two
        // digits has its size at 6 and the digits at 7 and 8, so the first variable is at 5 + 2 +
        // 2 = 9.
        int32_t at = first + 2 + int32_t(size.kids.size());
        for (uint32_t k = 0, n = 1 + in_.below(3); k < n; ++k) {
            const int kind = int(in_.below(kKinds));
            (into ? *into : globals_).push_back({section, at, kind});
            Node v = variable(kind);
            list.kids.push_back(v);
            at += 1;
        }
        return list;
    }

    // Counts the records in the trees, children included. As emit() writes a node before its
    // children, this is also the index of the next root: a leaf and a node with two children give
    // 4.
    static int32_t countOf(const std::vector<Node>& nodes) {
        int32_t n = 0;
        for (const Node& k : nodes) n += 1 + countOf(k.kids);
        return n;
    }

    // LOCAL: one definition per function: parameters, result, locals.
    void addLocals() {
        std::vector<Node> top;
        for (size_t i = 0; i < functions_.size(); ++i) {
            Function& f = functions_[i];
            f.definition = countOf(top);
            Node d = element(47);
            d.r.dataSection = 4;
            d.r.dataIndex = int32_t(i);  // its body: PROGRAM root i
            // From here on, at is the index that the next child of d will get; each branch below
            // must advance it by the number of records it adds.
            int32_t at = f.definition + 1;
            Node in = element(53);
            for (uint32_t k = 0, n = in_.below(3); k < n; ++k) {
                const int kind = int(in_.below(kKinds));
                // The node in takes index at and its children follow. For a definition at 0, at is
                // 1 and two parameters land on 2 and 3; at then moves on by 3 to 4.
                f.parameters.push_back({3, at + 1 + int32_t(in.kids.size()), kind});
                in.kids.push_back(variable(kind));
            }
            // Without parameters the node is left out, and at must not move.
            if (!in.kids.empty()) {
                at += countOf({in});
                d.kids.push_back(in);
            }
            // The first function gets no result, so at least one function can be called only as a
            // statement.
            if (i > 0 && in_.chance(160)) {
                f.resultKind = int(in_.below(kKinds));
                Node outNode = element(54);
                outNode.kids.push_back(variable(f.resultKind));
                // The result sits one behind its wrapping node and is listed with the locals, so
                // bodies can read and assign it like a variable.
                locals_.push_back({3, at + 1, f.resultKind});
                at += 2;
                d.kids.push_back(outNode);
            }
            for (uint32_t k = 0, n = in_.below(4); k < n; ++k) {
                if (in_.chance(48)) {
                    Node list = listOf(3, at, &locals_);
                    at += countOf({list});
                    d.kids.push_back(list);
                    continue;
                }
                const int kind = int(in_.below(kKinds));
                locals_.push_back({3, at, kind});
                d.kids.push_back(variable(kind));
                at += 1;
            }
            // locals_ is one pool for all functions, so a body may also refer to parameters and
            // locals of another function.
            for (const Declared& p : f.parameters) locals_.push_back(p);
            top.push_back(d);
        }
        emitForest(Section::Local, top);
    }

    void addBodies() {
        std::vector<Node> top;
        for (size_t i = 0; i < functions_.size(); ++i) {
            Node body = element(47);
            // Stops adding statements when the input runs out. The body itself is pushed even if
            // empty, because root i must stay the body of function i.
            for (uint32_t k = 0, n = 1 + in_.below(6); k < n && !in_.empty(); ++k) body.kids.push_back(statement(0));
            top.push_back(body);
        }
        emitForest(Section::Program, top);
    }

    // ---- statements and expressions ----
    Node statement(int depth) {
        // The limits are tested before anything else is chosen; past them a statement is a single
        // element without children, which ends the recursion.
        ++elements_;
        if (depth >= kMaxDepth || elements_ > kMaxElements) return element(in_.chance(128) ? 9 : 73);
        // Draws 8 to 11 go to the default, so about a third of the statements come from the
        // catalogue.
        switch (in_.below(12)) {
            case 0: {
                // The children follow in a fixed order: the logic expression in its wrapper, one
                // block, and in about half the cases a second block.
                Node n = element(2);
                n.kids.push_back(holding(3, expression(Context::Logic, depth + 1)));
                n.kids.push_back(block(4, depth));
                if (in_.chance(128)) n.kids.push_back(block(5, depth));
                return n;
            }
            case 1: {
                Node n = element(6);
                n.kids.push_back(holding(7, expression(Context::Logic, depth + 1)));
                n.kids.push_back(block(8, depth));
                return n;
            }
            case 2: {
                Node n = element(247);
                n.kids.push_back(holding(248, expression(Context::Number, depth + 1)));
                n.kids.push_back(block(8, depth));
                return n;
            }
            case 3: return caseOf(depth);
            case 4: return call(-1, depth);
            case 5: case 6: return assignment(depth);
            case 7: {
                Node n = element(in_.chance(128) ? 122 : 9);
                if (n.r.typeId == 122 && in_.chance(128)) n.kids.push_back(expression(Context::Number, depth + 1));
                return n;
            }
            default: return fromCatalogue(Context::Command, depth);
        }
    }

    // The child is moved in, not copied. deepChain() relies on that: with copies, each new level
    // would duplicate the whole chain below it.
    Node holding(int32_t type, Node child) {
        Node n = element(type);
        n.kids.push_back(std::move(child));
        return n;
    }

    Node block(int32_t type, int depth) {
        Node n = element(type);
        for (uint32_t k = 0, m = in_.below(4); k < m; ++k) n.kids.push_back(statement(depth + 1));
        return n;
    }

    Node caseOf(int depth) {
        static const Context selectors[] = {Context::Number, Context::Logic, Context::Text, Context::Icon,
                                            Context::Map, Context::Sprite, Context::Sound};
        // One context serves the selector and all the values compared with it, so their types
        // normally agree.
        const Context c = in_.pick(selectors);
        Node n = element(11);
        n.kids.push_back(holding(12, expression(c, depth + 1)));
        for (uint32_t k = 0, m = in_.below(3); k < m; ++k) {
            Node on = element(13);
            for (uint32_t v = 0, w = 1 + in_.below(2); v < w; ++v) on.kids.push_back(holding(14, expression(c, depth + 1)));
            on.kids.push_back(statement(depth + 1));
            n.kids.push_back(on);
        }
        if (in_.chance(128)) n.kids.push_back(block(15, depth));
        return n;
    }

    // Collects the variables of the wanted kind, plus about one in 64 of the others so that types
    // sometimes clash. Returns null if nothing fits. The pointer stays valid because globals_ and
    // locals_ no longer grow once bodies are being built.
    const Declared* pickVariable(int kind) {
        std::vector<const Declared*> fit;
        for (const auto* list : {&globals_, &locals_})
            for (const Declared& d : *list)
                if (d.kind == kind || in_.chance(4)) fit.push_back(&d);
        return fit.empty() ? nullptr : fit[in_.below(uint32_t(fit.size()))];
    }

    void refer(Node& n, const Declared& d) {
        n.r.refSection = d.refSection;
        n.r.refIndex = d.index;
        // Occasionally the index is replaced by one from -2 to 61, which may name a record that is
        // no variable, or none at all.
        if (in_.chance(6)) n.r.refIndex = int32_t(in_.word() % 64) - 2;
    }

    Node assignment(int depth) {
        const int kind = int(in_.below(kKinds));
        Node n = element(kVariableType[kind]);
        // If no variable fits, the element is still built and keeps the reference fields of a
        // fresh record.
        if (const Declared* d = pickVariable(kind)) refer(n, *d);
        n.kids.push_back(expression(kContextOfKind[kind], depth + 1));
        return n;
    }

    // A call of function f (-1: any); in an expression, of its result.
    Node call(int kindWanted, int depth) {
        std::vector<const Function*> fit;
        for (const Function& f : functions_)
            if (kindWanted < 0 || f.resultKind == kindWanted) fit.push_back(&f);
        Node n = element(47);
        // With no matching function the call stays a bare element, without reference or arguments.
        if (fit.empty()) return n;
        const Function& f = *fit[in_.below(uint32_t(fit.size()))];
        // A call usually names the declaration in GLOBAL, and sometimes the definition in LOCAL
        // directly.
        n.r.refSection = in_.chance(24) ? 3 : 2;
        n.r.refIndex = n.r.refSection == 2 ? f.global : f.definition;
        for (const Declared& p : f.parameters) {
            // Leaves out some arguments, so calls with missing parameters occur as well.
            if (in_.chance(48)) continue;
            Node arg = element(kVariableType[p.kind]);
            arg.r.refSection = 3;
            arg.r.refIndex = p.index;
            arg.kids.push_back(expression(kContextOfKind[p.kind], depth + 1));
            n.kids.push_back(arg);
        }
        return n;
    }

    Node number() {
        Node n = element(16);
        if (in_.chance(32)) n.kids.push_back(element(10));
        for (uint32_t k = 0, m = 1 + in_.below(3); k < m; ++k) {
            const uint8_t b = in_.byte();
            // One byte picks the element: below 12 gives 27, 12 to 19 gives 28, and the rest give
            // 17 to 26. For b 25 that is 17 + 5 = 22.
            n.kids.push_back(element(b < 12 ? 27 : b < 20 ? 28 : 17 + b % 10));
        }
        return n;
    }

    Node expression(Context c, int depth) {
        ++elements_;
        const int kind = kindOf(c);
        const bool deep = depth >= kMaxDepth || elements_ > kMaxElements;
        // One byte splits the cases: below 60 a literal or variable, 60 to 74 a call, 255 a deep
        // chain for logic and numbers, otherwise the catalogue. A context without a kind skips the
        // first two, and when deep is set a context with a kind ends in the first.
        const uint8_t choice = in_.byte();
        if (kind >= 0 && (choice < 60 || deep)) {
            if (c == Context::Number && (deep || choice < 30)) return number();
            if (c == Context::Logic && deep) return element(in_.chance(128) ? 65 : 66);
            if (c == Context::Text && (deep || choice < 30)) {
                Node t = element(64);
                // The range includes the count itself, so the index can lie one above the last
                // text.
                t.r.nameIndex = int32_t(in_.below(out_.count(Section::Text) + 1));
                return t;
            }
            Node v = element(kVariableType[kind]);
            if (const Declared* d = pickVariable(kind)) refer(v, *d);
            return v;
        }
        if (kind >= 0 && choice < 75) return call(kind, depth);
        if (choice == 255 && (c == Context::Logic || c == Context::Number)) return deepChain(c);
        return fromCatalogue(c, depth);
    }

    // Far deeper than the generator otherwise goes: not(not(...)) or
    // add(add(...)), a few hundred to a few thousand levels.
    Node deepChain(Context c) {
        Node n = c == Context::Logic ? element(65) : number();
        // Gives 200 to 4264 levels. The chain is built from the inside out in a loop, so only the
        // code that later walks it has to recurse.
        const uint32_t levels = 200 + in_.below(255) * 16;
        for (uint32_t k = 0; k < levels; ++k) n = holding(c == Context::Logic ? 38 : 39, std::move(n));
        return n;
    }

    // An element that compiles in c, with children its form asks for.
    Node fromCatalogue(Context c, int depth) {
        const auto candidates = compiler::elementsIn(c);
        if (candidates.empty()) return element(0);
        // Two bytes are drawn, so that entries beyond the first 256 can be reached too.
        const compiler::ElementType& t = *candidates[(in_.byte() | in_.byte() << 8) % candidates.size()];
        // The form is used without a null check: elementsIn(c) must list only elements that have a
        // form in c.
        const compiler::Form& form = *t.form(c);
        Node n = element(t.id);
        switch (form.pattern) {
            case Pattern::Operand:
                if (!form.operandOptional || in_.chance(200)) n.kids.push_back(operand(form.operand, depth));
                break;
            case Pattern::Parameters:
                for (const compiler::Parameter& p : form.params()) {
                    // Some parameters are dropped whether the form needs them or not, so
                    // incomplete elements reach the compiler.
                    if (in_.chance(24)) continue;
                    Node child = element(p.typeId);
                    if (p.type == ValueType::Statements) {
                        for (uint32_t k = 0, m = in_.below(3); k < m; ++k) child.kids.push_back(statement(depth + 1));
                    } else {
                        child.kids.push_back(operand(p.type, depth));
                    }
                    n.kids.push_back(child);
                }
                break;
            case Pattern::Block:
                for (uint32_t k = 0, m = 1 + in_.below(4); k < m; ++k) n.kids.push_back(operand(form.operand, depth));
                break;
            case Pattern::Variable:
                // Kind 6 is the sprite entry of the tables at the top; this number has to change
                // with their order.
                if (const Declared* d = pickVariable(6)) refer(n, *d);
                // Only as a command does the element carry a value; in an expression it has no
                // children.
                if (c == Context::Command) n.kids.push_back(operand(form.operand, depth));
                break;
            case Pattern::Literal:
                // Section and index are drawn without regard to what the sections hold.
                n.r.dataSection = int32_t(in_.below(16));
                n.r.dataIndex = int32_t(in_.below(8));
                break;
            default:
                break;
        }
        if (in_.chance(4)) n.r.flags |= 0x10;  // switched off
        return n;
    }

    Node operand(ValueType t, int depth) {
        if (t == ValueType::Statements) return statement(depth + 1);
        const Context c = contextOf(t);
        // A type that maps to Command cannot be built as an expression here, so a number takes its
        // place.
        return c == Context::Command ? number() : expression(c, depth + 1);
    }

    // ---- records ----
    void emitForest(Section forest, const std::vector<Node>& top) {
        for (size_t k = 0; k < top.size(); ++k) emit(forest, top[k], k + 1 < top.size());
    }
    // Writes the record and then its children, depth first. The indexes computed through countOf()
    // and listOf() depend on this order.
    void emit(Section forest, const Node& n, bool sibling) {
        ElementRecord r = n.r;
        r.flags |= (n.kids.empty() ? 0 : container::kFlagHasChildren) | (sibling ? container::kFlagHasSibling : 0);
        // Works on the copy r and after the flags are set. corrupt() does not touch the flags, so
        // the nesting of the forest stays as built.
        if (in_.chance(3)) corrupt(r);
        out_.addElement(forest, r);
        for (size_t k = 0; k < n.kids.size(); ++k) emit(forest, n.kids[k], k + 1 < n.kids.size());
    }

    // One field of a record set to a value the generator would not choose:
    // small numbers near the tables' sizes, negative ones, and the extremes.
    void corrupt(ElementRecord& r) {
        static const int32_t values[] = {-1, 0, 1, 2, 3, 4, 5, 7, 15, 16, 63, 255, 256, 1000, INT32_MAX, INT32_MIN};
        const int32_t v = in_.chance(200) ? in_.pick(values) : int32_t(in_.word());
        switch (in_.below(6)) {
            case 0: r.refSection = in_.chance(128) ? int32_t(in_.below(5)) : v; break;
            case 1: r.refIndex = v; break;
            case 2: r.dataSection = in_.chance(128) ? int32_t(in_.below(16)) : v; break;
            case 3: r.dataIndex = v; break;
            case 4: r.nameIndex = v; break;
            default: r.typeId = in_.chance(200) ? int32_t(in_.below(800)) : v; break;
        }
    }

    // Held by reference, so the Bytes object must outlive the generator; all decisions draw from
    // this one stream in turn.
    Bytes& in_;
    ContainerBuilder out_;
    std::vector<Function> functions_;
    std::vector<Declared> globals_, locals_;
    // Not reset between bodies, so the limit applies to the program as a whole and later functions
    // may be left with single elements.
    int elements_ = 0;
};

}  // namespace

std::vector<uint8_t> generateProgram(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    return Generator(in).build();
}

// Looks only at the first four bytes; the size test comes first to keep memcmp within the data.
// True does not mean that the rest is well formed.
bool isContainer(const uint8_t* data, size_t size) {
    return size >= 4 && (std::memcmp(data, container::kMagicKes.data(), 4) == 0 ||
                         std::memcmp(data, container::kMagicRel.data(), 4) == 0);
}

}  // namespace kesto::fuzz
