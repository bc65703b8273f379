// Assembler: lowers the syntax tree into element records and section items
// and writes them through the container builder.
//
// Allocation order (the disassembler relies on it): items written in place
// are numbered in source order, records in pre-order; within one record the
// name comes before the data. An item written in place takes the lowest
// index that no `item SECTION #k` claims and that is still free.
#include "asm/assembler.h"

#include <charconv>
#include <cstring>
#include <deque>
#include <fstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <map>
#include <span>
#include <sstream>

#include "asm/assets.h"
#include "asm/code_pages.h"
#include "asm/element_names.h"
#include "asm/languages.h"
#include "asm/name_table.h"
#include "asm/parser.h"
#include "container/writer.h"
#include "host/utf8.h"

namespace kesto::kasm {

namespace {

using container::ElementRecord;

using Decl = Declared;

// One scope of the assembler's name table.
class Scope {
public:
    // Only a pointer and an id are held, so a copy means the same scope, and the table has to
    // outlive both.
    explicit Scope(NameTable& table) : table_(&table), id_(table.newScope()) {}
    bool declare(std::string_view name, Decl d) { return table_->declare(id_, name, d); }
    const Decl* find(std::string_view name) const { return table_->find(id_, name); }

private:
    NameTable* table_;
    uint32_t id_;
};

// One item as converted from its value.
struct ItemSlot {
    std::vector<uint8_t> bytes;              // every section but TEXT
    std::vector<std::string> texts;          // TEXT: one entry per language block
};

// The items of one section by index, as they are given (in any order):
// their bytes one after the other, and where each lies. TEXT items go
// straight into the builder; only which are given is kept here.
class ItemTable {
public:
    std::size_t size() const { return given_.size(); }
    bool given(std::size_t k) const { return k < given_.size() && given_[k]; }
    // An index past the end first fills the gap with entries marked not given: giving 3 into an
    // empty table makes size() 4 with only 3 present. Giving an index twice would leave the old
    // bytes behind unused; claim and nextFree keep that from happening.
    void give(std::size_t k, std::span<const uint8_t> bytes) {
        if (given_.size() <= k) {
            given_.resize(k + 1, false);
            where_.resize(k + 1);
        }
        given_[k] = true;
        // An offset is kept, not a pointer, because bytes_ moves as it grows.
        where_[k] = {bytes_.size(), bytes.size()};
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    // An index that is not given yields an empty span, just like an item of no bytes; given()
    // tells them apart. The span points into bytes_ and may dangle after the next give.
    std::span<const uint8_t> bytes(std::size_t k) const {
        return given(k) ? std::span<const uint8_t>(bytes_).subspan(where_[k].first, where_[k].second)
                        : std::span<const uint8_t>();
    }

private:
    std::vector<bool> given_;
    std::deque<std::pair<std::size_t, std::size_t>> where_;  // offset and size in bytes_
    std::vector<uint8_t> bytes_;
};

// forestSlot and kForests undo each other only while the three section numbers are consecutive in
// this order. The slots 0 to 2 index the per-forest arrays.
constexpr int kForests[3] = {kGlobal, kLocal, kProgram};
int forestSlot(int forest) { return forest - kGlobal; }

// Builds the text a function gets as its name when the source gives none. The units are not marked
// raw, so they go through the code page like written text.
Value labelText(const std::string& label, SourcePos pos) {
    Value v;
    v.kind = Value::Kind::Text;
    v.pos = pos;
    TextVariant tv;
    tv.pos = pos;
    for (char c : label) tv.units.push_back({static_cast<uint8_t>(c), false, pos});
    v.variants.push_back(std::move(tv));
    return v;
}

// Holds the state of one assembly and has to be driven in order: declareItem for every top item,
// startLowering, lowerItem for the same items in the same order, finish, then
// takeProgramPositions. The first round hands out record indices and notes claimed item indices;
// the second appends the records and comes to the same numbers because both walk the nodes in
// pre-order. A change to which records lowering makes, or in what order, needs the same change in
// declareIn and declareFunc, or references lead to the wrong records.
class Assembler {
public:
    // `file` holds the declarations of the whole file (languages, format);
    // the items come one at a time, first all to declare, then all to lower.
    Assembler(const SourceFile& file, const std::filesystem::path& path, Diagnostics& diags)
        : file_(file), path_(path), diags_(diags) {}

    // Moves the positions out, so it is to be called once, after the last item is lowered.
    SourcePositions takeProgramPositions() { return std::move(programPositions_); }

    // Labels get their record indices before anything is lowered, so uses
    // may come before declarations (calls of later functions).
    void declareItem(const TopItem& item) {
        // PROGRAM records get no index ahead of time: no label lookup leads to them, and lowerFunc
        // reads the current count when it needs one.
        switch (item.kind) {
            case TopItem::Kind::Global: declareIn(item.node, globalCount_, globals_); break;
            case TopItem::Kind::Local: declareIn(item.node, localCount_, looseLocals_); break;
            case TopItem::Kind::Program: break;
            case TopItem::Kind::Pool: claim(item.pool); break;
            case TopItem::Kind::Func: declareFunc(item.func, globalCount_, localCount_); break;
        }
    }

