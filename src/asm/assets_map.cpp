// Maps written as text: a legend of one-character cell symbols, then a grid
// of rows, top row first. See assets.h for the notation.
#include <charconv>
#include <unordered_map>

#include "asm/assets_bytes.h"
#include "host/utf8.h"

namespace kesto::assets {

namespace {

// Parses the text notation for maps into a MAP item. MapParser walks the block line by line, and
// its section state moves from none to legend to grid, never back. Legend lines fill a table from
// symbol to finished cell, so grid rows need just a lookup per character. The first fault stops
// the parse and is kept with its line and column. When the text ends, the collected rows are
// flipped and written out as bytes.
struct CellSymbol {
    MapCellSpec cell;
    int line;
};

// One source line split into code points, each with its 1-based column.
struct Line {
    // Held as code points, so index + 1 is the column in characters however many bytes each one
    // took.
    std::u32string chars;
    int number = 0;
};

// Decodes UTF-8; on a bad sequence returns the 1-based column where it starts.
int decodeUtf8(std::string_view s, std::u32string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < s.size()) {
        uint8_t b = static_cast<uint8_t>(s[i]);
        // The top bits of the lead byte give the sequence length; 0 marks a byte that cannot start
        // one, such as a stray continuation byte.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        // The length is tested before the continuation bytes are read, so a sequence cut off at
        // the end of the line is refused.
        if (len == 0 || i + len > s.size()) return static_cast<int>(out.size()) + 1;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < len; ++k) {
            uint8_t t = static_cast<uint8_t>(s[i + k]);
            if ((t >> 6) != 2) return static_cast<int>(out.size()) + 1;
            // Each continuation byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
            c = c << 6 | (t & 0x3F);
        }
        // Smallest code point for each length. Longer encodings than needed are refused: C0 80
        // decodes to 0, below 0x80.
        static constexpr char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < minimum[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return static_cast<int>(out.size()) + 1;
        out.push_back(c);
        i += static_cast<std::size_t>(len);
    }
    return 0;
}

std::string toUtf8(char32_t c) { return host::utf8Of(c); }

// Counting '\r' as blank lets files with CRLF line ends parse like the rest.
bool isBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string toUtf8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) out += toUtf8(c);
    return out;
}

// A blank-separated token of a line: its text and 1-based start column.
struct Token {
    std::u32string text;
    int column;
};

// Starts at index `from`, but columns still count from the start of the line.
std::vector<Token> tokens(const std::u32string& chars, std::size_t from) {
    std::vector<Token> out;
    std::size_t i = from;
    while (i < chars.size()) {
        while (i < chars.size() && isBlank(chars[i])) ++i;
        std::size_t start = i;
        while (i < chars.size() && !isBlank(chars[i])) ++i;
        // Trailing blanks leave start equal to i, which would otherwise add an empty token.
        if (i > start) out.push_back(Token{chars.substr(start, i - start), static_cast<int>(start) + 1});
    }
    return out;
}

// The whole text must be a number: "12a", "-1", an empty text and a bare "0x" all fail, as does a
// value beyond 64 bits.
bool parseNumber(std::string_view text, uint64_t& value) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size();
}

class MapParser {
public:
    MapParser(const IconLookup& icons, std::string_view name) : icons_(icons), name_(name) {}

    AssetResult parse(std::string_view text, int firstLine) {
        int number = firstLine;
        std::size_t start = 0;
        // With <=, an empty text still gives one line, and a final newline gives an extra empty
        // one, which is skipped as blank.
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            if (!line(text.substr(start, end - start), number)) return detail::failed(error_);
            ++number;
            start = end + 1;
        }
        return finish(number - 1);
    }

