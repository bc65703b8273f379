// Texts of the desktop controls: code-page bytes and UTF-8, offsets in
// either, and the multi-line and rich editors as GTK text views whose
// formatting is text tags.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/code_page.h"
#include "host/locale.h"
#include "platform/desktop/desktop_controls.h"

namespace kesto::platform::desktop {
namespace {

constexpr uint32_t kHorizontalScroll = 0x100000, kVerticalScroll = 0x200000, kAutoHorizontal = 0x80;

// All three conditions must hold, so the answer changes with the read-only state: setReadOnly asks
// again once the store has the new state.
bool takesTab(const StoredWidget& w) {
    return w.spec.controlClass == ControlClass::RichEdit && (w.spec.style & kAutoHorizontal) && !w.readOnly;
}

// Drops the CR of a CR LF pair and keeps a CR that stands alone: the 4 bytes of "a\r\nb" become
// the 3 of "a\nb". programText makes the opposite change, so offsets must pass through
// widgetOffset and programOffset.
std::string withoutCarriageReturns(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i)
        if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')) out += utf8[i];
    return out;
}

// --- formatting as text tags ---------------------------------------------------

constexpr const char* kColourKey = "kesto-colour";     // colour + 1
// The size is stored as it is: tagsFor makes size tags for values above 0 alone, so a stored 0 can
// only mean that the tag has no size.
constexpr const char* kSizeKey = "kesto-half-points";

// A tag table holds one tag for a name, so the name is looked up before a tag is created. The
// table owns the tag; the caller borrows it.
GtkTextTag* namedTag(GtkTextBuffer* b, const char* name) {
    GtkTextTagTable* table = gtk_text_buffer_get_tag_table(b);
    if (GtkTextTag* tag = gtk_text_tag_table_lookup(table, name)) return tag;
    return gtk_text_buffer_create_tag(b, name, nullptr);
}

// Each attribute has a tag of its own, so that they combine freely on one run. Colours and sizes
// carry their value in the tag's name, so two colours are two tags, and setting the properties of
// a found tag again writes the same values.
std::vector<GtkTextTag*> tagsFor(GtkTextBuffer* b, const RichFormat& f) {
    std::vector<GtkTextTag*> tags;
    if (f.bold) tags.push_back(namedTag(b, "kesto-bold")), g_object_set(tags.back(), "weight", PANGO_WEIGHT_BOLD, nullptr);
    if (f.italic) tags.push_back(namedTag(b, "kesto-italic")), g_object_set(tags.back(), "style", PANGO_STYLE_ITALIC, nullptr);
    if (f.underline)
        tags.push_back(namedTag(b, "kesto-underline")), g_object_set(tags.back(), "underline", PANGO_UNDERLINE_SINGLE, nullptr);
    char name[32];
    if (f.colour >= 0) {
        std::snprintf(name, sizeof name, "kesto-colour-%06x", unsigned(f.colour));
        GtkTextTag* tag = namedTag(b, name);
        // Red lies in the low byte: the colour 0x0000FF gives 1.0, 0, 0, pure red, though its tag
        // is named kesto-colour-0000ff.
        const GdkRGBA rgba{(f.colour & 0xFF) / 255.0, (f.colour >> 8 & 0xFF) / 255.0, (f.colour >> 16 & 0xFF) / 255.0, 1.0};
        g_object_set(tag, "foreground-rgba", &rgba, nullptr);
        // Stored one higher because black is 0, which could not be told from a tag without the
        // key; formatAt takes the 1 off again.
        g_object_set_data(G_OBJECT(tag), kColourKey, GINT_TO_POINTER(f.colour + 1));
        tags.push_back(tag);
    }
    if (f.halfPoints > 0) {
        std::snprintf(name, sizeof name, "kesto-size-%d", int(f.halfPoints));
        GtkTextTag* tag = namedTag(b, name);
        // The font size is half the stored number: 25 half-points show as 12.5 points.
        g_object_set(tag, "size-points", f.halfPoints / 2.0, nullptr);
        g_object_set_data(G_OBJECT(tag), kSizeKey, GINT_TO_POINTER(f.halfPoints));
        tags.push_back(tag);
    }
    return tags;
}

// The reverse of tagsFor: fixed names give bold, italic and underline, the object data gives
// colour and size. An attribute without a tag keeps the value RichFormat starts with.
RichFormat formatAt(const GtkTextIter* at) {
    RichFormat f;
    GSList* tags = gtk_text_iter_get_tags(at);
    // GTK lists the tags by rising priority, so where two colours or sizes cover a character the
    // last one read wins, as it does on the screen.
    for (GSList* t = tags; t; t = t->next) {
        GtkTextTag* tag = GTK_TEXT_TAG(t->data);
        gchar* name = nullptr;
        g_object_get(tag, "name", &name, nullptr);
        const std::string n = name ? name : "";
        g_free(name);
        if (n == "kesto-bold") f.bold = true;
        else if (n == "kesto-italic") f.italic = true;
        else if (n == "kesto-underline") f.underline = true;
        else if (const int c = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(tag), kColourKey))) f.colour = c - 1;
        else if (const int s = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(tag), kSizeKey))) f.halfPoints = s;
    }
    g_slist_free(tags);
    return f;
}