    // Has to come before the first lowered text, because textItem sizes and encodes its result by
    // blocks_.
    void startLowering() { setUpLanguages(); }
    void lowerItem(const TopItem& item) { lowerTop(item); }

    // The element records go to temporary files as they are made.
    void spillRecords() { out_.spillElementSections(); }

    // The container, through `write` when given (empty then).
    std::vector<uint8_t> finish(bool rel, const container::ContainerBuilder::Sink* write, bool& written) {
        // Still changes flags of records in the builder, so it has to run before the container is
        // put together.
        finishLinks();
        // The records hold all the container needs: the scopes go before the
        // container is put together.
        decltype(funcScopes_)().swap(funcScopes_);
        // Swapping with an empty temporary gives the memory back, which clear() need not do. The
        // pointers held here dangle as soon as funcScopes_ is emptied, so no name may be looked up
        // from here on.
        decltype(calleeScope_)().swap(calleeScope_);
        names_.clear();
        // Either the option or the file itself can ask for rel. When build fails, its message is
        // in diags_ and `written` stays untouched.
        if (!build(rel || file_.rel)) return {};
        if (write) {
            written = out_.finish(*write);
            return {};
        }
        return out_.finish();
    }

private:
    const SourceFile& file_;
    std::filesystem::path path_;
    Diagnostics& diags_;

    // The container as it is made: element records go straight into their
    // forests, and the few later changes are made there in place.
    container::ContainerBuilder out_;
    SourcePositions programPositions_;  // where each PROGRAM record was written
    std::vector<std::pair<int32_t, uint32_t>> links_[3];  // records with an explicit `links`, in order

    static container::Section forestSection(int fs) { return static_cast<container::Section>(kForests[fs]); }
    int32_t recordCount(int fs) const { return static_cast<int32_t>(out_.count(forestSection(fs))); }
    ElementRecord record(int fs, int32_t i) const { return out_.element(forestSection(fs), static_cast<uint32_t>(i)); }
    // record() returns a copy, so the change takes effect only through replaceElement.
    void addFlags(int fs, int32_t i, uint32_t bits) {
        ElementRecord r = record(fs, i);
        r.flags |= bits;
        out_.replaceElement(forestSection(fs), static_cast<uint32_t>(i), r);
    }
    // Records without a parent, in order, one list per forest; finishLinks joins them as siblings.
    std::vector<int32_t> topLevel_[3];
    // Indexed by section number, as are the three arrays below.
    ItemTable items_[16];
    std::vector<bool> claimed_[16];
    std::vector<SourcePos> claimPos_[16];
    // Where nextFree goes on searching. It only moves forward, which works because an index once
    // claimed or given does not become free again during lowering.
    std::size_t cursor_[16] = {};
    std::vector<std::string> imports_;
    std::vector<LanguageSpec> blocks_;
    // Filled while icons are lowered, so a map file can name only icons that stand before it in
    // the source.
    std::map<std::string, int32_t> iconLabels_;

    // Has to stand before the scopes below: members are built in this order, and each Scope takes
    // its id from the table at once.
    NameTable names_;
    Scope globals_{names_};
    // Shared by all loose LOCAL items: their labels must differ from one another but may repeat a
    // GLOBAL label or one inside a function.
    Scope looseLocals_{names_};
    int32_t globalCount_ = 0, localCount_ = 0;  // records declared so far
    std::deque<Scope> funcScopes_;             // in source order of the functions (kept in place)
    // Points into funcScopes_. That is a deque because emplace_back leaves its earlier elements
    // where they are; in a growing vector these pointers would dangle.
    std::vector<const Scope*> calleeScope_;    // GLOBAL index of a function -> its locals

    // Null for a negative index, for one past the end and for a GLOBAL record that is not a
    // function.
    const Scope* calleeOf(int32_t global) const {
        return global >= 0 && std::size_t(global) < calleeScope_.size() ? calleeScope_[std::size_t(global)] : nullptr;
    }

    // Keeps the first message only; later ones are dropped, so callers still have to stop by their
    // return value or by diags_.any().
    void error(SourcePos pos, std::string msg) {
        if (!diags_.any()) diags_.error(pos, std::move(msg));
    }

    // ---- declarations ----

    // The builder takes each text as it is written, so it has the blocks first.
    void setUpLanguages() {
        // A list given as empty (languages none) stays empty, and then only empty texts without a
        // language are accepted. A file that says nothing about languages gets one English block.
        if (file_.languagesGiven) {
            blocks_ = file_.languages;
        } else {
            blocks_.push_back({{}, kEnglishId, kDefaultCodePage});
        }
        for (const auto& bl : blocks_) out_.addTextBlock(bl.id, bl.codePage);
    }

    static int32_t countRecords(const Node& n) {
        int32_t c = 1;
        for (const auto& ch : n.children) c += countRecords(ch);
        return c;
    }

