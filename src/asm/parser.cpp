// Parser of the program source format. Recursive descent over the token
// list; the first error ends the parse.
#include "asm/parser.h"

#include "asm/languages.h"

#include <cstdlib>

namespace kesto::kasm {

// Builds the tree of a source file from its tokens. parseSource() tokenizes first and stops if
// that failed; the parser then reads top-level items until the End token, and nested elements go
// through node(), which hands keywords and names to keywordOrName(). A context value passed down
// decides which words are keywords. Methods signal failure by an empty optional or false, and the
// shared Diagnostics object remembers it, so the result counts only if no error was reported.
// Element names are stored as written and not looked up here. The lookup functions at the top
// translate between keywords, characters, sections and types.
const VarType* varTypeByKeyword(std::string_view kw) {
    for (const auto& v : kVarTypes)
        if (v.keyword == kw) return &v;
    return nullptr;
}

const VarType* varTypeById(int32_t type) {
    for (const auto& v : kVarTypes)
        if (v.type == type) return &v;
    return nullptr;
}

const SectionName* sectionByKeyword(std::string_view kw) {
    for (const auto& s : kSectionNames)
        if (s.keyword == kw) return &s;
    return nullptr;
}

// Reverse of sectionByKeyword(). An unlisted number gives an empty view, where the other direction
// gives null.
std::string_view sectionKeyword(int32_t section) {
    for (const auto& s : kSectionNames)
        if (s.section == section) return s.keyword;
    return {};
}

// Reverse of digitType(), except that an exponent comes back as 'E' even if it was written 'e'.
// The ten digit types must be consecutive from kDigit0. The result '\0' means that the type is no
// part of a number.
char digitChar(int32_t type) {
    if (type >= types::kDigit0 && type <= types::kDigit0 + 9) return static_cast<char>('0' + type - types::kDigit0);
    if (type == types::kMinus) return '-';
    if (type == types::kPoint) return '.';
    if (type == types::kExponent) return 'E';
    return '\0';
}

// The result -1 is what makes digitChildren() refuse 'x' and '+', so 0x10 and 1e+5 cannot be
// written as elements.
int32_t digitType(char c) {
    if (c >= '0' && c <= '9') return types::kDigit0 + (c - '0');
    if (c == '-') return types::kMinus;
    if (c == '.') return types::kPoint;
    if (c == 'e' || c == 'E') return types::kExponent;
    return -1;
}

namespace {

// Where an element stands. Only Program makes a difference to the parser: there var, list, size,
// index and step are ordinary names and not keywords. Nested elements inherit the context.
enum class Ctx { Global, Local, Program };

class Parser {
public:
    Parser(TokenStream& toks, Diagnostics& diags) : toks_(toks), diags_(diags) {}

    // Parses the next top item into file; false at the end or at an error.
    bool next(SourceFile& file) {
        if (!ok() || peek().kind == Tok::End) return false;
        topItem(file);
        toks_.release();  // no token of the item is looked at again
        return ok();
    }

private:
    TokenStream& toks_;
    Diagnostics& diags_;
    int depth_ = 0;

    bool ok() const { return !diags_.any(); }
    const Token& peek(std::size_t k = 0) const {
        return toks_.peek(k);
    }
    const Token& take() {
        const Token& t = peek();
        toks_.advance();
        return t;
    }
    bool isIdent(std::string_view word, std::size_t k = 0) const {
        return peek(k).kind == Tok::Ident && peek(k).text == word;
    }
    bool accept(Tok kind) {
        if (peek().kind != kind) return false;
        take();
        return true;
    }
    void error(const Token& t, const std::string& what) {
        if (ok()) diags_.error(t.pos, what);
    }
    void expected(const std::string& what) {
        const Token& t = peek();
        std::string found = t.kind == Tok::End ? "end of file" : quote(t.kind == Tok::String ? "\"" + t.text : t.text);
        error(t, "expected " + what + ", found " + found);
    }
    bool expect(Tok kind) {
        if (accept(kind)) return true;
        expected(tokenName(kind));
        return false;
    }
    std::string identifier(const std::string& what) {
        if (peek().kind != Tok::Ident) {
            expected(what);
            return {};
        }
        return take().text;
    }

    // ---- numbers ----