// Replaces the whole buffer, run by run. The caller must have set syncing_, or noteInsertion would
// take the inserted runs for typed text.
void showRich(GtkTextBuffer* b, const RichText& text) {
    gtk_text_buffer_set_text(b, "", 0);
    for (const RichRun& run : text.runs) {
        // The start is kept as an offset because an insertion invalidates iterators. After a first
        // run "ab" a second run "cd" starts at 2, and its tags cover 2 up to 4.
        const int from = gtk_text_buffer_get_char_count(b);
        GtkTextIter start, end;
        gtk_text_buffer_get_end_iter(b, &end);
        const std::string utf8 = widgetText(run.text);
        gtk_text_buffer_insert(b, &end, utf8.c_str(), -1);
        gtk_text_buffer_get_iter_at_offset(b, &start, from);
        gtk_text_buffer_get_end_iter(b, &end);
        for (GtkTextTag* tag : tagsFor(b, run.format)) gtk_text_buffer_apply_tag(b, tag, &start, &end);
    }
}

}  // namespace

// Cuts the buffer into runs at the places where a tag begins or ends: "ab" in bold followed by a
// plain "cd" gives two runs.
RichText readRich(GtkTextBuffer* b) {
    RichText out;
    GtkTextIter at, next;
    gtk_text_buffer_get_start_iter(b, &at);
    while (!gtk_text_iter_is_end(&at)) {
        next = at;
        // Stops after the current place at the next change of any tag, or at the end of the
        // buffer. No tag changes in between, so the format of the first character holds for the
        // whole run, and each turn of the loop moves on.
        gtk_text_iter_forward_to_tag_toggle(&next, nullptr);
        gchar* utf8 = gtk_text_buffer_get_text(b, &at, &next, FALSE);
        out.append(formatAt(&at), programText(utf8));
        g_free(utf8);
        at = next;
    }
    return out;
}

std::string bufferText(GtkTextBuffer* b) {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(b, &start, &end);
    gchar* utf8 = gtk_text_buffer_get_text(b, &start, &end, FALSE);
    std::string out = utf8 ? utf8 : "";
    g_free(utf8);
    return out;
}

// Code-page bytes to UTF-8; with lines set, CR LF also becomes the single LF that a text view
// counts as one character.
std::string widgetText(const std::string& bytes, bool lines) {
    std::string text = bytes.substr(0, std::strlen(bytes.c_str()));  // a NUL ends a window text
    // Room for three UTF-8 bytes for each byte of text, and for the closing NUL: 10 bytes get 31.
    std::string out(text.size() * 3 + 1, '\0');
    host::codePageToUtf8(text.c_str(), host::localeState().codePage, out.data(), out.size());
    // The rest of the buffer is NUL padding, which would otherwise count as text in comparisons.
    out.resize(std::strlen(out.c_str()));
    return lines ? withoutCarriageReturns(out) : out;
}