    // Numbers nodes in pre-order and counts those without a label too, because each becomes a
    // record. From counter 5, a node with two leaf children gets 5, and they get 6 and 7. Children
    // share the scope of their parent, so a label may not be repeated at a deeper level either.
    void declareIn(const Node& n, int32_t& counter, Scope& scope) {
        int32_t index = counter++;
        if (!n.label.empty() && n.type) {
            if (!scope.declare(n.label, Decl{index, *n.type})) error(n.pos, quote(n.label) + " is already declared");
        }
        for (const auto& ch : n.children) declareIn(ch, counter, scope);
    }

    // Counts the records that lowerFunc will make: one in GLOBAL, and in LOCAL the root, a group
    // record with its entries for params and for results, and the locals. With l at 10, params a
    // and b, result c and local d, the root is 10, the params group 11, a 12, b 13, the results
    // group 14, c 15 and d 16.
    void declareFunc(const FuncDecl& f, int32_t& g, int32_t& l) {
        if (!globals_.declare(f.label, Decl{g, types::kFunction}))
            return error(f.pos, quote(f.label) + " is already declared");
        Scope& scope = funcScopes_.emplace_back(names_);
        if (calleeScope_.size() <= std::size_t(g)) calleeScope_.resize(std::size_t(g) + 1, nullptr);
        calleeScope_[std::size_t(g)] = &scope;
        ++g;
        ++l;  // the root of the local definition
        for (const auto* part : {&f.params, &f.results}) {
            // An absent list makes no group record, but one that is given and empty does;
            // lowerFunc makes the same test.
            if (!*part) continue;
            ++l;
            for (const auto& p : **part) declareIn(p, l, scope);
        }
        for (const auto& n : f.locals) declareIn(n, l, scope);
    }

    // Collects the explicit indices of the whole file before lowering, so that a value written in
    // place cannot take an index that a later item asks for.
    void claim(const PoolItem& p) {
        if (!p.index) return;
        if (*p.index > INT32_MAX) return error(p.pos, "item index too large");
        auto k = static_cast<std::size_t>(*p.index);
        auto& c = claimed_[p.section];
        if (c.size() <= k) {
            c.resize(k + 1, false);
            claimPos_[p.section].resize(k + 1);
        }
        if (c[k]) return error(p.pos, "item #" + std::to_string(k) + " of " + std::string(sectionKeyword(p.section)) + " is given twice");
        c[k] = true;
        claimPos_[p.section][k] = p.pos;
    }

    // ---- items ----

    bool isClaimed(int section, std::size_t k) const {
        return k < claimed_[section].size() && claimed_[section][k];
    }

    void give(int section, std::size_t k, const ItemSlot& item) {
        if (section != kText) return items_[section].give(k, item.bytes);
        // addText appends, so reaching index 3 with one text present adds 1, 2 and 3; those
        // between wait for their own give, and checkNoGaps reports any that stay without one.
        items_[kText].give(k, {});
        while (out_.count(container::Section::Text) <= k) out_.addText();
        for (std::size_t bl = 0; bl < item.texts.size(); ++bl)
            if (!item.texts[bl].empty())
                out_.setText(static_cast<uint32_t>(bl), static_cast<uint32_t>(k), item.texts[bl]);
    }

    // With #0 and #2 claimed, three values written in place get 1, 3 and 4. The cursor stays on
    // the index returned, so the same one comes back until give marks it.
    int32_t nextFree(int section) {
        std::size_t& c = cursor_[section];
        while (isClaimed(section, c) || items_[section].given(c)) ++c;
        return static_cast<int32_t>(c);
    }

    // Places a value into its section; returns the item index, -1 on error.
    int32_t place(int section, const Value& v) {
        // A reference takes up no index. Its number is passed on as it is, since the item it means
        // may come later.
        if (v.kind == Value::Kind::ItemRef) {
            if (v.integer > INT32_MAX) {
                error(v.pos, "item index too large");
                return -1;
            }
            return static_cast<int32_t>(v.integer);
        }
        int32_t k = nextFree(section);
        ItemSlot s;
        // Conversion comes before give, so a value that fails leaves no item behind.
        if (!convert(section, v, s)) return -1;
        give(section, static_cast<std::size_t>(k), s);
        return k;
    }

    // Fills out.texts for TEXT and out.bytes for the other sections, the split that give relies
    // on.
    bool convert(int section, const Value& v, ItemSlot& out) {
        switch (section) {
            case kReal: return realItem(v, out.bytes);
            case kText: return textItem(v, out.texts);
            case kBool:
                if (v.kind != Value::Kind::Bool) return fail(v.pos, "expected true, false or byte N");
                out.bytes.push_back(static_cast<uint8_t>(v.integer));
                return true;
            case kIcons: case kMaps: case kPictures: case kSprites: case kSounds: case kMusic: case kPalette:
                return mediaItem(section, v, out.bytes);
            default:
                return fail(v.pos, "no values can be written into this section");
        }
    }

    bool fail(SourcePos pos, std::string msg) {
        error(pos, std::move(msg));
        return false;
    }