private:
    enum class Section { none, legend, grid };

    // Returns false so that a caller can record the error and leave in one statement.
    bool fail(std::string reason, int line, int column) {
        error_ = detail::assetError(name_, "line " + std::to_string(line) + ", column " + std::to_string(column) +
                                               ": " + reason,
                                    line, column);
        return false;
    }

    bool line(std::string_view raw, int number) {
        Line l;
        l.number = number;
        // Decoding comes first, so comments must be valid UTF-8 too.
        if (int bad = decodeUtf8(raw, l.chars)) return fail("invalid UTF-8", number, bad);
        std::size_t first = 0;
        while (first < l.chars.size() && isBlank(l.chars[first])) ++first;
        std::size_t last = l.chars.size();
        while (last > first && isBlank(l.chars[last - 1])) --last;
        if (first == last) return true;  // blank line
        std::u32string_view body(l.chars.data() + first, last - first);
        // Inside the grid, neither keywords nor comments are recognised, since a row may be
        // spelled with the same characters.
        if (section_ != Section::grid) {
            if (body == U"legend" || body == U"grid") return keyword(body, number, int(first) + 1);
            // '/' can still be a legend symbol, because a blank follows it there.
            if (body.substr(0, 2) == U"//") return true;
        }
        if (section_ == Section::none) return fail("expected 'legend' before the map", number, int(first) + 1);
        if (section_ == Section::legend) return legendLine(l, first);
        return gridRow(l, first, last);
    }

    bool keyword(std::u32string_view word, int number, int column) {
        if (word == U"legend") {
            if (section_ != Section::none) return fail("a second 'legend'", number, column);
            section_ = Section::legend;
            return true;
        }
        if (section_ == Section::none) return fail("'grid' before 'legend'", number, column);
        // Without symbols every grid row would fail, so the error is given here, at its cause.
        if (legend_.empty()) return fail("the legend defines no cell symbols", number, column);
        section_ = Section::grid;
        return true;
    }

    bool legendLine(const Line& l, std::size_t first) {
        char32_t symbol = l.chars[first];
        int symbolColumn = int(first) + 1;
        if (first + 1 < l.chars.size() && !isBlank(l.chars[first + 1]))
            return fail("a cell symbol is one character, followed by a blank and an icon name", l.number,
                        symbolColumn);
        if (auto it = legend_.find(symbol); it != legend_.end())
            return fail("symbol '" + toUtf8(symbol) + "' is already defined on line " +
                            std::to_string(it->second.line),
                        l.number, symbolColumn);
        std::vector<Token> toks = tokens(l.chars, first + 1);
        if (toks.empty()) return fail("symbol '" + toUtf8(symbol) + "' has no icon name", l.number, symbolColumn);
        CellSymbol cs{{}, l.number};
        std::string iconName = toUtf8(toks[0].text);
        // Calling an empty std::function would throw; without a lookup each name counts as
        // unknown.
        int32_t icon = icons_ ? icons_(iconName) : -1;
        if (icon < 0) return fail("unknown icon '" + iconName + "'", l.number, toks[0].column);
        cs.cell.icon = static_cast<uint32_t>(icon);
        // One bit for each field already given: 0 to 3 for the entries of `kinds`, 4 to 8 for
        // flag1 to flag5.
        uint32_t seen = 0;
        for (std::size_t k = 1; k < toks.size(); ++k) {
            // The search starts after the icon name, so a name beginning with "//" is taken as a
            // name.
            if (toks[k].text.substr(0, 2) == U"//") break;  // trailing comment
            if (!field(toks[k], l.number, cs.cell.param, seen)) return false;
        }
        legend_.emplace(symbol, cs);
        return true;
    }

    // One parameter field: flagN, valueN=V or param=V.
    bool field(const Token& t, int number, uint32_t& param, uint32_t& seen) {
        std::string text = toUtf8(t.text);
        // The order here fixes the bit each field uses in `seen`.
        static const struct {
            const char* name;
            uint32_t max;
            int shift;
        } kinds[] = {{"value1", 1023, 0}, {"value2", 1023, 10}, {"value3", 127, 20}, {"param", 0xFFFFFFFFu, 0}};
        for (int n = 1; n <= 5; ++n) {
            if (text == "flag" + std::to_string(n)) {
                if (!once(seen, 1u << (3 + n), text, number, t.column)) return false;
                // "value1=5 flag2" ends as 5 | 1 << 28 = 0x10000005.
                param |= cellFlag(n);
                return true;
            }
        }
        std::size_t eq = text.find('=');
        // Without '=', eq is npos and the key is the whole text, so a bare "value1" reaches the
        // message asking for a number.
        std::string key = text.substr(0, eq);
        for (int k = 0; k < 4; ++k) {
            if (key != kinds[k].name) continue;
            if (!once(seen, 1u << k, key, number, t.column)) return false;
            uint64_t v = 0;
            if (eq == std::string::npos || !parseNumber(std::string_view(text).substr(eq + 1), v))
                return fail(key + " needs a number, as in " + key + "=5", number, t.column);
            // Compared while still 64 bits wide, so param=0x100000000 is refused instead of being
            // cut to 0.
            if (v > kinds[k].max)
                return fail(key + " " + text.substr(eq + 1) + " is outside 0.." + std::to_string(kinds[k].max),
                            number, t.column);
            param |= static_cast<uint32_t>(v) << kinds[k].shift;
            return true;
        }
        return fail("unknown cell field '" + text + "' (value1=, value2=, value3=, param=, flag1..flag5)", number,
                    t.column);
    }

    bool once(uint32_t& seen, uint32_t bit, const std::string& what, int number, int column) {
        if (seen & bit) return fail(what + " is given twice", number, column);
        seen |= bit;
        return true;
    }

    bool gridRow(const Line& l, std::size_t first, std::size_t last) {
        std::vector<MapCellSpec> row;
        row.reserve(last - first);
        // Blanks between cells are looked up like any character and fail, as no legend symbol can
        // be blank.
        for (std::size_t i = first; i < last; ++i) {
            auto it = legend_.find(l.chars[i]);
            if (it == legend_.end())
                return fail("'" + toUtf8(l.chars[i]) + "' is not in the legend", l.number, int(i) + 1);
            row.push_back(it->second.cell);
        }
        // The first row sets the width. The column reported is the first surplus cell, or just
        // past the end of a short row: after a first row of 10, an unindented row of 12 reports
        // column 11 and one of 8 reports column 9.
        if (!rows_.empty() && row.size() != rows_[0].size())
            return fail("row has " + std::to_string(row.size()) + " cells, the first row (line " +
                            std::to_string(firstRowLine_) + ") has " + std::to_string(rows_[0].size()),
                        l.number, int(std::min(last, first + rows_[0].size())) + 1);
        if (rows_.empty()) firstRowLine_ = l.number;
        rows_.push_back(std::move(row));
        return true;
    }

    AssetResult finish(int lastLine) {
        if (section_ != Section::grid) {
            fail(section_ == Section::none ? "no 'legend' and 'grid'" : "no 'grid' after the legend", lastLine, 1);
            return detail::failed(error_);
        }
        if (rows_.empty()) {
            fail("the grid has no rows", lastLine, 1);
            return detail::failed(error_);
        }
        int32_t width = static_cast<int32_t>(rows_[0].size());
        int32_t height = static_cast<int32_t>(rows_.size());
        std::vector<MapCellSpec> cells;
        cells.reserve(std::size_t(width) * height);
        // Rows "AB" then "CD" are stored as C D A B, so cell x + y * width has y growing upwards.
        for (auto row = rows_.rbegin(); row != rows_.rend(); ++row)  // bottom row first
            cells.insert(cells.end(), row->begin(), row->end());
        AssetResult r;
        r.item = makeMapItem(width, height, cells);
        return r;
    }

    // A reference and a view, not copies: both must outlive the parser, which parseMapGrid ensures
    // by using it within one expression.
    const IconLookup& icons_;
    std::string_view name_;
    Section section_ = Section::none;
    // Keeps the defining line with each cell for the message about a repeated symbol.
    std::unordered_map<char32_t, CellSymbol> legend_;
    std::vector<std::vector<MapCellSpec>> rows_;
    int firstRowLine_ = 0;
    AssetError error_;
};

}  // namespace

Bytes makeMapItem(int32_t width, int32_t height, std::span<const MapCellSpec> cells) {
    Bytes out;
    if (width < 1 || height < 1 || cells.size() != std::size_t(width) * std::size_t(height)) return out;
    // Two size words, then two words per cell: a 2x1 map takes 24 bytes.
    out.reserve(8 + cells.size() * 8);
    detail::putU32(out, static_cast<uint32_t>(width));
    detail::putU32(out, static_cast<uint32_t>(height));
    for (const MapCellSpec& c : cells) {
        detail::putU32(out, c.icon);
        detail::putU32(out, c.param);
    }
    return out;
}

AssetResult parseMapGrid(std::string_view text, const IconLookup& icons, std::string_view name, int firstLine) {
    return MapParser(icons, name).parse(text, firstLine);
}

AssetResult importMapFile(const std::filesystem::path& sourceFile, std::string_view path, const IconLookup& icons) {
    Bytes file;
    AssetError error;
    if (!readAssetFile(resolveAssetPath(sourceFile, path), path, file, error)) return detail::failed(error);
    // The view borrows from `file`, which lives until the parse has returned its own bytes.
    std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    return parseMapGrid(text, icons, path, 1);
}

}  // namespace kesto::assets