    std::optional<int64_t> integer(int64_t lo, int64_t hi) {
        const Token& t = peek();
        if (t.kind != Tok::Number) {
            expected("an integer");
            return std::nullopt;
        }
        take();
        const std::string& s = t.text;
        int64_t v = 0;
        bool neg = false;
        std::size_t k = 0;
        int base = 10;
        // Example: 0x1F gives 1, then 1 * 16 + 15 = 31. A decimal number may begin with zeros, so
        // 007 is 7, while a point or an exponent makes it no integer.
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            base = 16;
            k = 2;
        } else if (!s.empty() && s[0] == '-') {
            neg = true;
            k = 1;
        }
        if (k >= s.size()) {
            error(t, "not an integer: " + quote(s));
            return std::nullopt;
        }
        for (; k < s.size(); ++k) {
            char c = s[k];
            int d = c >= '0' && c <= '9' ? c - '0' : base == 16 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') ? (c | 0x20) - 'a' + 10 : -1;
            if (d < 0) {
                error(t, "not an integer: " + quote(s));
                return std::nullopt;
            }
            v = v * base + d;
            // Stops long before v could overflow. The limits that callers pass all lie within 2^33
            // on either side of zero, so a number cut short here still fails the range test below.
            if (v > (int64_t{1} << 33)) break;
        }
        if (neg) v = -v;
        if (v < lo || v > hi) {
            error(t, "number out of range: " + quote(s));
            return std::nullopt;
        }
        return v;
    }

    // Digit children of a number written in the digit-element form.
    bool digitChildren(const Token& t, Node& n) {
        // Example: -1.5 becomes four children, the types for the minus, 1, the point and 5, in
        // that order. The spelling is kept, so 1.50 has one child more.
        for (char c : t.text) {
            int32_t ty = digitType(c);
            if (ty < 0) {
                error(t, quote(t.text) + " is not a number the source can hold: write it in decimal (digits, '-', '.', 'e')");
                return false;
            }
            Node d;
            d.pos = t.pos;
            d.type = ty;
            n.children.push_back(std::move(d));
        }
        return true;
    }

    // ---- values ----

    bool textVariant(Value& v) {
        TextVariant tv;
        tv.pos = peek().pos;
        if (peek().kind == Tok::Ident) {
            tv.language = take().text;
        } else if (peek().kind == Tok::RawType) {
            tv.block = static_cast<int32_t>(take().number);
            if (tv.block < 0) {
                error(toks_.previous(), "negative language block number");
                return false;
            }
        }
        if (peek().kind != Tok::String) {
            expected("a string");
            return false;
        }
        tv.units = take().units;
        v.variants.push_back(std::move(tv));
        return true;
    }

    // The order of the tests decides what a word means. inf, nan, true, false and byte are values
    // at once, so none of them can tag the first string of a text. hex and bits count as keywords
    // only if a string or a number follows. After that, a word before '(' is an import call, and
    // what is left must be a language tag with its string.
    std::optional<Value> value() {
        Value v;
        const Token& t = peek();
        v.pos = t.pos;
        if (t.kind == Tok::Number) {
            v.kind = Value::Kind::Number;
            v.number = take().text;
            return v;
        }
        if (t.kind == Tok::ItemRef) {
            v.kind = Value::Kind::ItemRef;
            v.integer = take().number;
            if (v.integer < 0) {
                error(t, "negative item index");
                return std::nullopt;
            }
            return v;
        }
        if (t.kind == Tok::Ident) {
            if (t.text == "inf" || t.text == "nan") {
                v.kind = Value::Kind::Number;
                v.number = take().text;
                return v;
            }
            if (t.text == "true" || t.text == "false") {
                v.kind = Value::Kind::Bool;
                // Tells the words true and false from byte 1 and byte 0, which give the same
                // integers.
                v.flag = true;
                v.integer = take().text == "true" ? 1 : 0;
                return v;
            }
            if (t.text == "byte") {
                take();
                auto b = integer(0, 255);
                if (!b) return std::nullopt;
                v.kind = Value::Kind::Bool;
                v.integer = *b;
                return v;
            }
            if (t.text == "hex" && peek(1).kind == Tok::String) return hexValue();
            if (t.text == "bits" && peek(1).kind == Tok::Number) {
                take();
                const Token& h = take();
                uint64_t bits = 0;
                // At most 18 characters: the prefix and 16 digits, which fill 64 bits. integer()
                // cannot serve here, because it gives up above 2^33.
                bool good = h.text.size() > 2 && h.text.size() <= 18 && h.text[0] == '0' && (h.text[1] | 0x20) == 'x';
                for (std::size_t k = 2; good && k < h.text.size(); ++k) {
                    char c = static_cast<char>(h.text[k] | 0x20);
                    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
                    good = d >= 0;
                    bits = bits * 16 + static_cast<uint64_t>(d);
                }
                if (!good) {
                    error(h, "bits takes up to 16 hexadecimal digits after 0x");
                    return std::nullopt;
                }
                v.kind = Value::Kind::Bits;
                // Keeps the bit pattern and not the numeric value: sixteen F digits are stored as
                // -1.
                v.integer = static_cast<int64_t>(bits);
                return v;
            }
            if (peek(1).kind == Tok::LParen) return importValue();
        }
        if (t.kind == Tok::String || t.kind == Tok::Ident || t.kind == Tok::RawType) {
            v.kind = Value::Kind::Text;
            if (!textVariant(v)) return std::nullopt;
            while (accept(Tok::Pipe))
                if (!textVariant(v)) return std::nullopt;
            return v;
        }
        expected("a value");
        return std::nullopt;
    }

