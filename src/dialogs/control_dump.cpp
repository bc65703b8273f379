// The window table as text, one line per used entry, for --dump-controls:
// what a user would see of each window and control, with the flags the
// program reads.
#include <cstdio>
#include <string>

#include "dialogs/control_dump.h"
#include "graphics/font_cache.h"
#include "platform/backend.h"
#include "dialogs/window_table.h"
#include "platform/controls.h"
#include "platform/quoted_bytes.h"

namespace kesto::dialogs {
namespace {

// Bytes as they are, with quotes, backslashes and control characters escaped.
std::string quoted(const std::string& s) { return platform::quotedBytes(s); }

// Cache slot, face, cell height x character width (0: the face's own),
// escapement, styles, and the users of a cached font.
std::string describeFont(platform::FontHandle font) {
    platform::Fonts* fonts = platform::backend().fonts();
    if (!font || !fonts) return "none";
    std::string s;
    // Stays -1 for a font that is not in the cache; such a font is printed without slot number and
    // without a use count.
    int32_t uses = -1;
    for (int32_t i = 0; i < gfx::FontCache::kEntries; ++i)
        if (gfx::gFontCache.entry(i).font == font) {
            s = "#" + std::to_string(i) + " ";
            // The remainder takes whole multiples of kStockUse out of the count, so an entry at
            // exactly kStockUse prints "uses 0".
            uses = gfx::gFontCache.entry(i).useCount % gfx::FontCache::kStockUse;
            break;
        }
    const platform::FontRequest r = fonts->describe(font);
    s += r.face + " " + std::to_string(r.height) + "x" + std::to_string(r.width);
    if (r.escapement) s += " angle " + std::to_string(r.escapement);
    if (r.weight >= 700) s += " bold";
    if (r.italic) s += " italic";
    if (r.underline) s += " underline";
    if (r.strikeout) s += " strikeout";
    if (uses >= 0) s += " uses " + std::to_string(uses);
    return s;
}

// The space comes before the name, so flags can be chained and one that is off leaves no trace in
// the line.
void flag(std::string& line, bool on, const char* name) {
    if (on) line += std::string(" ") + name;
}

// Pads to six digits, so 255 prints as 0000FF. A negative value prints as eight digits, which the
// buffer still holds.
std::string colour(int32_t c) {
    char s[16];
    std::snprintf(s, sizeof s, "%06X", unsigned(c));
    return s;
}

// Reads from the live control rather than from the table entry, so h must be a real window handle;
// describeEntry() calls this only for entries that have one.
void widgetState(std::string& line, const WindowEntry& e, platform::Controls& c) {
    const platform::WindowHandle h = e.hwnd;
    if (e.kind == kRichEditor || e.kind == kPlainEditor) line += " text=" + quoted(c.richText(h, false));
    else line += " text=" + quoted(c.text(h));
    if (isButtonKind(e.kind) || (e.kind >= kCheckBox && e.kind <= kRadioGroupStart)) {
        const int32_t state = c.check(h);
        // The "shows-" prefix keeps the control's own state apart from the table's "checked" and
        // "indeterminate" flags, so a line reveals when the two differ. State 2 is indeterminate,
        // any other non-zero state is checked.
        if (state) line += state == 2 ? " shows-indeterminate" : " shows-checked";
    }
    if (e.kind == kListBox || isComboKind(e.kind)) {
        line += " items=[";
        for (int32_t i = 0, n = c.itemCount(h); i < n; ++i) line += (i ? "," : "") + quoted(c.itemText(h, i));
        line += "] selected=" + std::to_string(c.selection(h));
    }
    if (isEditKind(e.kind)) {
        int32_t start = 0, end = 0;
        c.textSelection(h, start, end);
        // An empty selection prints one position, a real one both ends: 4 and 4 give "caret=4", 2
        // and 5 give "caret=2-5".
        line += " caret=" + std::to_string(start) + (end != start ? "-" + std::to_string(end) : "");
    }
    if (e.kind == kProgressBar || isTrackbarKind(e.kind)) line += " position=" + std::to_string(c.position(h));
    if (c.focus() == h) line += " has-focus";
}

// Table fields come first, then the text or live control state, then colours and font. The fixed
// order keeps dumps easy to compare.
std::string describeEntry(int32_t n) {
    const WindowEntry& e = entry(n);
    std::string line = std::to_string(n) + " " + kindInfo(e.kind).name + " parent=" + std::to_string(e.parent);
    line += " at=" + std::to_string(e.x) + "," + std::to_string(e.y) + " size=" + std::to_string(e.width) + "x" +
            std::to_string(e.height) + " client=" + std::to_string(e.clientWidth) + "x" + std::to_string(e.clientHeight);
    flag(line, e.visible, "visible");
    flag(line, e.disabled, "disabled");
    flag(line, e.checked, "checked");
    flag(line, e.indeterminate, "indeterminate");
    flag(line, e.activated, "activated");
    flag(line, e.tabStop, "tabstop");
    flag(line, e.border, "border");
    flag(line, e.caption, "caption");
    flag(line, e.resizable, "resizable");
    flag(line, e.onTop, "ontop");
    // Inverted, unlike the flags above: the word appears when the entry cannot be closed.
    flag(line, !e.canClose, "no-close");
    // Entry 0 and entries without a window handle take their text from the table. For the others
    // the control is asked, and if the platform offers no controls the line has no text field.
    if (n == 0 || !e.hwnd) line += " text=" + quoted(std::string(e.text.chars(), size_t(e.text.length())));
    else if (platform::Controls* c = controls()) widgetState(line, e, *c);
    line += " colours=" + colour(e.textColour) + "/" + colour(e.backColour) + (e.hatchedBrush ? " hatched" : "");
    if (e.font) line += " font=" + describeFont(e.font);
    return line + "\n";
}

}  // namespace

// The first line holds the table-wide state, then the used entries follow in index order. Each
// line starts with the entry's own index, so unused entries show as gaps: with only 0 and 3 in
// use, the lines begin with 0 and 3.
std::string dumpWindowTable() {
    const WindowTable& t = gWindows;
    std::string out = "current=" + std::to_string(t.currentControl) + " window=" + std::to_string(t.currentWindow) +
                      " focus=" + std::to_string(t.focusedEntry) + " esc=" + std::to_string(t.escapeControl) +
                      " dialog-mode=" + (t.dialogMode ? "on" : "off") + "\n";
    for (int32_t n = 0; n < int32_t(t.entries.size()); ++n)
        if (isUsed(n)) out += describeEntry(n);
    return out;
}

}  // namespace kesto::dialogs
