// Disassembler: reads the three forests back into trees and prints them with
// the same constructs the parser reads, falling back to the raw forms
// wherever a record does not have the exact shape a construct produces.
//
// Items are written in place while the assembler would give them the same
// index (an increasing sequence in allocation order, see assembler.cpp);
// every other item is written as `item SECTION #k = ...` at the end.
#include "asm/disassembler.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "asm/code_pages.h"
#include "asm/element_names.h"
#include "asm/languages.h"
#include "asm/lexer.h"
#include "asm/parser.h"
#include "container/reader.h"
#include "host/utf8.h"

namespace kesto::kasm {

namespace {

using container::ContainerView;
using container::ElementRecord;
using container::Section;

// One record section as a tree. The vectors recs, children, parent, derivedLinks and label run
// parallel and are indexed by record number, while top lists the records without a parent.
// buildTree fills everything but recs and the labels, which are chosen later and stay empty for
// records that get none.
struct Forest {
    std::vector<ElementRecord> recs;
    std::vector<std::vector<int32_t>> children;
    std::vector<int32_t> parent;
    std::vector<int32_t> top;
    std::vector<uint32_t> derivedLinks;  // tree bits as the assembler would set them
    std::vector<std::string> label;
    int32_t depth = 0;  // of the most deeply nested record; 0 for top-level ones
};

// The loader's tree pass: bit 0 opens a parent, a cleared bit 1 closes it.
void buildTree(Forest& f) {
    // Rebuilds the nesting from the records' order and link bits. With flags 1, 2, 0, record 0
    // opens a parent, record 1 is its child with a sibling to come, and record 2 is the last child
    // and closes it, so children[0] is {1, 2}.
    const auto n = static_cast<int32_t>(f.recs.size());
    f.children.assign(n, {});
    f.parent.assign(n, -1);
    f.label.assign(n, {});
    std::vector<int32_t> open;
    std::vector<bool> sibling;  // per depth: the element there has a following sibling
    for (int32_t i = 0; i < n; ++i) {
        f.depth = std::max(f.depth, static_cast<int32_t>(open.size()));
        int32_t p = open.empty() ? -1 : open.back();
        f.parent[i] = p;
        (p < 0 ? f.top : f.children[p]).push_back(i);
        if (sibling.size() <= open.size()) sibling.resize(open.size() + 1);
        // Remembered per depth because an element's sibling bit matters again after its children
        // have ended: if it was the last of its own list, that list closes too. One leaf can thus
        // close several levels.
        sibling[open.size()] = f.recs[i].hasSibling();
        if (f.recs[i].hasChildren()) {
            // The levels stay open here; the record's own sibling bit is looked at once its last
            // child has been read.
            open.push_back(i);
            continue;
        }
        while (!open.empty() && !sibling[open.size()]) open.pop_back();
    }
    // Computed from the finished tree and not copied from the records. A last record that claims
    // children but has none following gets 0 here while its stored bit is 1, and attrList then
    // writes "links 1".
    f.derivedLinks.assign(n, 0);
    auto mark = [&](const std::vector<int32_t>& list) {
        // Every entry but the last has a sibling. Testing k + 1 against the size keeps an empty
        // list from wrapping around, as size() - 1 would.
        for (std::size_t k = 0; k + 1 < list.size(); ++k) f.derivedLinks[list[k]] |= container::kFlagHasSibling;
    };
    mark(f.top);
    for (int32_t i = 0; i < n; ++i) {
        if (!f.children[i].empty()) f.derivedLinks[i] |= container::kFlagHasChildren;
        mark(f.children[i]);
    }
}

// Accepts 1 to 64 ASCII letters, digits and underscores, not starting with a digit. A stored name
// that fails this can't serve as a label and is written as a text attribute instead.
bool isIdentifier(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    auto start = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!start(s[0])) return false;
    for (char c : s)
        if (!start(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

std::string hexByte(uint8_t b) {
    static const char* d = "0123456789abcdef";
    return std::string{d[b >> 4], d[b & 15]};
}

// A string literal whose characters the code page turns back into bytes.
std::string stringLiteral(std::string_view bytes, uint32_t codePageNumber) {
    const CodePage& cp = codePage(codePageNumber);
    std::string out = "\"";
    // An escape stands for a character, which the code page turns into a
    // byte; where the byte is not that character, it is written \xNN.
    for (char ch : bytes) {
        // The unsigned value is needed because a plain char may be negative from 0x80 on, and the
        // shifts in hexByte and the table lookup in decode expect 0 to 255.
        auto b = static_cast<uint8_t>(ch);
        auto u = cp.decode(b);
        // A byte the code page doesn't define has no character to stand for it. On a code page
        // without a table, 0x41 is written as A but 0xE4 as \xe4. Control characters without an
        // escape of their own end up in the same hex form below.
        if (!u || cp.encode(*u) != b) out += "\\x" + hexByte(b);
        else if (*u == '"') out += "\\\"";
        else if (*u == '\\') out += "\\\\";
        else if (*u == '\n') out += "\\n";
        else if (*u == '\r') out += "\\r";
        else if (*u == '\t') out += "\\t";
        else if (*u >= 0x20 && *u != 0x7F && !(*u >= 0x80 && *u < 0xA0)) out += host::utf8Of(*u);
        else out += "\\x" + hexByte(b);
    }
    return out + "\"";
}

std::string number(int64_t v) { return std::to_string(v); }
// Writes no leading zeros, so 16 becomes 0x10. A 64-bit value has at most 16 hex digits, which fit
// the buffer, so the error code isn't looked at.
std::string hexNumber(uint64_t v) {
    char buf[24];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, 16);
    return "0x" + std::string(buf, p);
}

// Runs the text through the lexer to see whether it comes back as one number token with the same
// spelling. Digits that the lexer would split, refuse or spell differently are then left to the
// raw form.
bool sameTokenNumber(const std::string& text) {
    Diagnostics d;
    auto toks = tokenize(text, d);
    return !d.any() && toks.size() == 2 && toks[0].kind == Tok::Number && toks[0].text == text;
}

// Printing has side effects: each value written in place advances last_ and marks inlined_, which
// decide how later values are written. Calls that produce text must therefore follow the order in
// which the assembler allocates items, even where the pieces are joined in another order. The view
// is held by reference and has to outlive the object.
class Disassembler {
public:
    explicit Disassembler(const ContainerView& v) : v_(v) {}

    // A record at depth d is read back at parser depth d + 1 at most.
    bool tooDeep() {
        // Loads the forests that run() works on, so this comes first. It is meant for one call, as
        // readForests appends to the record lists.
        readForests();
        for (const Forest& f : f_)
            if (f.depth >= kMaxNesting) return true;
        return false;
    }

    std::string run() {
        // The byte ranges are needed for hex items, the plan for the labels, and the labels for
        // the body. The header claims no items and can be made after the body, but the pool has to
        // come last, since it lists what the body left over.
        readItemRanges();
        pieces_ = plan();
        assignGlobalLabels();
        std::string body = topLevel();
        std::string out = header();
        out += body;
        out += pool();
        // A function starts with a blank line, which would open the text when there is no header.
        // Output of nothing but line breaks becomes an empty string.
        std::size_t start = out.find_first_not_of('\n');
        return start == std::string::npos ? std::string() : out.substr(start);
    }

private:
    const ContainerView& v_;
    Forest f_[3];  // GLOBAL, LOCAL, PROGRAM
    // Stays empty while the global labels are being picked and is set afterwards, so that labels
    // of locals avoid the names of all globals.
    std::set<std::string> globalNames_;
    std::map<int32_t, std::map<int32_t, std::string>> calleeLabels_;  // func GLOBAL index -> LOCAL index -> label
    std::vector<std::pair<uint32_t, uint32_t>> itemRange_[16];       // offset, size of each item
    // Highest item index written in place so far in each section, -1 before the first. A smaller
    // or equal index can no longer be written in place.
    int64_t last_[16];
    // Marks the items that already stand in the body; pool() writes the others.
    std::vector<bool> inlined_[16];
    // One top-level unit of the output. g, l and p are record indexes in GLOBAL, LOCAL and
    // PROGRAM; a function uses all three, the other kinds one, and unused ones are -1.
    struct Piece {
        enum Kind { Global, Func, Local, Program } kind;
        int32_t g = -1, l = -1, p = -1;
    };
    std::vector<Piece> pieces_;  // decided before labels: only functions written as `func` get one

    // Takes a section number, not an array index: kGlobal gives f_[0], kLocal f_[1] and kProgram
    // f_[2].
    Forest& forest(int s) { return f_[s - kGlobal]; }

    // ---- reading ----

    void readForests() {
        for (int s = kGlobal; s <= kProgram; ++s) {
            Forest& f = forest(s);
            uint32_t n = v_.count(static_cast<Section>(s));
            f.recs.reserve(n);
            for (uint32_t i = 0; i < n; ++i) f.recs.push_back(v_.element(static_cast<Section>(s), i));
            buildTree(f);
        }
        for (int s = 0; s < 16; ++s) {
            // Starting at -1 lets item 0 pass the test for a greater index in inlineNext.
            last_[s] = -1;
            inlined_[s].assign(v_.count(static_cast<Section>(s)), false);
        }
    }

    // Stored bytes of every item of the media sections, so that they are
    // written back unchanged: each item runs to the start of the next, the
    // last to its own end (bytes the section leaves unused are not kept).
    void readItemRanges() {
        for (int s = kIcons; s <= kPalette; ++s) {
            auto sec = static_cast<Section>(s);
            const auto& info = v_.section(sec);
            const uint32_t n = v_.count(sec);
            std::vector<uint32_t> starts;
            // All starts are collected first because an item's size depends on where the next one
            // begins. Starts 100 and 130 with a last end of 150 give sizes 30 and 20.
            for (uint32_t k = 0; k < n; ++k) starts.push_back(itemStart(s, k, info.offset));
            for (uint32_t k = 0; k < n; ++k) {
                uint32_t end = k + 1 < n ? starts[k + 1] : itemEnd(s, k, info.offset);
                itemRange_[s].push_back({starts[k], end - starts[k]});
            }
        }
    }

    // Used for the last item of a section, which has no successor to bound it. The end is that of
    // the item's final payload.
    uint32_t itemEnd(int s, uint32_t k, uint32_t sectionOffset) const {
        auto endOf = [](container::ByteRange r) { return r.offset + r.size; };
        switch (s) {
            case kIcons: return endOf(v_.icon(k).packed);
            case kMaps: {
                const auto& m = v_.map(k);
                // The product is formed in 64 bits, so that width times height doesn't wrap before
                // the cell size is multiplied in.
                return m.cellsOffset + static_cast<uint32_t>(uint64_t(m.width) * m.height * container::kMapCellSize);
            }
            case kPictures: return endOf(v_.picture(k).image.packed);
            case kSprites: {
                const auto& sp = v_.sprite(k);
                // A sprite without phases consists of its header alone; asking for phase
                // phaseCount - 1 would wrap to a huge index.
                if (sp.phaseCount == 0) return sp.headerOffset + container::kSpriteHeaderSize;
                return endOf(v_.spritePhase(k, sp.phaseCount - 1).packed);
            }
            case kSounds: return endOf(v_.sound(k).data);
            case kMusic: return endOf(v_.music(k));
            default: return sectionOffset + 4 * (k + 1);
        }
    }

    // The view gives the position of the payload for several kinds, so the size of the fields in
    // front is subtracted. Sound data at offset 112 belongs to an item starting at 100. Without
    // this the hex form would lack the item's leading fields.
    uint32_t itemStart(int s, uint32_t k, uint32_t sectionOffset) const {
        switch (s) {
            case kIcons: return v_.icon(k).sizeWordOffset;
            case kMaps: return v_.map(k).cellsOffset - 8;
            case kPictures: return v_.picture(k).image.sizeWordOffset - 8;
            case kSprites: return v_.sprite(k).headerOffset;
            case kSounds: return v_.sound(k).data.offset - 12;
            case kMusic: return v_.music(k).offset - 4;
            default: return sectionOffset + 4 * k;
        }
    }

    // ---- labels ----

    std::string nameText(int32_t nameIndex) const {
        // Returns a name only when a label can stand for the whole text item. An index out of
        // range, a container without text blocks and an item with text in any further block all
        // give an empty name.
        if (nameIndex < 0 || static_cast<uint32_t>(nameIndex) >= v_.count(Section::Text)) return {};
        if (v_.textBlockCount() == 0) return {};
        for (uint32_t b = 1; b < v_.textBlockCount(); ++b)
            if (!v_.textItemString(b, static_cast<uint32_t>(nameIndex)).empty()) return {};
        // The other blocks are empty for this item, so writing the first block's text loses
        // nothing.
        return v_.textItemString(0, static_cast<uint32_t>(nameIndex));
    }

    // A label must read back as a name, so words the parser would take for a reserved word, an
    // element or a variable type are refused, as are names already in use in this scope or among
    // the globals.
    bool usableLabel(const std::string& s, const std::set<std::string>& taken) const {
        return isIdentifier(s) && !isReservedWord(s) && !elementByName(s) && !varTypeByKeyword(s) &&
               !taken.count(s) && !globalNames_.count(s);
    }

    // Prefers the stored name. Otherwise the label is the prefix and the record index, with
    // underscores added until it is free: v12, then v12_. The result is entered in taken, so a
    // second declaration of the same name gets a made-up label.
    std::string pickLabel(const ElementRecord& r, char prefix, int32_t index, std::set<std::string>& taken) {
        std::string name = nameText(r.nameIndex);
        if (!usableLabel(name, taken)) {
            name = std::string(1, prefix) + std::to_string(index);
            while (!usableLabel(name, taken)) name += '_';
        }
        taken.insert(name);
        return name;
    }

    static bool isDeclType(int32_t type) { return varTypeById(type) || type == types::kList; }

    // Labels a declaration before its children, so of two equal names the outer or earlier one
    // keeps it.
    void labelSubtree(Forest& f, int32_t i, char prefix, std::set<std::string>& taken) {
        if (isDeclType(f.recs[i].typeId)) f.label[i] = pickLabel(f.recs[i], prefix, i, taken);
        for (int32_t c : f.children[i]) labelSubtree(f, c, prefix, taken);
    }

    // A function declaration written in raw form defines no name, so calls
    // of it stay raw too.
    void assignGlobalLabels() {
        Forest& g = forest(kGlobal);
        // GLOBAL indexes of the functions that the plan writes as `func`; other function records
        // get no label here.
        std::set<int32_t> written;
        for (const auto& pc : pieces_)
            if (pc.kind == Piece::Func) written.insert(pc.g);
        std::set<std::string> taken;
        for (int32_t i = 0; i < static_cast<int32_t>(g.recs.size()); ++i) {
            const bool func = written.count(i) > 0;
            // The prefix shows in made-up labels only: record 3 becomes f3 as a function and g3 as
            // a variable or list.
            if (isDeclType(g.recs[i].typeId) || func) g.label[i] = pickLabel(g.recs[i], func ? 'f' : 'g', i, taken);
        }
        globalNames_ = taken;
    }

    // A `func` construct produces a top-level GLOBAL record without children whose data points
    // into LOCAL. Anything else can't come from it and is written raw.
    bool isFuncDecl(int32_t g) const {
        const auto& r = f_[0].recs[g];
        return r.typeId == types::kFunction && r.dataSection == kLocal && f_[0].parent[g] < 0 && f_[0].children[g].empty();
    }

    // ---- items ----

    bool inlineNext(int section, int32_t k) {
        // Claims item k if it lies beyond everything claimed before in this section. For requests
        // in the order 0, 2, 1, items 0 and 2 are written in place, while 1 is referred to as #1
        // and appears in the pool. An index outside the section is refused as well.
        if (k < 0 || static_cast<std::size_t>(k) >= inlined_[section].size() || k <= last_[section]) return false;
        last_[section] = k;
        inlined_[section][k] = true;
        return true;
    }

    std::string realValue(uint32_t k) const {
        // Read as a bit pattern first, because different NaN patterns can't be told apart once the
        // value is only compared as a double.
        uint64_t bits = container::readU64(v_.data() + v_.section(Section::Real).offset + 8 * k);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // The comparison is true only for NaN. The usual quiet NaN is written as a word and others
        // with their exact bits, since the word alone would lose them.
        if (d != d) return bits == 0x7FF8000000000000ull ? "nan" : "bits " + hexNumber(bits);
        char buf[64];
        // Without a format or precision, to_chars gives the shortest digits that read back as the
        // same double, so 0.1 is written as 0.1.
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
        return std::string(buf, p);
    }

    // Block 0 is written without a tag even if its text is empty; further blocks are tagged and
    // skipped when empty. Texts in blocks 0 and 2 give two literals joined by " | ", the second
    // after the tag of block 2.
    std::string textValue(uint32_t k) const {
        std::string out;
        uint32_t blocks = v_.textBlockCount();
        for (uint32_t b = 0; b < blocks; ++b) {
            std::string t = v_.textItemString(b, k);
            if (b > 0 && t.empty()) continue;
            if (!out.empty()) out += " | ";
            if (b > 0) out += blockTag(b) + " ";
            // Each block has its own code page, so the same byte may be written as different
            // characters in two blocks.
            out += stringLiteral(t, v_.textBlock(b).codePage);
        }
        // Applies when there are no text blocks at all; with one block, even an empty text has
        // left a pair of quotes in out.
        return out.empty() ? "\"\"" : out;
    }

    // A language name identifies a block only if this is the first block of that language. With
    // blocks 1 and 2 in the same language, block 1 gets the name and block 2 is written @2, as is
    // a block whose language has no row.
    std::string blockTag(uint32_t b) const {
        const LanguageRow* row = languageById(v_.textBlock(b).languageId);
        if (row) {
            for (uint32_t j = 0; j < v_.textBlockCount(); ++j)
                if (v_.textBlock(j).languageId == row->id) {
                    if (j == b) return std::string(row->name);
                    break;
                }
        }
        return "@" + std::to_string(b);
    }

    std::string boolValue(uint32_t k) const {
        uint8_t b = v_.boolByte(k);
        // Bytes other than 0 and 1 keep their number, so 7 is written as "byte 7" instead of being
        // flattened to true.
        return b == 0 ? "false" : b == 1 ? "true" : "byte " + std::to_string(b);
    }

    // Pure formatting: it claims nothing, so both valueAt and pool() can use it.
    std::string itemValue(int section, uint32_t k) const {
        switch (section) {
            case kReal: return realValue(k);
            case kText: return textValue(k);
            case kBool: return boolValue(k);
            default: {
                // Hex sections rely on the ranges collected by readItemRanges and copy the stored
                // bytes without interpreting them.
                auto [off, size] = itemRange_[section][k];
                std::string out = "hex \"";
                for (uint32_t i = 0; i < size; ++i) out += hexByte(v_.data()[off + i]);
                return out + "\"";
            }
        }
    }

    // The value of item k of a section at this point of the output: written
    // in place when the assembler would number it k, else as #k.
    std::string valueAt(int section, int32_t k) {
        // The section test comes first so that sections numbered above kBool are not claimed: they
        // are referred to by number here and their items stay for pool(). Where an item is
        // claimed, the caller has to put the returned text into the output, since the pool will
        // skip it.
        bool inPlace = section <= kBool && inlineNext(section, k);
        return inPlace ? itemValue(section, static_cast<uint32_t>(k)) : "#" + std::to_string(k);
    }

    // ---- attributes ----

    struct Expect {
        // What a construct already says about a record. attrList writes an attribute only where
        // the record differs, and the defaults of -1 describe a record with no name, data or
        // reference. A Done flag means the construct expresses that part itself.
        int32_t nameIndex = -1;
        int32_t refSection = -1, refIndex = -1;
        int32_t dataSection = -1, dataIndex = -1;
        bool nameDone = false;  // the construct already wrote the name
        bool dataDone = false;
        bool refDone = false;
    };

    // Name first, then data: the order in which the assembler places them.
    std::vector<std::string> attrList(const Forest& f, int32_t i, const Expect& e) {
        const ElementRecord& r = f.recs[i];
        std::vector<std::string> a;
        // The two low bits are the tree links and are handled separately; the rest are the flags
        // proper. Stored flags 0x13 therefore give "off", and 0x30 gives "flags 0x30".
        uint32_t extra = r.flags & ~3u;
        if (extra == 0x10) a.push_back("off");
        else if (extra) a.push_back("flags " + hexNumber(extra));
        // The assembler derives the links from the nesting, so they are spelled out only when the
        // stored bits disagree with the tree.
        if ((r.flags & 3u) != f.derivedLinks[i]) a.push_back("links " + std::to_string(r.flags & 3u));
        // A missing name is written as "name none" where the construct would have supplied one.
        // Other negative indexes keep their number, as there is no text item to show.
        if (!e.nameDone && r.nameIndex != e.nameIndex) {
            if (r.nameIndex < 0) a.push_back(r.nameIndex == -1 ? "name none" : "name " + number(r.nameIndex));
            else a.push_back("name " + valueAt(kText, r.nameIndex));
        }
        if (!e.dataDone && (r.dataSection != e.dataSection || r.dataIndex != e.dataIndex)) a.push_back(dataAttr(r));
        if (r.iconIndex != -1) a.push_back("icon " + number(r.iconIndex));
        if (!e.refDone && (r.refSection != e.refSection || r.refIndex != e.refIndex))
            a.push_back(r.refSection == -1 && r.refIndex == -1 ? "ref none" : "ref " + number(r.refSection) + " " + number(r.refIndex));
        return a;
    }

    // The keyword form lets the value stand in place or as #k. Imports, negative indexes and
    // sections without a keyword keep both raw numbers, so that unusual pairs are written back as
    // they are.
    std::string dataAttr(const ElementRecord& r) {
        if (r.dataSection == -1 && r.dataIndex == -1) return "data none";
        std::string_view kw = sectionKeyword(r.dataSection);
        if (!kw.empty() && r.dataSection != kImport && r.dataIndex >= 0)
            return "data " + std::string(kw) + " " + valueAt(r.dataSection, r.dataIndex);
        return "data " + number(r.dataSection) + " " + number(r.dataIndex);
    }

    static std::string joinAttrs(const std::vector<std::string>& a) {
        // No attributes means no brackets, so callers can append the result without a test.
        if (a.empty()) return {};
        std::string out = "[";
        for (std::size_t k = 0; k < a.size(); ++k) out += (k ? ", " : "") + a[k];
        return out + "]";
    }

    // True for a record that its type and children describe completely. Constructs that swallow a
    // wrapper record depend on this, as they have no place to write its attributes. Comparing
    // flags with the derived links covers both extra flags and unusual link bits.
    bool plain(const Forest& f, int32_t i) const {
        const ElementRecord& r = f.recs[i];
        return r.flags == f.derivedLinks[i] && r.nameIndex == -1 && r.iconIndex == -1 && r.refSection == -1 &&
               r.refIndex == -1 && r.dataSection == -1 && r.dataIndex == -1;
    }

    // ---- elements ----

    struct Ctx {
        // Passed down by value or const reference, so a nested block can change its copy without
        // affecting its siblings.
        int forest = kProgram;
        // Null outside a function body; uses of LOCAL declarations then stay in raw form.
        const std::map<int32_t, std::string>* locals = nullptr;  // LOCAL index -> label of the function
        int depth = 0;
        bool afterOpenIf = false;  // the element follows an if written without else
    };

    std::string indent(int depth) const { return std::string(4 * depth, ' '); }

    // A name is used only if looking it up leads back to this type and the parser wouldn't read it
    // as the start of a construct. Otherwise the number form is unambiguous, for example @577.
    std::string head(int32_t type) const {
        std::string_view n = elementName(type);
        if (!n.empty() && !isConstructWord(n) && elementByName(n) == type) return std::string(n);
        return "@" + std::to_string(type);
    }

    // In PROGRAM these hold a list of statements and take braces; other elements take their
    // children in parentheses.
    bool bracedType(int32_t type) const {
        return type == types::kGroup || type == types::kThen || type == types::kElse || type == types::kLoopBody ||
               type == types::kCaseOn || type == types::kDefault || type == types::kFunction;
    }

    // Writes the children from index `from` on, one per line; caseSugar uses this to skip the
    // values already written in `on (...)`. With nothing left the result is {} on the same line.
    std::string block(const Forest& f, const std::vector<int32_t>& kids, std::size_t from, const Ctx& c) {
        std::string out = "{";
        if (from >= kids.size()) return out + "}";
        out += "\n";
        Ctx inner = c;
        inner.depth = c.depth + 1;
        for (std::size_t k = from; k < kids.size(); ++k) {
            // Depends on the element just before within this block. The first one written has no
            // predecessor here, so it can't be taken for the else part of an if.
            inner.afterOpenIf = k > from && opensIf(f, kids[k - 1], inner);
            out += indent(inner.depth) + element(f, kids[k], inner) + "\n";
        }
        return out + indent(c.depth) + "}";
    }

    std::string args(const Forest& f, int32_t i, const Ctx& c) {
        std::string out = "(";
        const auto& kids = f.children[i];
        for (std::size_t k = 0; k < kids.size(); ++k) out += (k ? ", " : "") + argument(f, i, kids[k], c);
        return out + ")";
    }

    // `name: value` for a parameter child holding one element, or for an
    // argument of a call to a function of this source.
    std::string argument(const Forest& f, int32_t parent, int32_t i, const Ctx& c) {
        const ElementRecord& r = f.recs[i];
        const ElementRecord& p = f.recs[parent];
        bool oneChild = f.children[i].size() == 1;
        // Calls of GLOBAL functions name their arguments after the callee's parameters, which
        // topLevel() has collected for all functions before printing the first.
        if (c.forest == kProgram && p.typeId == types::kFunction && p.refSection == kGlobal) {
            auto callee = calleeLabels_.find(p.refIndex);
            if (callee != calleeLabels_.end()) {
                auto it = callee->second.find(r.refIndex);
                // The map holds real LOCAL indexes, so testing `it` first also keeps the record
                // lookup in range. The types must agree, because the label brings the declared
                // type with it.
                bool isArg = r.refSection == kLocal && it != callee->second.end() &&
                             forest(kLocal).recs[r.refIndex].typeId == r.typeId;
                if (isArg && oneChild && attrList(f, i, argExpect(r)).empty())
                    return it->second + ": " + element(f, f.children[i][0], c);
                // An argument that doesn't fit is written as a full element and does not go on to
                // the parameter names of the element catalogue.
                return element(f, i, c);
            }
        }
        // The short form has no place for attributes and takes exactly one value, so a wrapper
        // with two children or a name of its own keeps its element form.
        if (oneChild && plain(f, i)) {
            std::string n = parameterName(p.typeId, r.typeId);
            if (!n.empty() && !(c.forest == kProgram && p.typeId == types::kFunction && p.refSection == kGlobal))
                return n + ": " + element(f, f.children[i][0], c);
        }
        return element(f, i, c);
    }

    // The label already says what is referred to, so the reference is expected as it stands and
    // produces no attribute; everything else is still compared with the defaults.
    static Expect argExpect(const ElementRecord& r) {
        Expect e;
        e.refSection = r.refSection;
        e.refIndex = r.refIndex;
        return e;
    }

    std::string generic(const Forest& f, int32_t i, const Ctx& c, std::string h, const Expect& e) {
        // The attributes come before the children because both may claim items, and a record's own
        // items are allocated ahead of those of its children.
        std::string out = h + joinAttrs(attrList(f, i, e));
        const auto& kids = f.children[i];
        if (kids.empty()) return out;
        // GLOBAL and LOCAL records always take braces; in PROGRAM the type decides.
        bool braces = c.forest != kProgram || bracedType(f.recs[i].typeId);
        return out + (braces ? " " + block(f, kids, 0, c) : args(f, i, c));
    }

    // Tries the forms from the most specific to the raw one. Each returns nothing if the record
    // lacks the exact shape, so an unusual record falls through to generic(), which can write any
    // type with its attributes and children.
    std::string element(const Forest& f, int32_t i, const Ctx& at) {
        const ElementRecord& r = f.recs[i];
        const bool readAsElse = r.typeId == types::kElse && at.afterOpenIf;
        Ctx c = at;
        c.afterOpenIf = false;  // holds for this element only, not for its children
        if (c.forest != kProgram) {
            if (auto s = declaration(f, i, c)) return *s;
        } else {
            if (auto s = statementSugar(f, i, c)) return *s;
            if (auto s = variableUse(f, i, c)) return *s;
        }
        if (auto s = literal(f, i, c)) return *s;
        // A stand-alone else after an open if is written by number, since the word would attach it
        // to that if.
        return generic(f, i, c, readAsElse ? "@" + std::to_string(r.typeId) : head(r.typeId), Expect{});
    }

    // ---- literals ----

    std::optional<std::string> digitsOf(const Forest& f, int32_t i) const {
        // Joins the digit elements below a number: children for 4 and 2 give "42". A child that
        // isn't a digit, has children or carries attributes makes the whole number fall back to
        // the element form, as a literal can't show it.
        std::string text;
        for (int32_t k : f.children[i]) {
            char ch = digitChar(f.recs[k].typeId);
            if (!ch || !f.children[k].empty() || !plain(f, k)) return std::nullopt;
            text += ch;
        }
        if (!sameTokenNumber(text)) return std::nullopt;
        return text;
    }

    std::optional<std::string> literal(const Forest& f, int32_t i, const Ctx& c) {
        const ElementRecord& r = f.recs[i];
        // A number without children has no digits to write and goes to the raw form.
        if (r.typeId == types::kNum && !f.children[i].empty()) {
            auto d = digitsOf(f, i);
            if (d) return *d + joinAttrs(attrList(f, i, Expect{}));
        }
        // These tests make sure that valueAt will write the text in place. A bare literal can't
        // refer to an earlier item, so such a constant is written as an element with a name
        // attribute.
        if (r.typeId == types::kTextConst && f.children[i].empty() && r.nameIndex >= 0 &&
            static_cast<uint32_t>(r.nameIndex) < v_.count(Section::Text) && r.nameIndex > last_[kText] &&
            !inlined_[kText][r.nameIndex] && v_.textBlockCount() > 0) {
            std::string text = valueAt(kText, r.nameIndex);
            Expect e;
            e.nameDone = true;
            return text + joinAttrs(attrList(f, i, e));
        }
        return std::nullopt;
    }

    // ---- statements ----

    bool paramChild(const Forest& f, int32_t i, int32_t type, bool oneChild) const {
        // The wrappers inside a construct are implied by its syntax, hence plain. oneChild is set
        // where the syntax has room for exactly one expression, such as a condition.
        return f.recs[i].typeId == type && plain(f, i) && (!oneChild || f.children[i].size() == 1);
    }

    // An if that is written `if (C) { ... }`, with `else { ... }` when it
    // has an else part.
    bool ifSugar(const Forest& f, int32_t i) const {
        // Both the count and the order of the parts must match. Two children are an if without
        // else, three need the else part last.
        const auto& k = f.children[i];
        return f.recs[i].typeId == types::kIf && (k.size() == 2 || k.size() == 3) &&
               paramChild(f, k[0], types::kIfCond, true) && paramChild(f, k[1], types::kThen, false) &&
               (k.size() == 2 || paramChild(f, k[2], types::kElse, false));
    }

    // The parser takes an `else` right after an if without one as that
    // if's else part, so a stand-alone else element there is written @5.
    bool opensIf(const Forest& f, int32_t i, const Ctx& c) const {
        return c.forest == kProgram && ifSugar(f, i) && f.children[i].size() == 2;
    }

    std::optional<std::string> statementSugar(const Forest& f, int32_t i, const Ctx& c) {
        const ElementRecord& r = f.recs[i];
        const auto& k = f.children[i];
        // Each case checks the complete shape before it writes anything, so a record that doesn't
        // fit goes to generic() without having claimed an item.
        switch (r.typeId) {
            case types::kIf:
                if (ifSugar(f, i)) {
                    std::string out = "if" + joinAttrs(attrList(f, i, Expect{})) + " (" + element(f, f.children[k[0]][0], c) + ") " +
                                      block(f, f.children[k[1]], 0, c);
                    // The else part is written even if it is empty, as `else {}`, because leaving
                    // it out would lose its record.
                    if (k.size() == 3) out += " else " + block(f, f.children[k[2]], 0, c);
                    return out;
                }
                return std::nullopt;
            case types::kWhile:
            case types::kRepeat: {
                // Both loops have the same shape, a header with one expression and a body, and
                // differ only in the type of the header and the keyword.
                int32_t cond = r.typeId == types::kWhile ? types::kWhileCond : types::kRepeatNum;
                if (k.size() == 2 && paramChild(f, k[0], cond, true) && paramChild(f, k[1], types::kLoopBody, false))
                    return std::string(r.typeId == types::kWhile ? "while" : "repeat") + joinAttrs(attrList(f, i, Expect{})) +
                           " (" + element(f, f.children[k[0]][0], c) + ") " + block(f, f.children[k[1]], 0, c);
                return std::nullopt;
            }
            case types::kCase: return caseSugar(f, i, c);
            default: return std::nullopt;
        }
    }

    // The expression comes first, followed by any mix of `on` and default parts, possibly none.
    // caseSugar relies on this check and doesn't repeat it.
    bool caseShape(const Forest& f, int32_t i) const {
        const auto& k = f.children[i];
        if (k.empty() || !paramChild(f, k[0], types::kCaseExpr, true)) return false;
        for (std::size_t j = 1; j < k.size(); ++j) {
            if (paramChild(f, k[j], types::kDefault, false)) continue;
            if (!paramChild(f, k[j], types::kCaseOn, false)) return false;
            const auto& b = f.children[k[j]];
            std::size_t values = 0;
            while (values < b.size() && paramChild(f, b[values], types::kCaseEqu, true)) ++values;
            // `on ()` would have no value to compare with, so a branch without values makes the
            // whole case raw.
            if (values == 0) return false;
            // Values belong in the parentheses ahead of the statements. One that follows a
            // statement would change its place there, so the order of the records couldn't be
            // kept.
            for (std::size_t s = values; s < b.size(); ++s)
                if (f.recs[b[s]].typeId == types::kCaseEqu) return false;
        }
        return true;
    }

    std::optional<std::string> caseSugar(const Forest& f, int32_t i, const Ctx& c) {
        if (!caseShape(f, i)) return std::nullopt;
        const auto& k = f.children[i];
        std::string out = "case" + joinAttrs(attrList(f, i, Expect{})) + " (" + element(f, f.children[k[0]][0], c) + ") {\n";
        Ctx inner = c;
        // The branches stand one level deeper than the case itself, and their statements one
        // deeper still through block().
        inner.depth = c.depth + 1;
        for (std::size_t j = 1; j < k.size(); ++j) {
            out += indent(inner.depth);
            const auto& b = f.children[k[j]];
            if (f.recs[k[j]].typeId == types::kDefault) {
                out += "default " + block(f, b, 0, inner) + "\n";
                continue;
            }
            out += "on (";
            std::size_t values = 0;
            // caseShape has ensured that the values lead the branch, so the count reached here is
            // also where its statements begin.
            while (values < b.size() && f.recs[b[values]].typeId == types::kCaseEqu) {
                out += (values ? ", " : "") + element(f, f.children[b[values]][0], inner);
                ++values;
            }
            out += ") " + block(f, b, values, inner) + "\n";
        }
        return out + indent(c.depth) + "}";
    }

    // A use of a labelled declaration: x, x = value, f(arg: value).
    std::optional<std::string> variableUse(const Forest& f, int32_t i, const Ctx& c) {
        const ElementRecord& r = f.recs[i];
        std::string label;
        // The index is range-checked before use, and the types have to agree: a label reads back
        // with its declaration's type, so a use of another type keeps its raw reference.
        if (r.refSection == kGlobal && r.refIndex >= 0 && static_cast<std::size_t>(r.refIndex) < f_[0].recs.size() &&
            f_[0].recs[r.refIndex].typeId == r.typeId && !f_[0].label[r.refIndex].empty()) {
            label = f_[0].label[r.refIndex];
        } else if (r.refSection == kLocal && c.locals) {
            // Looks only at the enclosing function's own declarations, so a reference to a local
            // of another function stays raw.
            auto it = c.locals->find(r.refIndex);
            if (it != c.locals->end() && forest(kLocal).recs[r.refIndex].typeId == r.typeId) label = it->second;
        }
        if (label.empty()) return std::nullopt;
        Expect e = argExpect(r);
        auto attrs = attrList(f, i, e);
        const auto& kids = f.children[i];
        // The assignment form has no place for attributes and takes a single value. With
        // attributes or several children, the children go into parentheses after the label.
        if (r.typeId != types::kFunction && kids.size() == 1 && attrs.empty()) return label + " = " + element(f, kids[0], c);
        std::string out = label + joinAttrs(attrs);
        // A function keeps its empty parentheses, so `f()` is a call while `x` alone is the use of
        // a variable.
        if (kids.empty()) return r.typeId == types::kFunction ? out + "()" : out;
        return out + args(f, i, c);
    }

    // ---- declarations ----

    // `var NAME [attrs]: TYPE = value` and the parts of it that fit.
    std::string typedDecl(const Forest& f, int32_t i) {
        const ElementRecord& r = f.recs[i];
        const VarType* vt = varTypeById(r.typeId);
        const std::string& label = f.label[i];
        Expect e;
        std::string name = nameText(r.nameIndex);
        // The label creates the name item when read back, so it may stand for the name only if the
        // texts agree and the item is the next to be claimed. A made-up label or an item used
        // earlier needs a name attribute.
        bool nameFromLabel = name == label && r.nameIndex >= 0 && r.nameIndex > last_[kText] &&
                             static_cast<std::size_t>(r.nameIndex) < inlined_[kText].size();
        if (nameFromLabel) {
            // Claims the item although no literal is written; otherwise the pool would list it
            // again and later texts could not rely on the order.
            inlineNext(kText, r.nameIndex);
            e.nameDone = true;
        } else {
            // Tells attrList not to expect the usual -1, so a declaration without a name gets
            // "name none" and doesn't take on its made-up label as a name.
            e.nameIndex = -2;  // always write the name
        }
        // `= value` fits only data in the section that belongs to the variable's type; other data
        // is written as an attribute.
        bool valueForm = r.dataSection == vt->section && r.dataIndex >= 0;
        e.dataDone = valueForm;
        auto attrs = attrList(f, i, e);  // places the name before the value
        std::string value = valueForm ? " = " + valueAt(vt->section, r.dataIndex) : "";
        return label + joinAttrs(attrs) + ": " + std::string(vt->keyword) + value;
    }

    std::optional<std::string> declaration(const Forest& f, int32_t i, const Ctx& c) {
        // Covers the LOCAL and GLOBAL forms. A variable without a label and any other type return
        // nothing and are written by the later steps of element().
        const ElementRecord& r = f.recs[i];
        if (varTypeById(r.typeId) && !f.label[i].empty()) {
            std::string out = "var " + typedDecl(f, i);
            if (!f.children[i].empty()) out += " " + block(f, f.children[i], 0, c);
            return out;
        }
        if (r.typeId == types::kList) return listDecl(f, i, c);
        // A list size holds its number as digit children, like a number constant; with other
        // children it falls back to the raw form.
        if (r.typeId == types::kListSize && !f.children[i].empty()) {
            auto d = digitsOf(f, i);
            if (d) return "size " + *d + joinAttrs(attrList(f, i, Expect{}));
        }
        if ((r.typeId == types::kListIndex || r.typeId == types::kListStep) && f.children[i].empty() &&
            r.dataSection == kReal && r.dataIndex >= 0) {
            Expect e;
            e.dataDone = true;
            std::vector<std::string> attrs;
            // name before data, as the assembler places them
            std::string nameAttr;
            // The name is claimed by hand because the value is printed before the attributes,
            // while the assembler allocates the name first.
            if (r.nameIndex != -1) nameAttr = r.nameIndex < 0 ? "name " + number(r.nameIndex) : "name " + valueAt(kText, r.nameIndex);
            e.nameDone = true;
            std::string value = valueAt(kReal, r.dataIndex);
            attrs = attrList(f, i, e);
            // Put at the front once attrList has written the rest; nameDone kept it from writing
            // the name a second time.
            if (!nameAttr.empty()) attrs.insert(attrs.begin(), nameAttr);
            return std::string(r.typeId == types::kListIndex ? "index " : "step ") + value + joinAttrs(attrs);
        }
        return std::nullopt;
    }

    std::string listDecl(const Forest& f, int32_t i, const Ctx& c) {
        const ElementRecord& r = f.recs[i];
        std::string out = "list";
        Expect e;
        const std::string& label = f.label[i];
        // The label is shown only where it can stand for the stored name. Otherwise the list is
        // written without one and attrList writes the name, if it has any.
        if (!label.empty() && nameText(r.nameIndex) == label && r.nameIndex > last_[kText] &&
            static_cast<std::size_t>(r.nameIndex) < inlined_[kText].size()) {
            inlineNext(kText, r.nameIndex);
            e.nameDone = true;
            out += " " + label;
        }
        out += joinAttrs(attrList(f, i, e));
        return out + " " + block(f, f.children[i], 0, c);
    }

    // ---- top level ----

    std::string header() const {
        // States only what differs from the assembler's defaults, so an ordinary container gets no
        // format line.
        std::string out;
        std::vector<std::string> fmt;
        if (v_.scrambled()) fmt.push_back("rel");
        if (v_.headerWord() != container::kDefaultHeaderWord) fmt.push_back("header " + hexNumber(v_.headerWord()));
        // Each section has four extra words, counted from 1 in the source: word 0 of section 5
        // with the value 16 becomes "extra 5 1 0x10". Zero words are left out.
        for (int s = 0; s < 16; ++s)
            for (int w = 0; w < 4; ++w) {
                if (s == kText && w == 1) continue;
                uint32_t x = v_.section(static_cast<Section>(s)).extra[w];
                if (x) fmt.push_back("extra " + std::to_string(s) + " " + std::to_string(w + 1) + " " + hexNumber(x));
            }
        if (!fmt.empty()) {
            out += "format ";
            for (std::size_t k = 0; k < fmt.size(); ++k) out += (k ? ", " : "") + fmt[k];
            out += "\n";
        }
        out += languages();
        for (uint32_t k = 0; k < v_.importCount(); ++k) {
            auto id = v_.importName(k);
            std::string s(id.begin(), id.end());
            // Code page 0 maps only printable ASCII, so other bytes of an import name are written
            // as hex escapes.
            out += "import " + stringLiteral(s, 0) + "\n";
        }
        return out.empty() ? out : out + "\n";
    }

    std::string languages() const {
        // Without text items there is nothing the languages could apply to, so no line is written
        // even if blocks exist.
        if (v_.count(Section::Text) == 0) return {};
        uint32_t n = v_.textBlockCount();
        if (n == 0) return "languages none\n";
        // A single English block on the default code page is left unwritten, as the default.
        if (n == 1 && v_.textBlock(0).languageId == kEnglishId && v_.textBlock(0).codePage == kDefaultCodePage) return {};
        std::string out = "languages ";
        for (uint32_t b = 0; b < n; ++b) {
            const auto& bl = v_.textBlock(b);
            const LanguageRow* row = languageById(bl.languageId);
            out += b ? ", " : "";
            out += row ? std::string(row->name) : std::to_string(bl.languageId);
            // A code page is mentioned only if it differs from the language's usual one. A
            // language without a row is written by number and compared with the general default.
            uint32_t def = row ? row->codePage : kDefaultCodePage;
            if (bl.codePage != def) out += " cp " + std::to_string(bl.codePage);
        }
        return out + "\n";
    }

    // Which GLOBAL declarations are written as functions, decided before
    // anything is printed so that calls of later functions find the
    // parameter names of their callee.
    std::vector<Piece> plan() const {
        // Walks the GLOBAL roots with one cursor each into the LOCAL and PROGRAM roots. The
        // cursors only move forward, so a function whose parts lie before them is written raw,
        // which keeps the records of all three sections in their stored order.
        std::vector<Piece> out;
        const Forest& l = f_[1];
        const Forest& p = f_[2];
        std::size_t li = 0, pi = 0;
        for (int32_t gi : f_[0].top) {
            std::size_t lk = 0, pk = 0;
            if (isFuncDecl(gi) && findFunc(gi, li, pi, lk, pk)) {
                // Roots passed over on the way to a function's parts are written before it, so
                // that they keep their lower indexes. If a function's definition is the second
                // LOCAL root, the first one comes out as a loose `local` ahead of it.
                for (; li < lk; ++li) out.push_back({Piece::Local, -1, l.top[li], -1});
                for (; pi < pk; ++pi) out.push_back({Piece::Program, -1, -1, p.top[pi]});
                out.push_back({Piece::Func, gi, l.top[lk], p.top[pk]});
                li = lk + 1;
                pi = pk + 1;
            } else {
                out.push_back({Piece::Global, gi, -1, -1});
            }
        }
        // Roots that no function has taken up follow at the end, in order.
        for (; li < l.top.size(); ++li) out.push_back({Piece::Local, -1, l.top[li], -1});
        for (; pi < p.top.size(); ++pi) out.push_back({Piece::Program, -1, -1, p.top[pi]});
        return out;
    }

    std::string topLevel() {
        const auto& pieces = pieces_;
        Forest& l = forest(kLocal);
        // A first pass labels the parameters and locals of all functions, because a call may come
        // before its callee in the output and still needs the callee's names.
        for (const auto& pc : pieces) {
            if (pc.kind != Piece::Func) continue;
            // A fresh set per function, so two functions may both have a variable x.
            std::set<std::string> taken;
            labelSubtree(l, pc.l, 'v', taken);
            collectLabels(l, pc.l, calleeLabels_[pc.g]);
        }
        // Loose LOCAL roots share one set of names, as they stand side by side outside any
        // function.
        std::set<std::string> loose;
        std::string out;
        for (const auto& pc : pieces) {
            switch (pc.kind) {
                case Piece::Global: {
                    Ctx c;
                    c.forest = kGlobal;
                    out += element(f_[0], pc.g, c) + "\n";
                    break;
                }
                case Piece::Func: out += "\n" + func(pc.g, pc.l, pc.p); break;
                case Piece::Local: out += looseLocal(pc.l, loose); break;
                case Piece::Program: out += looseProgram(pc.p); break;
            }
        }
        return out;
    }

    // Follows the chain from the GLOBAL record to its LOCAL root and on to the PROGRAM root,
    // searching from the cursors onward. lk and pk are meaningful only when the result is true.
    bool findFunc(int32_t gi, std::size_t li, std::size_t pi, std::size_t& lk, std::size_t& pk) const {
        const Forest& l = f_[1];
        const Forest& p = f_[2];
        int32_t target = f_[0].recs[gi].dataIndex;
        for (lk = li; lk < l.top.size() && l.top[lk] != target; ++lk) {}
        if (lk >= l.top.size()) return false;
        const ElementRecord& lr = l.recs[l.top[lk]];
        // The definition must itself be a function whose data points into PROGRAM, or there is no
        // body to write between the braces.
        if (lr.typeId != types::kFunction || lr.dataSection != kProgram) return false;
        for (pk = pi; pk < p.top.size() && p.top[pk] != lr.dataIndex; ++pk) {}
        return pk < p.top.size() && p.recs[p.top[pk]].typeId == types::kFunction;
    }

    std::string looseLocal(int32_t root, std::set<std::string>& taken) {
        Forest& l = forest(kLocal);
        // These roots belong to no planned function, so they were not labelled in the first pass
        // and get their labels just before printing.
        labelSubtree(l, root, 'v', taken);
        Ctx c;
        c.forest = kLocal;
        return "local " + element(l, root, c) + "\n";
    }

    std::string looseProgram(int32_t root) {
        // Has no function around it, so uses of locals are written with their raw references.
        Ctx c;
        c.forest = kProgram;
        return "program " + element(forest(kProgram), root, c) + "\n";
    }

    // Header parameters: an iparam/oparam child that holds only plain
    // variable declarations.
    bool headerPart(const Forest& l, int32_t i, int32_t type) const {
        // An empty parameter part is accepted and gives "()", which differs from having no such
        // part at all. A list, or a variable with children, sends the whole part to the locals.
        if (!paramChild(l, i, type, false)) return false;
        for (int32_t k : l.children[i])
            if (!varTypeById(l.recs[k].typeId) || !l.children[k].empty()) return false;
        return true;
    }

    std::string paramList(Forest& l, int32_t i) {
        std::string out = "(";
        const auto& kids = l.children[i];
        for (std::size_t k = 0; k < kids.size(); ++k) out += (k ? ", " : "") + typedDecl(l, kids[k]);
        return out + ")";
    }

    std::string func(int32_t gi, int32_t li, int32_t pi) {
        Forest& g = f_[0];
        Forest& l = forest(kLocal);
        Forest& p = forest(kProgram);
        auto& labels = calleeLabels_[gi];

        // Allocation order: the GLOBAL record, the local definition, the body.
        std::string out = "func " + g.label[gi];
        // The construct itself implies that the record's data points to this LOCAL root, so that
        // link needs no attribute.
        Expect ge;
        ge.dataSection = kLocal;
        ge.dataIndex = li;
        const ElementRecord& gr = g.recs[gi];
        if (nameText(gr.nameIndex) == g.label[gi] && gr.nameIndex > last_[kText] &&
            static_cast<std::size_t>(gr.nameIndex) < inlined_[kText].size()) {
            inlineNext(kText, gr.nameIndex);
            ge.nameDone = true;
        } else {
            // As in typedDecl, the label isn't the stored name here, so the name has to be stated.
            ge.nameIndex = -2;
        }
        out += joinAttrs(attrList(g, gi, ge));
        Expect le;
        le.dataSection = kProgram;
        le.dataIndex = p.top.empty() ? -1 : l.recs[li].dataIndex;
        // The LOCAL root has no line of its own, so its attributes follow the function name after
        // the word `local`.
        std::string la = joinAttrs(attrList(l, li, le));
        if (!la.empty()) out += " local " + la;

        const auto& kids = l.children[li];
        std::size_t k = 0;
        std::string params, results;
        // Only the leading children can go into the header, parameters before results. One that
        // comes later, or that headerPart refuses, is written with the locals so that the child
        // order is kept.
        if (k < kids.size() && headerPart(l, kids[k], types::kIParam)) params = paramList(l, kids[k++]);
        if (k < kids.size() && headerPart(l, kids[k], types::kOParam)) results = " -> " + paramList(l, kids[k++]);
        Ctx lc;
        lc.forest = kLocal;
        lc.depth = 1;
        std::string locals;
        for (; k < kids.size(); ++k) {
            int32_t t = l.recs[kids[k]].typeId;
            // Variables and lists begin with a word that marks them as declarations; other LOCAL
            // elements need the prefix so as not to be read as statements of the body.
            bool direct = (varTypeById(t) && !l.label[kids[k]].empty()) || t == types::kList;
            locals += indent(1) + (direct ? "" : "local ") + element(l, kids[k], lc) + "\n";
        }
        // Taken after the LOCAL records, whose items are allocated earlier, although it is printed
        // ahead of the parameters.
        std::string ba = joinAttrs(attrList(p, pi, Expect{}));
        if (!ba.empty()) out += " body " + ba;
        out += params + results + " {\n" + locals;
        Ctx pc;
        pc.forest = kProgram;
        // From here on uses of this function's parameters and variables can be written by label.
        pc.locals = &labels;
        pc.depth = 1;
        const auto& body = p.children[pi];
        for (std::size_t k = 0; k < body.size(); ++k) {
            // Does for the function's outermost statements what block() does inside nested braces.
            pc.afterOpenIf = k > 0 && opensIf(p, body[k - 1], pc);
            out += indent(1) + element(p, body[k], pc) + "\n";
        }
        return out + "}\n";
    }

    void collectLabels(const Forest& l, int32_t i, std::map<int32_t, std::string>& out) const {
        // Lists have labels too but are left out, so only variables can be used by name in the
        // body or as argument names.
        if (!l.label[i].empty() && varTypeById(l.recs[i].typeId)) out[i] = l.label[i];
        for (int32_t c : l.children[i]) collectLabels(l, c, out);
    }

    std::string pool() const {
        std::string out;
        for (int s = kReal; s <= kPalette; ++s) {
            for (uint32_t k = 0; k < v_.count(static_cast<Section>(s)); ++k) {
                // Runs after the body, when inlined_ is final. Skipping the marked items keeps
                // each one from being defined twice; the others are written under their number,
                // which the #k references in the body use.
                if (inlined_[s][k]) continue;
                if (out.empty()) out = "\n";
                out += "item " + std::string(sectionKeyword(s)) + " #" + std::to_string(k) + " = " + itemValue(s, k) + "\n";
            }
        }
        return out;
    }
};

}  // namespace

bool disassemble(std::span<const uint8_t> container, std::string& source, std::string& error) {
    ContainerView view;
    // On failure the parser's error is passed on and source is left as it was.
    if (!view.parse(container, error)) return false;
    Disassembler d(view);
    // Checked before any printing, since labelling and printing recurse with the depth of the
    // tree. The call also loads the forests that run() needs.
    if (d.tooDeep()) {
        error = "elements nested deeper than " + std::to_string(kMaxNesting) + " levels cannot be written as source";
        return false;
    }
    source = d.run();
    return true;
}

}  // namespace kesto::kasm