    // hex "..." : pairs of hexadecimal digits, blanks between them allowed.
    std::optional<Value> hexValue() {
        Value v;
        v.kind = Value::Kind::Hex;
        v.pos = take().pos;
        const Token& s = take();
        // The first digit of a pair while it waits for the second, or -1 between pairs. For 4F it
        // holds 4 until F completes the byte 4 * 16 + 15 = 79.
        int pending = -1;
        for (const auto& u : s.units) {
            uint32_t c = u.value;
            if (!u.rawByte && (c == ' ' || c == '\t')) {
                // A blank inside a pair ends the loop with a digit still waiting, which the check
                // after the loop reports. So 4F 0A is accepted and 4 F is not.
                if (pending >= 0) break;
                continue;
            }
            // A byte written as a \x escape is not taken as a digit, even if it is the code of
            // one.
            int d = u.rawByte ? -1 : c >= '0' && c <= '9' ? int(c - '0') : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? int((c | 0x20) - 'a' + 10) : -1;
            if (d < 0) {
                diags_.error(u.pos, "not a hexadecimal digit");
                return std::nullopt;
            }
            if (pending < 0) {
                pending = d;
            } else {
                v.bytes.push_back(static_cast<uint8_t>(pending * 16 + d));
                pending = -1;
            }
        }
        if (pending >= 0) {
            error(s, "odd number of hexadecimal digits");
            return std::nullopt;
        }
        return v;
    }

    // value() calls this once it has seen a name and '(', so both are taken unchecked. The
    // arguments are values again, which lets calls nest, and after a comma another argument must
    // follow.
    std::optional<Value> importValue() {
        Value v;
        v.kind = Value::Kind::Import;
        v.pos = peek().pos;
        v.importer = take().text;
        take();  // (
        if (!accept(Tok::RParen)) {
            do {
                auto a = value();
                if (!a) return std::nullopt;
                v.args.push_back(std::move(*a));
            } while (accept(Tok::Comma));
            if (!expect(Tok::RParen)) return std::nullopt;
        }
        return v;
    }

    // ---- attributes ----

    bool attrs(Attrs& a) {
        // Attributes are optional: without '[' nothing changes and the result is true. An empty
        // pair of brackets is accepted too and sets only the position.
        if (peek().kind != Tok::LBracket) return true;
        a.pos = take().pos;
        if (accept(Tok::RBracket)) return true;
        do {
            if (!attr(a)) return false;
        } while (accept(Tok::Comma));
        return expect(Tok::RBracket);
    }

    // Reads one attribute into a. ref and data have several forms and are left to refAttr() and
    // dataAttr(). An unknown word is an error, so a misspelt attribute does not go unnoticed.
    bool attr(Attrs& a) {
        const Token& t = peek();
        std::string word = identifier("an attribute (off, flags, links, name, icon, ref, data)");
        if (!ok()) return false;
        if (word == "off") {
            a.off = true;
        } else if (word == "flags") {
            auto v = integer(0, 0xFFFFFFFFLL);
            if (!v) return false;
            // Example: 8 passes, but 6 is 4 + 2 and has bit 1 set, so it is refused.
            if (*v & 3) {
                error(t, "flags must leave bits 0 and 1 to the tree (use links)");
                return false;
            }
            a.flags = static_cast<uint32_t>(*v);
        } else if (word == "links") {
            auto v = integer(0, 3);
            if (!v) return false;
            a.links = static_cast<uint32_t>(*v);
        } else if (word == "name") {
            a.hasName = true;
            // hasName with an empty name stands for "no name", which differs from giving no name
            // attribute. If a string follows, none is read as a language tag instead.
            if (isIdent("none") && peek(1).kind != Tok::String) {
                take();
            } else {
                a.name = value();
                if (!a.name) return false;
            }
        } else if (word == "icon") {
            if (isIdent("none")) {
                take();
                // The same value as writing -1. An item reference is stored as a plain number too,
                // so icon #5 and icon 5 mean the same.
                a.icon = -1;
            } else if (peek().kind == Tok::ItemRef) {
                a.icon = take().number;
            } else {
                auto v = integer(INT32_MIN, INT32_MAX);
                if (!v) return false;
                a.icon = *v;
            }
        } else if (word == "ref") {
            return refAttr(a);
        } else if (word == "data") {
            return dataAttr(a);
        } else {
            error(t, "unknown attribute " + quote(word));
            return false;
        }
        return true;
    }

    // Takes three forms: none leaves the fields at their defaults, a word is kept as a label, and
    // two integers give section and index directly. The attribute is set in each case, so ref none
    // differs from no ref at all.
    bool refAttr(Attrs& a) {
        RefSpec r;
        r.pos = peek().pos;
        if (isIdent("none")) {
            take();
        } else if (peek().kind == Tok::Ident) {
            r.label = take().text;
        } else {
            auto s = integer(INT32_MIN, INT32_MAX);
            if (!s) return false;
            auto i = integer(INT32_MIN, INT32_MAX);
            if (!i) return false;
            r.section = static_cast<int32_t>(*s);
            r.index = *i;
        }
        a.ref = r;
        return true;
    }