    bool realItem(const Value& v, std::vector<uint8_t>& out) {
        uint64_t bits = 0;
        if (v.kind == Value::Kind::Bits) {
            // Bits carries the 64-bit pattern itself, so a value such as a NaN with a payload is
            // kept exactly.
            bits = static_cast<uint64_t>(v.integer);
        } else if (v.kind == Value::Kind::Number) {
            double d = 0;
            const char* b = v.number.data();
            const char* e = b + v.number.size();
            auto [p, ec] = std::from_chars(b, e, d);
            // The whole string has to be used up: from_chars alone would take 1.5x as 1.5.
            if (ec != std::errc() || p != e) return fail(v.pos, "not a number: " + quote(v.number));
            std::memcpy(&bits, &d, sizeof bits);
        } else {
            return fail(v.pos, "expected a number");
        }
        // Low byte first, whatever the host's own order: 1.0 has the bits 0x3FF0000000000000 and
        // becomes 00 00 00 00 00 00 F0 3F.
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        return true;
    }

    // An explicit block number is tried first, then the case of no language, which means block 0,
    // then the language name. Each -1 comes with a reported error.
    int32_t blockOf(const TextVariant& tv) {
        if (tv.block >= 0) {
            if (static_cast<std::size_t>(tv.block) >= blocks_.size()) {
                error(tv.pos, "there is no language block @" + std::to_string(tv.block));
                return -1;
            }
            return tv.block;
        }
        if (tv.language.empty()) {
            if (blocks_.empty()) error(tv.pos, "a text needs a language block (languages none)");
            return blocks_.empty() ? -1 : 0;
        }
        const LanguageRow* row = languageByName(tv.language);
        if (!row) {
            error(tv.pos, "unknown language " + quote(tv.language));
            return -1;
        }
        // The first block with the language's id wins; a second block of the same language can be
        // reached by its number only.
        for (std::size_t b = 0; b < blocks_.size(); ++b)
            if (blocks_[b].id == row->id) return static_cast<int32_t>(b);
        error(tv.pos, "language " + quote(tv.language) + " is not among the declared languages");
        return -1;
    }

    bool textItem(const Value& v, std::vector<std::string>& out) {
        if (v.kind != Value::Kind::Text) return fail(v.pos, "expected a text");
        // One entry per block, left empty where no variant is given, so that give can match texts
        // to blocks by position.
        out.assign(blocks_.size(), {});
        std::vector<bool> given(blocks_.size(), false);
        for (const auto& tv : v.variants) {
            // Without language blocks an empty, untagged text still makes an item; blockOf would
            // refuse it.
            if (blocks_.empty() && tv.units.empty() && tv.block < 0 && tv.language.empty()) continue;
            int32_t b = blockOf(tv);
            if (b < 0) return false;
            if (given[b]) return fail(tv.pos, "this text already has a variant for that language block");
            given[b] = true;
            if (!encode(tv, blocks_[b], out[b])) return false;
        }
        return true;
    }

    // A raw byte goes out untouched. Any other unit is a character that the block's code page must
    // have, so the same text can pass in one block and fail in another.
    bool encode(const TextVariant& tv, const LanguageSpec& block, std::string& out) {
        const CodePage& cp = codePage(block.codePage);
        for (const auto& u : tv.units) {
            if (u.rawByte) {
                out += static_cast<char>(u.value);
                continue;
            }
            auto b = cp.encode(u.value);
            if (!b) {
                return fail(u.pos, "character " + quote(host::utf8Of(u.value)) + " cannot be written in code page " +
                                       std::to_string(block.codePage) + " (write it as \\xNN)");
            }
            out += static_cast<char>(*b);
        }
        return true;
    }

    // ---- assets ----

    std::optional<std::string> pathArg(const Value& call, std::size_t i) {
        // The path has to be a text with exactly one variant; with several there would be no
        // single file to open.
        if (i >= call.args.size() || call.args[i].kind != Value::Kind::Text || call.args[i].variants.size() != 1) {
            error(call.pos, call.importer + " needs a file name as argument " + std::to_string(i + 1));
            return std::nullopt;
        }
        std::string s;
        // Characters become UTF-8 here, not bytes of a language block's code page; raw bytes stay
        // as written.
        for (const auto& u : call.args[i].variants[0].units) s += u.rawByte ? std::string(1, char(u.value)) : host::utf8Of(u.value);
        return s;
    }

    bool numberArg(const Value& call, std::size_t i, double& out) {
        // A missing argument is no error: out keeps the default that the caller put there.
        if (i >= call.args.size()) return true;
        const Value& a = call.args[i];
        std::vector<uint8_t> bytes;
        if (a.kind != Value::Kind::Number) return fail(a.pos, "expected a number");
        auto [p, ec] = std::from_chars(a.number.data(), a.number.data() + a.number.size(), out);
        if (ec != std::errc() || p != a.number.data() + a.number.size()) return fail(a.pos, "not a number: " + quote(a.number));
        return true;
    }