// Characters the code page lacks become '?', as a conversion to it does.
std::string programText(const char* utf8, bool lines) {
    if (!utf8) return {};
    char page[16];
    // GLib knows a code page by a name such as CP1252.
    std::snprintf(page, sizeof page, "CP%d", int(host::localeState().codePage));
    gsize written = 0;
    gchar* converted = g_convert_with_fallback(utf8, -1, page, "UTF-8", "?", nullptr, &written, nullptr);
    std::string out;
    if (converted) {
        out.assign(converted, written);
        g_free(converted);
    } else {
        // The conversion as a whole failed, for instance because the system has no converter for
        // the page. ASCII stays, and each other character becomes one '?', so the text keeps its
        // number of characters.
        for (const char* p = utf8; *p; p = g_utf8_next_char(p)) out += g_utf8_get_char(p) < 0x80 ? *p : '?';
    }
    if (!lines) return out;
    std::string crlf;
    // Each LF gets a CR before it: "a\nb" becomes "a\r\nb". The text is expected to have bare LFs,
    // as a text view holds them; a CR already there is kept as well.
    for (char c : out) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

// A byte offset in the program's text as a character offset in the widget's. The bytes before it
// are converted and counted, as a character may take several bytes and a CR LF counts once: in
// "a\r\nb", offset 3 becomes 2 when lines is set.
int32_t widgetOffset(const std::string& bytes, int32_t byteOffset, bool lines) {
    // A negative offset counts as the start, one past the text as its end.
    const size_t n = size_t(std::clamp(byteOffset, 0, int32_t(bytes.size())));
    return int32_t(g_utf8_strlen(widgetText(bytes.substr(0, n), lines).c_str(), -1));
}

// The way back from widgetOffset: the characters before the offset are converted and their bytes
// counted. In "a\nb" offset 2 becomes 3 when lines is set, since the LF becomes CR LF.
int32_t programOffset(const char* utf8, int32_t charOffset, bool lines) {
    if (!utf8) return 0;
    const glong length = g_utf8_strlen(utf8, -1);
    const char* end = g_utf8_offset_to_pointer(utf8, std::clamp<glong>(charOffset, 0, length));
    return int32_t(programText(std::string(utf8, end).c_str(), lines).size());
}

// Multi-line and rich editors: a text view in a scrolled window, with the
// scroll bars the style asks for, always shown as the window system does;
// without a horizontal scroll the lines wrap at words.
GtkWidget* DesktopControls::makeEditor(const StoredWidget& w, Shown& s) {
    const uint32_t st = w.spec.style;
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled),
                                   st & kHorizontalScroll ? GTK_POLICY_ALWAYS : GTK_POLICY_NEVER,
                                   st & kVerticalScroll ? GTK_POLICY_ALWAYS : GTK_POLICY_NEVER);
    // Overlay scroll bars would float over the text and fade out; these take room beside it.
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
    const bool edge = (st & style::kBorder) || (w.spec.extendedStyle & style::kClientEdge);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), edge ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
    // A set s.text is how the other methods know an editor; the widget itself is the scrolled
    // window around it.
    s.text = gtk_text_view_new();
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(s.text), st & kAutoHorizontal ? GTK_WRAP_NONE : GTK_WRAP_WORD_CHAR);
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(s.text), 1);
    // Only the plain-text editor types Tab; the others leave it to the focus.
    gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(s.text), takesTab(w));
    gtk_container_add(GTK_CONTAINER(scrolled), s.text);
    // create sets the visibility of the outer widget alone, so the view inside is shown here.
    gtk_widget_show(s.text);
    return scrolled;
}

// Text typed into a rich editor takes the format of the character before
// it (at the start of a line, the one after), as the editor continues the
// format at the caret, and as the control store does: noted as the text
// goes in, given to it before the change is read.
void DesktopControls::noteInsertion(WindowHandle h, const GtkTextIter* at, const char* text, int length) {
    auto it = shown_.find(h.value);
    // Text that goes in while syncing_ is set is the program's and brings its own format.
    if (syncing_ || it == shown_.end()) return;
    Shown& s = it->second;
    // The signal comes before the text is in the buffer, so this is where the text will start. An
    // offset is kept since the iterator does not outlive the insertion.
    s.typedStart = gtk_text_iter_get_offset(at);
    // Length counts bytes while buffer offsets count characters: an é is 2 bytes and 1 character.
    s.typedLength = int32_t(g_utf8_strlen(text, length));
    // Tags noted earlier that formatTyped has not used up give back their references first.
    for (GtkTextTag* tag : s.typedTags) g_object_unref(tag);
    s.typedTags.clear();
    // At the start of a line, the format of the character after (if any).
    GtkTextIter from = *at;
    // On an empty last line there is no character after, so the line break before it gives the
    // format. In an empty buffer the step back fails, and no tags are found.
    const bool lineStart = gtk_text_iter_starts_line(at) && !gtk_text_iter_is_end(at);
    if (lineStart || !gtk_text_iter_backward_char(&from)) from = *at;
    GSList* tags = gtk_text_iter_get_tags(&from);
    // The reference keeps the tag alive until formatTyped or release drops it.
    for (GSList* t = tags; t; t = t->next) s.typedTags.push_back(GTK_TEXT_TAG(g_object_ref(t->data)));
    g_slist_free(tags);
}