    // raw marks the forms without a value: none, and a section and index given as two numbers.
    // After a section keyword the value itself is parsed. The import section is refused in the
    // keyword form, just as an unknown word is.
    bool dataAttr(Attrs& a) {
        DataSpec d;
        d.pos = peek().pos;
        if (isIdent("none")) {
            take();
            d.raw = true;
        } else if (peek().kind == Tok::Number) {
            auto s = integer(INT32_MIN, INT32_MAX);
            if (!s) return false;
            auto i = integer(INT32_MIN, INT32_MAX);
            if (!i) return false;
            d.raw = true;
            d.section = static_cast<int32_t>(*s);
            d.index = *i;
        } else {
            const Token& t = peek();
            std::string kw = identifier("a section name or two numbers");
            if (!ok()) return false;
            const SectionName* s = sectionByKeyword(kw);
            if (!s || s->section == kImport) {
                error(t, "unknown data section " + quote(kw));
                return false;
            }
            d.section = s->section;
            d.value = value();
            if (!d.value) return false;
        }
        a.data = d;
        return true;
    }

    // ---- elements ----

    bool block(Ctx ctx, std::vector<Node>& out) {
        if (!expect(Tok::LBrace)) return false;
        while (ok() && peek().kind != Tok::RBrace) {
            // Without this test a missing brace would be reported as a missing element, since
            // node() would be the first to see the End token.
            if (peek().kind == Tok::End) {
                expected("'}'");
                return false;
            }
            auto n = node(ctx);
            if (!n) return false;
            out.push_back(std::move(*n));
        }
        return expect(Tok::RBrace);
    }

    // The caller has already seen '('. Arguments become ordinary children of n, and tail() reads
    // the block after them, so the elements of the block follow the arguments in the same list.
    bool args(Ctx ctx, Node& n) {
        take();  // (
        if (accept(Tok::RParen)) return true;
        do {
            auto a = argument(ctx);
            if (!a) return false;
            n.children.push_back(std::move(*a));
        } while (accept(Tok::Comma));
        return expect(Tok::RParen);
    }

    // NAME : element becomes a wrapper node that carries the name, is marked namedArg and has the
    // element as its child. Two tokens are looked at, because a name alone may also start a plain
    // element.
    std::optional<Node> argument(Ctx ctx) {
        if (peek().kind == Tok::Ident && peek(1).kind == Tok::Colon && !isIdent("var")) {
            Node named;
            named.pos = peek().pos;
            named.name = take().text;
            named.namedArg = true;
            take();  // :
            auto v = node(ctx);
            if (!v) return std::nullopt;
            named.children.push_back(std::move(*v));
            return named;
        }
        return node(ctx);
    }

    // Element children written after the head: (arguments) then {block}.
    bool tail(Ctx ctx, Node& n) {
        // The order is fixed: attributes, arguments, block. Each part may be absent, and the
        // result is false only after an error.
        if (!attrs(n.attrs)) return false;
        if (peek().kind == Tok::LParen && !args(ctx, n)) return false;
        if (peek().kind == Tok::LBrace && !block(ctx, n.children)) return false;
        return true;
    }

    // Counts the open node() calls. The destructor counts down, so the early returns in node()
    // leave the number right as well.
    struct DepthGuard {
        int& d;
        explicit DepthGuard(int& depth) : d(depth) { ++d; }
        ~DepthGuard() { --d; }
    };

    // Reads one element, whose form depends on the kind of its first token. Numbers and strings
    // take attributes but neither arguments nor a block, while type ids and names can have all
    // three through tail().
    std::optional<Node> node(Ctx ctx) {
        DepthGuard guard(depth_);
        // Bounds the recursion through node(), so that elements nested too deeply end in a message
        // and not in an exhausted stack.
        if (depth_ > kMaxNesting) {
            error(peek(), "nesting too deep");
            return std::nullopt;
        }
        const Token& t = peek();
        Node n;
        n.pos = t.pos;
        bool good = true;
        if (t.kind == Tok::Number) {
            take();
            n.type = types::kNum;
            good = digitChildren(t, n) && attrs(n.attrs);
        } else if (t.kind == Tok::String) {
            n.type = types::kTextConst;
            auto v = value();
            if (!v) return std::nullopt;
            n.attrs.hasName = true;
            n.attrs.name = std::move(v);
            // Attributes after the string go into a separate object. Read straight into n.attrs, a
            // name attribute would replace the text of the constant unnoticed.
            Attrs extra;
            good = attrs(extra);
            if (good && extra.hasName) {
                error(t, "a text constant already has its name");
                return std::nullopt;
            }
            mergeAttrs(n.attrs, extra);
        } else if (t.kind == Tok::RawType) {
            take();
            // The lexer lets through values up to 4294967295 on either side of zero, which is more
            // than int32_t holds.
            if (t.number < INT32_MIN || t.number > INT32_MAX) {
                error(t, "type id out of range");
                return std::nullopt;
            }
            n.type = static_cast<int32_t>(t.number);
            good = tail(ctx, n);
        } else if (t.kind == Tok::Ident) {
            return keywordOrName(ctx);
        } else {
            expected("an element");
            return std::nullopt;
        }
        if (!good) return std::nullopt;
        return n;
    }