    bool mediaItem(int section, const Value& v, std::vector<uint8_t>& out) {
        // Hex is taken byte for byte as the finished item, whichever of these sections it is for.
        if (v.kind == Value::Kind::Hex) {
            out = v.bytes;
            return true;
        }
        if (v.kind != Value::Kind::Import) return fail(v.pos, "expected hex \"...\" or an asset such as png(\"file.png\")");
        assets::AssetResult r;
        // The importer has to suit the section: png serves icons and pictures, each through its
        // own import function, while wav for a picture falls through to the last branch and fails.
        const std::string& f = v.importer;
        auto path = pathArg(v, 0);
        if (!path) return false;
        if (section == kIcons && f == "png") {
            r = assets::importIcon(path_, *path);
        } else if (section == kPictures && f == "png") {
            r = assets::importPicture(path_, *path);
        } else if (section == kSprites && f == "sheet") {
            if (!spriteSheet(v, *path, r)) return false;
        } else if (section == kSounds && f == "wav") {
            r = assets::importSound(path_, *path);
        } else if (section == kMusic && f == "midi") {
            r = assets::importMusic(path_, *path);
        } else if (section == kMaps && f == "mapfile") {
            // Gives the map importer the index of a named icon, or -1 for a name not known so far.
            r = assets::importMapFile(path_, *path, [this](std::string_view name) {
                auto it = iconLabels_.find(std::string(name));
                return it == iconLabels_.end() ? -1 : it->second;
            });
        } else {
            return fail(v.pos, "no asset " + quote(f) + " for section " + std::string(sectionKeyword(section)));
        }
        if (!r.ok()) return fail(v.pos, r.error.message);
        out = std::move(r.item);
        return true;
    }

    // sheet("file.png", phases, directions, rest phases, delay, level, steps per cell)
    bool spriteSheet(const Value& v, const std::string& path, assets::AssetResult& r) {
        assets::SpriteOptions o;
        // Starts from the defaults, so sheet("a.png", 4) sets phases alone. Argument 0 is the
        // path, hence the i + 1 below and the limit of 7 for six numbers.
        double vals[6] = {double(o.phases), double(o.directions), double(o.restPhases), double(o.delay),
                          double(o.level), o.stepsPerCell};
        if (v.args.size() > 7) return fail(v.pos, "sheet takes at most 7 arguments");
        for (std::size_t i = 0; i < 6; ++i)
            if (!numberArg(v, i + 1, vals[i])) return false;
        // Has to come before the casts, since converting a double outside the range of int32_t is
        // undefined; 1e9 lies well within it. The negated form also refuses a NaN, for which both
        // comparisons are false. The casts cut off fractions: 2.9 becomes 2.
        for (int i = 0; i < 5; ++i)
            if (!(vals[i] >= -1e9 && vals[i] <= 1e9)) return fail(v.pos, "sprite option out of range");
        o.phases = static_cast<int32_t>(vals[0]);
        o.directions = static_cast<int32_t>(vals[1]);
        o.restPhases = static_cast<int32_t>(vals[2]);
        o.delay = static_cast<int32_t>(vals[3]);
        o.level = static_cast<int32_t>(vals[4]);
        o.stepsPerCell = vals[5];
        std::string bad = assets::checkSpriteOptions(o);
        if (!bad.empty()) return fail(v.pos, bad);
        r = assets::importSpriteSheet(path_, path, o);
        return true;
    }

    // ---- records ----

    bool resolveName(const Node& n, int forest, const Scope* local, int32_t parentRec, ElementRecord& r) {
        // The parent can be read back from the builder because lower adds a record before it goes
        // on to the children. parentRecord holds the copy that `parent` points to.
        ElementRecord parentRecord;
        const ElementRecord* parent = nullptr;
        if (parentRec >= 0) {
            parentRecord = record(forestSlot(forest), parentRec);
            parent = &parentRecord;
        }
        if (n.namedArg) {
            // An argument of a call is looked up in the called function's own scope, and its
            // reference leads to the LOCAL record found there. The callee may stand later in the
            // source, because its scope was filled in the first round.
            if (parent && forest == kProgram && parent->typeId == types::kFunction && parent->refSection == kGlobal) {
                if (const Scope* callee = calleeOf(parent->refIndex)) {
                    if (const Decl* d = callee->find(n.name)) {
                        r.typeId = d->type;
                        r.refSection = kLocal;
                        r.refIndex = d->index;
                        return true;
                    }
                    return fail(n.pos, "the called function has no parameter " + quote(n.name));
                }
            }
            // Under a parent that is not such a call, the name is taken as a parameter of the
            // parent's type; without a parent it is tried as an element name.
            auto id = parent ? parameterByName(parent->typeId, n.name) : elementByName(n.name);
            if (id) {
                r.typeId = *id;
                return true;
            }
            return fail(n.pos, "unknown parameter " + quote(n.name));
        }
        if (forest == kProgram) {
            // A local hides a global of the same name, and either hides an element name. A PROGRAM
            // item outside a function has a null local, which the test of s skips.
            for (const Scope* s : {local, static_cast<const Scope*>(&globals_)}) {
                const Decl* d = s ? s->find(n.name) : nullptr;
                if (!d) continue;
                r.typeId = d->type;
                r.refSection = s == local ? kLocal : kGlobal;
                r.refIndex = d->index;
                return true;
            }
        }
        if (auto id = elementByName(n.name)) {
            r.typeId = *id;
            return true;
        }
        return fail(n.pos, "unknown name " + quote(n.name));
    }