// Must run once the noted text is in the buffer, as the offsets then span it: 2 characters typed
// at 5 are tagged from 5 up to 7. The note is used up, so a second call changes nothing.
void DesktopControls::formatTyped(Shown& s, GtkTextBuffer* b) {
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(b, &start, s.typedStart);
    gtk_text_buffer_get_iter_at_offset(b, &end, s.typedStart + s.typedLength);
    for (GtkTextTag* tag : s.typedTags) {
        gtk_text_buffer_apply_tag(b, tag, &start, &end);
        g_object_unref(tag);
    }
    s.typedTags.clear();
    s.typedLength = 0;
}

// The store changes first, because takesTab reads the read-only state from it. A single-line entry
// is editable itself; for the larger editors the view inside the scrolled window is.
void DesktopControls::setReadOnly(WindowHandle h, bool on) {
    ControlStore::setReadOnly(h, on);
    if (GtkWidget* widget = widgetOf(h); widget && GTK_IS_EDITABLE(widget))
        gtk_editable_set_editable(GTK_EDITABLE(widget), !on);
    auto it = shown_.find(h.value);
    const StoredWidget* w = find(h);
    if (it == shown_.end() || !w || !it->second.text) return;
    gtk_text_view_set_editable(GTK_TEXT_VIEW(it->second.text), !on);
    gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(it->second.text), takesTab(*w));
}

// True when the control is an editor (its text is shown then).
bool DesktopControls::showEditorText(WindowHandle h) {
    auto it = shown_.find(h.value);
    const StoredWidget* w = find(h);
    if (it == shown_.end() || !w || !it->second.text) return false;
    GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(it->second.text));
    syncing_ = true;
    // Rich text is rebuilt each time, since equal characters may still differ in format. Plain
    // text is replaced only when it differs, so that an unchanged buffer keeps its marks.
    if (w->spec.controlClass == ControlClass::RichEdit) showRich(b, w->rich);
    else if (const std::string text = widgetText(w->text, true); text != bufferText(b))
        gtk_text_buffer_set_text(b, text.c_str(), -1);
    syncing_ = false;
    // Follows the text because the offsets refer to the new content, and comes after the flag is
    // lowered because it raises and lowers the flag itself.
    showEditorSelection(h);
    return true;
}

void DesktopControls::showEditorSelection(WindowHandle h) {
    auto it = shown_.find(h.value);
    const StoredWidget* w = find(h);
    if (it == shown_.end() || !w || !it->second.text) return;
    GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(it->second.text));
    GtkTextIter start, end;
    // The store counts bytes with CR LF line ends, the buffer characters with LF.
    gtk_text_buffer_get_iter_at_offset(b, &start, widgetOffset(w->text, w->selectionStart, true));
    gtk_text_buffer_get_iter_at_offset(b, &end, widgetOffset(w->text, w->selectionEnd, true));
    syncing_ = true;
    gtk_text_buffer_select_range(b, &end, &start);  // the caret at the end
    syncing_ = false;
}

void DesktopControls::setRichText(WindowHandle h, const std::string& bytes, bool rtf) {
    ControlStore::setRichText(h, bytes, rtf);
    showEditorText(h);
}

void DesktopControls::setTextSelection(WindowHandle h, int32_t start, int32_t end) {
    // The selection is read back from the store below, so the widget shows what the store made of
    // the two offsets.
    ControlStore::setTextSelection(h, start, end);
    GtkWidget* widget = widgetOf(h);
    const StoredWidget* w = find(h);
    if (!widget || !w) return;
    if (GTK_IS_ENTRY(widget)) {
        syncing_ = true;
        gtk_editable_select_region(GTK_EDITABLE(widget), widgetOffset(w->text, w->selectionStart, false),
                                   widgetOffset(w->text, w->selectionEnd, false));
        syncing_ = false;
    }
    // Does nothing for a control without a text view, such as the entry handled above.
    showEditorSelection(h);
}

}  // namespace kesto::platform::desktop