    // Takes over what extra sets and keeps the rest of into. The name is not copied, since both
    // callers deal with it themselves.
    static void mergeAttrs(Attrs& into, Attrs& extra) {
        into.off = into.off || extra.off;
        if (extra.flags) into.flags = extra.flags;
        if (extra.links) into.links = extra.links;
        if (extra.icon) into.icon = extra.icon;
        if (extra.ref) into.ref = extra.ref;
        if (extra.data) into.data = extra.data;
    }

    // if, while, repeat and case are keywords in each context, so no element can be called by
    // these names. The declaration words are keywords only outside program code. Any other word is
    // stored as a name, with no check that it is known.
    std::optional<Node> keywordOrName(Ctx ctx) {
        const std::string& w = peek().text;
        if (w == "if") return ifStatement(ctx);
        if (w == "while") return loop(ctx, types::kWhile, types::kWhileCond);
        if (w == "repeat") return loop(ctx, types::kRepeat, types::kRepeatNum);
        if (w == "case") return caseStatement(ctx);
        if (ctx != Ctx::Program) {
            if (w == "var") return varDecl(ctx);
            if (w == "list") return listDecl(ctx);
            if (w == "size") return listSize();
            if (w == "index") return listValue(types::kListIndex);
            if (w == "step") return listValue(types::kListStep);
        }
        Node n;
        n.pos = peek().pos;
        n.name = take().text;
        // x = 5 gives the same tree as x(5), a named node with one child. The right side is a full
        // element, so a = b = 1 nests to the right. The left side cannot have attributes in this
        // form.
        if (peek().kind == Tok::Equals) {
            take();
            auto v = node(ctx);
            if (!v) return std::nullopt;
            n.children.push_back(std::move(*v));
            return n;
        }
        if (!tail(ctx, n)) return std::nullopt;
        return n;
    }

    // Parameter child P holding one element: if_cond, while_cond, repeat_num.
    std::optional<Node> parenthesised(Ctx ctx, int32_t paramType) {
        Node p;
        p.pos = peek().pos;
        p.type = paramType;
        if (!expect(Tok::LParen)) return std::nullopt;
        // Exactly one element is allowed. A comma after it fails at the check for the closing
        // parenthesis.
        auto c = node(ctx);
        if (!c || !expect(Tok::RParen)) return std::nullopt;
        p.children.push_back(std::move(*c));
        return p;
    }

    // The braces are required even around a single element. An empty pair gives a node without
    // children.
    std::optional<Node> blockChild(Ctx ctx, int32_t type) {
        Node b;
        b.pos = peek().pos;
        b.type = type;
        if (!block(ctx, b.children)) return std::nullopt;
        return b;
    }

    // The keyword, its attributes and the parenthesised condition or
    // selector, which becomes the first child.
    std::optional<Node> statementHead(Ctx ctx, int32_t type, int32_t condType) {
        Node n;
        // The caller has checked the keyword, so it is taken here only for its position.
        n.pos = take().pos;
        n.type = type;
        if (!attrs(n.attrs)) return std::nullopt;
        auto cond = parenthesised(ctx, condType);
        if (!cond) return std::nullopt;
        n.children.push_back(std::move(*cond));
        return n;
    }

    // The children are the condition, the then block and, if written, the else block, in that
    // order. A brace must follow else, so a chain is written as else { if ... }.
    std::optional<Node> ifStatement(Ctx ctx) {
        auto head = statementHead(ctx, types::kIf, types::kIfCond);
        if (!head) return std::nullopt;
        // n refers into head, so head must not be moved or reset while n is in use.
        Node& n = *head;
        auto then = blockChild(ctx, types::kThen);
        if (!then) return std::nullopt;
        n.children.push_back(std::move(*then));
        if (isIdent("else")) {
            take();
            auto els = blockChild(ctx, types::kElse);
            if (!els) return std::nullopt;
            n.children.push_back(std::move(*els));
        }
        return head;
    }

    // Serves while and repeat, which differ only in the two types passed in. The condition or
    // count is the first child and the body the second.
    std::optional<Node> loop(Ctx ctx, int32_t type, int32_t condType) {
        auto n = statementHead(ctx, type, condType);
        if (!n) return std::nullopt;
        auto body = blockChild(ctx, types::kLoopBody);
        if (!body) return std::nullopt;
        n->children.push_back(std::move(*body));
        return n;
    }