    // Runs after resolveName, so an explicit reference replaces the one a name gave, while the
    // type stays.
    bool applyRef(const RefSpec& ref, const Scope* local, ElementRecord& r) {
        if (ref.label.empty()) {
            r.refSection = ref.section;
            r.refIndex = static_cast<int32_t>(ref.index);
            return true;
        }
        // Outside functions local is null, and only GLOBAL labels are found.
        for (const Scope* s : {local, static_cast<const Scope*>(&globals_)}) {
            const Decl* d = s ? s->find(ref.label) : nullptr;
            if (!d) continue;
            r.refSection = s == local ? kLocal : kGlobal;
            r.refIndex = d->index;
            return true;
        }
        return fail(ref.pos, "unknown name " + quote(ref.label));
    }

    bool applyAttrs(const Attrs& a, const Scope* local, ElementRecord& r) {
        r.flags = a.flags.value_or(0) | (a.off ? 0x10u : 0u);
        // A number is the index itself and may be negative; other names go through place. 1.5
        // fails because the integer from_chars stops at the point, short of the end.
        if (a.hasName && a.name && a.name->kind == Value::Kind::Number) {
            int64_t v = 0;
            auto [p, ec] = std::from_chars(a.name->number.data(), a.name->number.data() + a.name->number.size(), v);
            if (ec != std::errc() || p != a.name->number.data() + a.name->number.size() || v < INT32_MIN || v > INT32_MAX)
                return fail(a.name->pos, "a name is a text, #N or an index number");
            r.nameIndex = static_cast<int32_t>(v);
        } else if (a.hasName && a.name) {
            r.nameIndex = place(kText, *a.name);
            if (r.nameIndex < 0) return false;
        }
        // Name before data is part of the allocation order: when both are written in place in
        // TEXT, the name takes the lower index.
        if (a.data) {
            r.dataSection = a.data->section;
            if (a.data->raw) {
                r.dataIndex = static_cast<int32_t>(a.data->index);
            } else {
                r.dataIndex = place(a.data->section, *a.data->value);
                if (r.dataIndex < 0) return false;
            }
        }
        if (a.icon) r.iconIndex = static_cast<int32_t>(*a.icon);
        if (a.ref && !applyRef(*a.ref, local, r)) return false;
        return true;
    }

    // Appends a node and then its subtree, giving the record's index or -1 after an error. Type,
    // name and data are settled first, so a node that fails there leaves no record. A parent with
    // children A and B, where A has one child, is written as parent 0, A 1, A's child 2 and B 3,
    // the same numbers declareIn gave out.
    int32_t lower(const Node& n, int forest, const Scope* local, int32_t parentRec) {
        ElementRecord r;
        r.refSection = -1;
        r.refIndex = -1;
        if (n.type) {
            r.typeId = *n.type;
        } else if (!resolveName(n, forest, local, parentRec, r)) {
            return -1;
        }
        if (!applyAttrs(n.attrs, local, r)) return -1;
        int fs = forestSlot(forest);
        // applyAttrs has already narrowed the icon index, so the full value is tested here, before
        // the record is added.
        if (n.attrs.icon && (*n.attrs.icon < INT32_MIN || *n.attrs.icon > INT32_MAX)) {
            error(n.attrs.pos, "icon index out of range");
            return -1;
        }
        // The count before addElement is the index the new record gets; its first child follows at
        // index + 1.
        const int32_t index = recordCount(fs);
        if (!n.children.empty()) r.flags |= container::kFlagHasChildren;
        out_.addElement(forestSection(fs), r);
        // One entry per PROGRAM record, so entry i belongs to record i.
        if (forest == kProgram) programPositions_.push_back(n.pos);
        if (n.attrs.links) links_[fs].emplace_back(index, *n.attrs.links);
        int32_t prev = -1;
        for (const auto& ch : n.children) {
            int32_t c = lower(ch, forest, local, index);
            if (c < 0) return -1;
            // Set on a child once the next one is in place, so the last goes without: of A, B and
            // C, only A and B get it.
            if (prev >= 0) addFlags(fs, prev, container::kFlagHasSibling);
            prev = c;
        }
        return index;
    }

    void lowerTopNode(const Node& n, int forest, const Scope* local) {
        int32_t i = lower(n, forest, local, -1);
        if (i >= 0) topLevel_[forestSlot(forest)].push_back(i);
    }

    void lowerTop(const TopItem& item) {
        switch (item.kind) {
            case TopItem::Kind::Global: return lowerTopNode(item.node, kGlobal, nullptr);
            case TopItem::Kind::Local: return lowerTopNode(item.node, kLocal, nullptr);
            case TopItem::Kind::Program: return lowerTopNode(item.node, kProgram, nullptr);
            case TopItem::Kind::Pool: return lowerPool(item.pool);
            case TopItem::Kind::Func: return lowerFunc(item.func);
        }
    }