    std::optional<Node> caseStatement(Ctx ctx) {
        auto head = statementHead(ctx, types::kCase, types::kCaseExpr);
        if (!head) return std::nullopt;
        Node& n = *head;
        if (!expect(Tok::LBrace)) return std::nullopt;
        // Only branches may stand here, which is why block() is not used. They follow the selector
        // among the children, in source order. At the end of the file the last case below reports
        // the error and stops the loop.
        while (ok() && peek().kind != Tok::RBrace) {
            if (isIdent("default")) {
                take();
                auto d = blockChild(ctx, types::kDefault);
                if (!d) return std::nullopt;
                n.children.push_back(std::move(*d));
            } else if (isIdent("on")) {
                auto b = caseBranch(ctx);
                if (!b) return std::nullopt;
                n.children.push_back(std::move(*b));
            } else {
                expected("'on' or 'default'");
                return std::nullopt;
            }
        }
        if (!expect(Tok::RBrace)) return std::nullopt;
        return head;
    }

    // on (1, 2) { a } gives three children: two kCaseEqu nodes that wrap one value each, and then
    // a itself. The body gets no node of its own, unlike that of then or default, so the kCaseEqu
    // type is what separates values from body. At least one value is needed.
    std::optional<Node> caseBranch(Ctx ctx) {
        Node b;
        b.pos = take().pos;
        b.type = types::kCaseOn;
        if (!expect(Tok::LParen)) return std::nullopt;
        do {
            Node eq;
            eq.pos = peek().pos;
            eq.type = types::kCaseEqu;
            auto v = node(ctx);
            if (!v) return std::nullopt;
            eq.children.push_back(std::move(*v));
            b.children.push_back(std::move(eq));
        } while (accept(Tok::Comma));
        if (!expect(Tok::RParen)) return std::nullopt;
        if (!block(ctx, b.children)) return std::nullopt;
        return b;
    }

    // ---- declarations ----

    // LABEL [attrs] : TYPE [= value]; shared by var and function parameters.
    std::optional<Node> typedDecl(Ctx ctx, bool allowBlock) {
        Node n;
        n.pos = peek().pos;
        n.label = identifier("a variable name");
        if (!ok() || !attrs(n.attrs) || !expect(Tok::Colon)) return std::nullopt;
        const Token& tt = peek();
        std::string kw = identifier("a type (number, logic, text, icon, map, picture, sprite, sound, music)");
        if (!ok()) return std::nullopt;
        const VarType* vt = varTypeByKeyword(kw);
        if (!vt) {
            error(tt, "unknown type " + quote(kw));
            return std::nullopt;
        }
        n.type = vt->type;
        if (!n.attrs.hasName) {
            n.attrs.hasName = true;
            Value name;
            name.kind = Value::Kind::Text;
            name.pos = n.pos;
            TextVariant tv;
            tv.pos = n.pos;
            for (char c : n.label) tv.units.push_back({static_cast<uint8_t>(c), false, n.pos});
            name.variants.push_back(std::move(tv));
            n.attrs.name = std::move(name);
        }
        if (accept(Tok::Equals)) {
            if (n.attrs.data) {
                error(toks_.previous(), "the initial value is already given by the data attribute");
                return std::nullopt;
            }
            DataSpec d;
            d.pos = peek().pos;
            d.section = vt->section;
            d.value = value();
            if (!d.value) return std::nullopt;
            n.attrs.data = std::move(d);
        }
        if (allowBlock && peek().kind == Tok::LBrace && !block(ctx, n.children)) return std::nullopt;
        return n;
    }

    std::optional<Node> varDecl(Ctx ctx) {
        take();
        return typedDecl(ctx, true);
    }

    // The label is optional. If there is one, it also becomes the name, and a name attribute is
    // then an error, whereas in typedDecl() the attribute takes precedence. The block is required
    // but may be empty.
    std::optional<Node> listDecl(Ctx ctx) {
        Node n;
        n.pos = take().pos;
        n.type = types::kList;
        if (peek().kind == Tok::Ident) {
            n.label = take().text;
            n.attrs.hasName = true;
            Value name;
            name.kind = Value::Kind::Text;
            name.pos = n.pos;
            TextVariant tv;
            tv.pos = n.pos;
            for (char c : n.label) tv.units.push_back({static_cast<uint8_t>(c), false, n.pos});
            name.variants.push_back(std::move(tv));
            n.attrs.name = std::move(name);
        }
        // Read separately, so that a name attribute is noticed before it can replace the name made
        // from the label.
        Attrs a;
        if (!attrs(a)) return std::nullopt;
        if (a.hasName && !n.label.empty()) {
            error(peek(), "the list already has its name");
            return std::nullopt;
        }
        if (a.hasName) {
            n.attrs.hasName = true;
            n.attrs.name = std::move(a.name);
        }
        mergeAttrs(n.attrs, a);
        if (!block(ctx, n.children)) return std::nullopt;
        return n;
    }

    // The size is stored as digit children, as in a number element, so size 12 has two children,
    // for 1 and 2.
    std::optional<Node> listSize() {
        Node n;
        n.pos = take().pos;
        n.type = types::kListSize;
        const Token& t = peek();
        if (t.kind != Tok::Number) {
            expected("the list size");
            return std::nullopt;
        }
        take();
        if (!digitChildren(t, n) || !attrs(n.attrs)) return std::nullopt;
        return n;
    }

    // Shared by index and step. The value is assigned to the kReal section in whatever form it is
    // written, and the attributes come after the value, not after the keyword.
    std::optional<Node> listValue(int32_t type) {
        Node n;
        n.pos = take().pos;
        n.type = type;
        DataSpec d;
        d.pos = peek().pos;
        d.section = kReal;
        d.value = value();
        if (!d.value) return std::nullopt;
        Attrs a;
        if (!attrs(a)) return std::nullopt;
        if (a.data) {
            error(peek(), "the value is already given");
            return std::nullopt;
        }
        // The attributes are moved in before the data is set. In the other order the move would
        // wipe out the value.
        n.attrs = std::move(a);
        n.attrs.data = std::move(d);
        return n;
    }

    // ---- top level ----

    void topItem(SourceFile& file) {
        const Token& t = peek();
        if (t.kind == Tok::Ident) {
            const std::string& w = t.text;
            // These words are tested before node() can see them, so at the top level no element
            // can be called by these names.
            if (w == "languages") return languages(file);
            if (w == "format") return format(file);
            if (w == "import") return importItem(file);
            if (w == "item") return poolItem(file);
            if (w == "func") return func(file);
            if (w == "local" || w == "program") {
                take();
                TopItem item;
                item.kind = w == "local" ? TopItem::Kind::Local : TopItem::Kind::Program;
                // w still refers to the token just passed, which is fine because the token list
                // does not change.
                auto n = node(w == "local" ? Ctx::Local : Ctx::Program);
                if (!n) return;
                item.node = std::move(*n);
                file.items.push_back(std::move(item));
                return;
            }
        }
        TopItem item;
        auto n = node(Ctx::Global);
        if (!n) return;
        item.node = std::move(*n);
        file.items.push_back(std::move(item));
    }

    void languages(SourceFile& file) {
        const Token& kw = take();
        if (file.languagesGiven) return error(kw, "languages are already declared");
        // Set before none is looked at, so that languages none differs from a file without the
        // statement: the list is empty in both, but only the first counts as declared.
        file.languagesGiven = true;
        file.languagesPos = kw.pos;
        if (isIdent("none")) {
            take();
            return;
        }
        do {
            LanguageSpec l;
            l.pos = peek().pos;
            if (peek().kind == Tok::Ident) {
                const Token& nt = take();
                const LanguageRow* row = languageByName(nt.text);
                if (!row) return error(nt, "unknown language " + quote(nt.text));
                l.id = row->id;
                l.codePage = row->codePage;
            } else {
                auto id = integer(0, 0xFFFFFFFFLL);
                if (!id) return;
                l.id = static_cast<uint32_t>(*id);
                const LanguageRow* row = languageById(l.id);
                // Example: 7 finds the row of de and gets page 1252, and an id outside the table
                // gets 1252 as the default. A cp setting after it replaces either one.
                l.codePage = row ? row->codePage : kDefaultCodePage;
            }
            if (isIdent("cp")) {
                take();
                auto cp = integer(0, 0xFFFFFFFFLL);
                if (!cp) return;
                l.codePage = static_cast<uint32_t>(*cp);
            }
            file.languages.push_back(l);
        } while (accept(Tok::Comma));
    }

    // format rel, header N, extra SECTION WORD VALUE
    void format(SourceFile& file) {
        take();
        do {
            const Token& t = peek();
            std::string w = identifier("'rel', 'header' or 'extra'");
            if (!ok()) return;
            if (w == "rel") {
                file.rel = true;
            } else if (w == "header") {
                auto v = integer(0, 0xFFFFFFFFLL);
                if (!v) return;
                file.headerWord = static_cast<uint32_t>(*v);
            } else if (w == "extra") {
                SourceFile::Extra e;
                e.pos = t.pos;
                // Sections run from 0 to 15 and words from 1 to 4. For header the last value
                // counts, but each extra is added to the list.
                auto s = integer(0, 15);
                if (!s) return;
                auto word = integer(1, 4);
                if (!word) return;
                auto v = integer(0, 0xFFFFFFFFLL);
                if (!v) return;
                if (*s == kText && *word == 2) return error(t, "extra word 2 of TEXT is the number of language blocks");
                e.section = static_cast<int32_t>(*s);
                e.word = static_cast<int32_t>(*word);
                e.value = static_cast<uint32_t>(*v);
                file.extras.push_back(e);
            } else {
                return error(t, "unknown format setting " + quote(w));
            }
        } while (accept(Tok::Comma));
    }