    void lowerPool(const PoolItem& p) {
        // Imports are kept aside as strings and reach the builder in build, in source order.
        if (p.section == kImport) {
            std::string id;
            for (const auto& u : p.value.variants[0].units) {
                if (!u.rawByte && u.value >= 0x80) return error(u.pos, "identifiers are ASCII (write other bytes as \\xNN)");
                id += static_cast<char>(u.value);
            }
            if (id.size() > 255) return error(p.pos, "identifier longer than 255 characters");
            imports_.push_back(std::move(id));
            return;
        }
        int32_t k;
        if (p.index) {
            // claim has already refused indices above INT32_MAX in the first round.
            k = static_cast<int32_t>(*p.index);
            ItemSlot s;
            if (!convert(p.section, p.value, s)) return;
            give(p.section, static_cast<std::size_t>(k), s);
        } else {
            k = place(p.section, p.value);
            if (k < 0) return;
        }
        if (!p.label.empty()) {
            if (p.section != kIcons) return error(p.pos, "only icons take a name here");
            // emplace leaves an existing entry alone and says so in second, so a repeated icon
            // name is an error and not a silent change.
            if (!iconLabels_.emplace(p.label, k).second) return error(p.pos, quote(p.label) + " is already an icon name");
        }
    }

    // Writes one function as three trees that are chained by their data: the GLOBAL record points
    // to the LOCAL root, and that to the PROGRAM root with the body. Data given in the source
    // replaces either link. Each tree goes through lowerTopNode, so all three roots count as
    // top-level records.
    void lowerFunc(const FuncDecl& f) {
        // find cannot return null here: declareFunc entered the label in the first round, and
        // lowering starts only when that ended without errors.
        const Scope* scope = calleeOf(globals_.find(f.label)->index);
        Node g;
        g.pos = f.pos;
        g.type = types::kFunction;
        g.attrs = f.globalAttrs;
        if (!g.attrs.hasName) {
            g.attrs.hasName = true;
            g.attrs.name = labelText(f.label, f.pos);
        }
        // The count is the index of the next LOCAL record, the root lowered below: with 12 records
        // so far, data becomes LOCAL 12. No LOCAL record may be added in between. The PROGRAM link
        // further down works the same way.
        if (!g.attrs.data) g.attrs.data = rawData(kLocal, recordCount(forestSlot(kLocal)));
        lowerTopNode(g, kGlobal, nullptr);
        if (diags_.any()) return;

        Node l;
        l.pos = f.pos;
        l.type = types::kFunction;
        l.attrs = f.localAttrs;
        if (!l.attrs.data) l.attrs.data = rawData(kProgram, recordCount(forestSlot(kProgram)));
        // Params, results, then locals: the order in which declareFunc counted them. Another order
        // here would shift the indices behind the labels.
        for (const auto& [part, type] : {std::pair{&f.params, types::kIParam}, std::pair{&f.results, types::kOParam}}) {
            if (!*part) continue;
            Node p;
            p.pos = f.pos;
            p.type = type;
            p.children = **part;
            l.children.push_back(std::move(p));
        }
        l.children.insert(l.children.end(), f.locals.begin(), f.locals.end());
        lowerTopNode(l, kLocal, scope);
        if (diags_.any()) return;

        Node b;
        b.pos = f.pos;
        b.type = types::kFunction;
        b.attrs = f.bodyAttrs;
        b.children = f.body;
        lowerTopNode(b, kProgram, scope);
    }

    // raw makes applyAttrs take the index as it is instead of placing a value.
    static DataSpec rawData(int32_t section, int32_t index) {
        DataSpec d;
        d.raw = true;
        d.section = section;
        d.index = index;
        return d;
    }

    // Top-level elements are siblings like any others: all but the last
    // carry bit 1. An explicit `links` replaces both tree bits.
    void finishLinks() {
        // Waits until all items are lowered, because only then is it known which top-level record
        // is the last. Testing i + 1 < size() also copes with an empty list, where size() - 1
        // would wrap around.
        for (int fs = 0; fs < 3; ++fs) {
            auto& top = topLevel_[fs];
            for (std::size_t i = 0; i + 1 < top.size(); ++i) addFlags(fs, top[i], container::kFlagHasSibling);
            // Comes after the sibling bits, so an explicit `links` has the last word. Only the two
            // low bits are cleared: flags 0x13 with links 0 become 0x10.
            for (const auto& [i, links] : links_[fs]) {
                ElementRecord r = record(fs, i);
                r.flags = (r.flags & ~3u) | links;
                out_.replaceElement(forestSection(fs), static_cast<uint32_t>(i), r);
            }
        }
    }

    // ---- output ----

    bool checkNoGaps(int section) {
        // The larger of both sizes, so that a claimed index beyond the last given item is looked
        // at too.
        std::size_t n = std::max(items_[section].size(), claimed_[section].size());
        for (std::size_t k = 0; k < n; ++k) {
            if (items_[section].given(k)) continue;
            SourcePos pos;
            // Runs downward so that pos ends on the lowest claimed index: with #2 as the only
            // item, #0 is missing and the message points at the item that claims #2.
            for (std::size_t j = claimed_[section].size(); j-- > 0;)
                if (claimed_[section][j]) pos = claimPos_[section][j];
            return fail(pos, "item #" + std::to_string(k) + " of " + std::string(sectionKeyword(section)) +
                                 " is never given (items are numbered without gaps)");
        }
        return true;
    }