    void importItem(SourceFile& file) {
        TopItem item;
        item.kind = TopItem::Kind::Pool;
        item.pool.pos = take().pos;
        item.pool.section = kImport;
        if (peek().kind != Tok::String) return expected("an identifier string");
        // Built by hand, because value() would also accept language tags, alternatives after '|'
        // and other kinds of value. An import is one plain string.
        item.pool.value.kind = Value::Kind::Text;
        item.pool.value.pos = peek().pos;
        TextVariant tv;
        tv.pos = peek().pos;
        tv.units = take().units;
        item.pool.value.variants.push_back(std::move(tv));
        file.items.push_back(std::move(item));
    }

    // The form is item SECTION #N LABEL = VALUE. The number and the label may each be left out,
    // but if both are given the number comes first. Imports have their own statement and are
    // refused here.
    void poolItem(SourceFile& file) {
        TopItem item;
        item.kind = TopItem::Kind::Pool;
        item.pool.pos = take().pos;
        const Token& st = peek();
        std::string kw = identifier("a section name");
        if (!ok()) return;
        const SectionName* s = sectionByKeyword(kw);
        if (!s || s->section == kImport) return error(st, "unknown item section " + quote(kw));
        item.pool.section = s->section;
        if (peek().kind == Tok::ItemRef) {
            const Token& it = take();
            if (it.number < 0) return error(it, "negative item index");
            item.pool.index = it.number;
        }
        if (peek().kind == Tok::Ident) item.pool.label = take().text;
        if (!expect(Tok::Equals)) return;
        auto v = value();
        if (!v) return;
        item.pool.value = std::move(*v);
        file.items.push_back(std::move(item));
    }

    // An empty pair of parentheses is accepted and adds nothing. After a comma another declaration
    // must follow.
    bool paramList(std::vector<Node>& out) {
        if (!expect(Tok::LParen)) return false;
        if (accept(Tok::RParen)) return true;
        do {
            auto p = typedDecl(Ctx::Local, false);
            if (!p) return false;
            out.push_back(std::move(*p));
        } while (accept(Tok::Comma));
        return expect(Tok::RParen);
    }

    // The parts come in a fixed order: label, global attributes, local and body with their
    // attributes, parameters, results, body. The function is added to the file only once its body
    // is complete, so an error leaves no half-read function in the list.
    void func(SourceFile& file) {
        TopItem item;
        item.kind = TopItem::Kind::Func;
        FuncDecl& f = item.func;
        f.pos = take().pos;
        f.label = identifier("a function name");
        if (!ok() || !attrs(f.globalAttrs)) return;
        if (isIdent("local")) {
            take();
            if (!attrs(f.localAttrs)) return;
        }
        if (isIdent("body")) {
            take();
            if (!attrs(f.bodyAttrs)) return;
        }
        if (peek().kind == Tok::LParen) {
            // Makes the list exist even if it stays empty, so that f() differs from f without
            // parentheses. The results keep the same distinction.
            f.params.emplace();
            if (!paramList(*f.params)) return;
        }
        if (accept(Tok::Arrow)) {
            f.results.emplace();
            if (peek().kind == Tok::LParen) {
                if (!paramList(*f.results)) return;
            } else {
                auto r = typedDecl(Ctx::Local, false);
                if (!r) return;
                f.results->push_back(std::move(*r));
            }
        }
        if (!funcBody(f)) return;
        file.items.push_back(std::move(item));
    }

    // Sorts the elements into locals and body. Declarations and statements may be mixed in the
    // source, and each list keeps its own order.
    bool funcBody(FuncDecl& f) {
        if (!expect(Tok::LBrace)) return false;
        while (ok() && peek().kind != Tok::RBrace) {
            if (peek().kind == Tok::End) {
                expected("'}'");
                return false;
            }
            std::optional<Node> n;
            // Tested here because var and list are no keywords in the Program context. They
            // therefore declare locals only directly in the function body; inside a nested block
            // they are read as plain names.
            if (isIdent("var") || isIdent("list")) {
                n = node(Ctx::Local);
                if (n) f.locals.push_back(std::move(*n));
            } else if (isIdent("local")) {
                take();
                n = node(Ctx::Local);
                if (n) f.locals.push_back(std::move(*n));
            } else {
                n = node(Ctx::Program);
                if (n) f.body.push_back(std::move(*n));
            }
            if (!n) return false;
        }
        return expect(Tok::RBrace);
    }
};

}  // namespace

struct SourceReader::State {
    State(std::string_view source, Diagnostics& diags) : toks(source, diags), parser(toks, diags) {}
    TokenStream toks;
    Parser parser;
};

SourceReader::SourceReader(std::string_view source, Diagnostics& diags)
    : state_(std::make_unique<State>(source, diags)) {}

SourceReader::~SourceReader() = default;

bool SourceReader::next(SourceFile& file) { return state_->parser.next(file); }

SourceFile parseSource(std::string_view source, Diagnostics& diags) {
    SourceFile file;
    SourceReader reader(source, diags);
    while (reader.next(file)) {
    }
    if (diags.any()) return {};
    return file;
}

}  // namespace kesto::kasm