    // Everything but the records into the builder; false on an error.
    bool build(bool rel) {
        container::ContainerBuilder& b = out_;
        b.setScrambled(rel);
        if (file_.headerWord) b.setHeaderWord(*file_.headerWord);
        // Words count from 1 in the source and from 0 in the builder, so word 1 is passed as 0.
        for (const auto& e : file_.extras)
            b.setExtraWord(static_cast<container::Section>(e.section), e.word - 1, e.value);
        for (const auto& id : imports_) b.addImport(id);
        // Every section is checked before the first item bytes go into the builder.
        for (int s = kReal; s <= kPalette; ++s)
            if (!checkNoGaps(s)) return false;
        // TEXT is left out because give has already put it into the builder. The others go in by
        // ascending index, so their numbers hold, and each table is dropped once handed over.
        for (int s = kReal; s <= kPalette; ++s) {
            if (s == kText) continue;
            for (std::size_t k = 0; k < items_[s].size(); ++k)
                b.addItemBytes(static_cast<container::Section>(s), items_[s].bytes(k));
            items_[s] = ItemTable();
        }
        return true;
    }
};

}  // namespace

namespace {

// Parses the source again and hands each top item to `handle`, dropping it
// after; stops at the first error `diags` holds. The source was read once
// without error, so the reading itself reports nothing new.
template <class Handle>
void forEachItem(std::string_view source, Diagnostics& diags, Handle handle) {
    // Kept apart from diags, so that the loop stops only for what `handle` reports. `handle` must
    // not keep pointers into an item, since the list is cleared after each round.
    Diagnostics again;
    SourceReader reader(source, again);
    SourceFile scratch;
    while (!diags.any() && reader.next(scratch)) {
        for (const auto& item : scratch.items) {
            handle(item);
            if (diags.any()) return;
        }
        scratch.items.clear();
    }
}

// The assembly's tables are many small blocks, freed by now but still
// resident in the heap, where the large tables that follow (the compile
// check's) do not fit: they go back to the system.
void releaseFreedHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

// Three readings of the source, each holding one top item at a time, never
// the tree of the whole file: the syntax (and the file's declarations), the
// labels, then the records.
namespace {

AssembleResult assemble(std::string_view source, const std::filesystem::path& sourcePath,
                        const AssembleOptions& options, const container::ContainerBuilder::Sink* write) {
    AssembleResult result;
    Diagnostics diags;
    SourceFile file;
    {
        // file keeps the declarations, such as languages and extra words, while the items are
        // dropped as they are read. The inner block ends this reader before the next reading
        // starts.
        SourceReader reader(source, diags);
        while (reader.next(file)) file.items.clear();
    }
    if (!diags.any()) {
        // Lives only inside this block, so its tables are freed before releaseFreedHeap runs.
        Assembler a(file, sourcePath, diags);
        // Switched on before the first record exists, so that all of them take the same way.
        if (write) a.spillRecords();
        forEachItem(source, diags, [&](const TopItem& item) { a.declareItem(item); });
        if (!diags.any()) {
            a.startLowering();
            forEachItem(source, diags, [&](const TopItem& item) { a.lowerItem(item); });
        }
        if (!diags.any()) {
            // With a sink, container stays empty. finish can still report a gap in the item
            // numbers, which is why diags is tested once more below.
            result.container = a.finish(options.rel, write, result.written);
            result.programPositions = a.takeProgramPositions();
        }
    }
    releaseFreedHeap();
    if (diags.any()) {
        result.container.clear();
        result.programPositions.clear();
        result.errors = diags.all();
    }
    return result;
}

}  // namespace

AssembleResult assembleSource(std::string_view source, const std::filesystem::path& sourcePath,
                              const AssembleOptions& options) {
    return assemble(source, sourcePath, options, nullptr);
}

AssembleResult assembleSource(std::string_view source, const std::filesystem::path& sourcePath,
                              const AssembleOptions& options, const container::ContainerBuilder::Sink& write) {
    return assemble(source, sourcePath, options, &write);
}

AssembleResult assembleFile(const std::filesystem::path& path, const AssembleOptions& options) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // An empty file sets the fail bit on ss, not on in, so it is assembled as an empty source; a
    // file that cannot be opened is caught by the next test.
    if (in) ss << in.rdbuf();
    if (!in) {
        AssembleResult r;
        r.errors.push_back({{}, "cannot read the source file"});
        return r;
    }
    return assembleSource(ss.str(), path, options);
}

std::string formatErrors(const AssembleResult& result, std::string_view file, std::string_view source) {
    std::string out;
    // The pieces are joined without a separator, so any line ends have to come from
    // formatDiagnostic.
    for (const auto& d : result.errors) out += formatDiagnostic(file, source, d);
    return out;
}

}  // namespace kesto::kasm
