/*
 * Carries texts, list items, icons, pictures and colours between the window table and the widgets.
 * Text is cached in the entry: readEntryText asks the widget only while textValid is false, and a
 * change notified by the control clears that flag. writeEntryText compares with the cached text
 * first and then writes through writeWidget, which chooses the way by kind. Entry 0 is the main
 * window, so its title, icon and background go through the display instead. The setters store the
 * new value even when there is no widget to show it.
 */
#include "dialogs/control_text.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "graphics/display.h"

namespace kesto::dialogs {
namespace {

// The length is passed on, so zero bytes inside a text do not cut it short.
std::string bytesOf(const values::Text& t) { return std::string(t.chars(), size_t(t.length())); }
values::Text textOf(const std::string& s) { return values::Text::fromChars(s.data(), int32_t(s.size())); }

bool beginsWith(const std::string& item, const std::string& prefix) {
    // An empty prefix matches any item, so selectByPrefix then picks the first one.
    if (prefix.size() > item.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(item[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The first item that begins with the text (case-insensitive) becomes the
// selection; without one the selection stays.
void selectByPrefix(platform::Controls& c, platform::WindowHandle h, const std::string& prefix) {
    const int32_t n = c.itemCount(h);
    for (int32_t i = 0; i < n; ++i)
        if (beginsWith(c.itemText(h, i), prefix)) return c.select(h, i);
}

bool isRtf(const values::Text& t) {
    // Only the first five characters count, in either letter case: a text starting with {\rtf1
    // qualifies, one with a space before the brace does not.
    std::string head = bytesOf(t.leftPart(5));
    for (char& ch : head) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return head == "{\\RTF";
}

std::string widgetText(const WindowEntry& e, platform::Controls& c) {
    switch (e.kind) {
        case kListBox:
        case kDropDownList: {
            const int32_t s = c.selection(e.hwnd);
            // A negative selection means that no item is chosen, which reads as an empty text.
            return s >= 0 ? c.itemText(e.hwnd, s) : std::string();
        }
        case kRichEditor: return c.richText(e.hwnd, true);
        case kPlainEditor: return c.richText(e.hwnd, false);
        default: return c.text(e.hwnd);
    }
}

void writeEdit(platform::Controls& c, platform::WindowHandle h, const std::string& text) {
    int32_t start = 0, end = 0;
    // The selection is read before the text is replaced and then collapsed to its start, within
    // the new length. A caret at 10 ends up at 4 when the new text has 4 bytes.
    c.textSelection(h, start, end);
    start = std::min(start, int32_t(text.size()));
    c.setText(h, text);
    c.setTextSelection(h, start, start);
}

void writeRich(platform::Controls& c, platform::WindowHandle h, const values::Text& text, bool rtf) {
    int32_t start = 0, end = 0;
    c.textSelection(h, start, end);
    const std::string bytes = bytesOf(text);
    // Unlike writeEdit, this keeps the end of the selection as the caret position.
    end = std::min(end, int32_t(bytes.size()));
    c.setRichText(h, bytes, rtf);
    c.setTextSelection(h, end, end);
}

void writeWidget(WindowEntry& e, platform::Controls& c, const values::Text& text) {
    const std::string bytes = bytesOf(text);
    switch (e.kind) {
        case kEdit:
        case kMultiLineEdit: return writeEdit(c, e.hwnd, bytes);
        case kListBox:
        // The text of a list is its selected item, so writing can only move the selection.
        case kDropDownList: return selectByPrefix(c, e.hwnd, bytes);
        case kSimpleCombo:
        case kDropDownCombo:
            // The selection comes first because it may put a longer item into the edit field.
            // Writing "Ap" can select "Apple"; setText then leaves exactly "Ap".
            selectByPrefix(c, e.hwnd, bytes);
            return c.setText(e.hwnd, bytes);
        case kRichEditor: return writeRich(c, e.hwnd, text, isRtf(text));
        case kPlainEditor: return writeRich(c, e.hwnd, text, false);
        case kStaticIcon:
        case kPictureControl: return;
        default: return c.setText(e.hwnd, bytes);
    }
}

platform::IconHandle iconHandle(const gfx::Icon& icon) {
    platform::MainWindow* w = gfx::attachedWindow();
    // Without a main window there is nothing to create the icon, and the handle stays empty.
    return w ? w->createIcon(icon.pixels()) : platform::IconHandle{};
}

void applyColours(const WindowEntry& e, bool erase) {
    platform::Controls* c = controls();
    if (!c || !e.hwnd) return;
    c->setColours(e.hwnd, paletteEntryOf(e.textColour), paletteEntryOf(e.backColour), e.hatchedBrush);
    c->repaint(e.hwnd, erase);
}

}  // namespace

values::Text readEntryText(int32_t n) {
    WindowEntry& e = entry(n);
    if (e.textValid) return e.text;
    platform::Controls* c = controls();
    if (n == 0) e.text = gfx::gDisplay.titleText;
    else if (c && e.hwnd) e.text = textOf(widgetText(e, *c));
    // The text counts as valid even without a widget; the stored text is then the answer.
    e.textValid = true;
    return e.text;
}

void writeEntryText(int32_t n, const values::Text& text) {
    // Writing the same text again does nothing, which leaves the caret and selection of the widget
    // undisturbed.
    if (readEntryText(n).equals(text)) return;
    WindowEntry& e = entry(n);
    const bool before = gWindows.suppressNotifications;
    // An edit notification caused by this write would otherwise clear textValid and mark the entry
    // as activated.
    gWindows.suppressNotifications = true;
    e.text = text;
    if (n == 0) {
        gfx::setWindowTitle(text);
    } else if (platform::Controls* c = controls(); c && e.hwnd) {
        writeWidget(e, *c, text);
    }
    gWindows.suppressNotifications = before;
    const bool rich = e.kind == kRichEditor || e.kind == kPlainEditor;
    // A rich editor is read back as RTF, so plain text written to it differs from what a read
    // returns, and the next read must ask the widget. RTF written to it stays cached. A plain
    // editor is asked again after each write.
    e.textValid = !rich || (e.kind == kRichEditor && isRtf(text));
}

void addListItem(int32_t n, const values::Text& text) {
    WindowEntry& e = entry(n);
    if (e.kind != kListBox && !isComboKind(e.kind)) return;
    if (platform::Controls* c = controls(); c && e.hwnd) c->addItem(e.hwnd, bytesOf(text));
}

void clearListItems(int32_t n) {
    WindowEntry& e = entry(n);
    if (e.kind != kListBox && !isComboKind(e.kind)) return;
    if (platform::Controls* c = controls(); c && e.hwnd) c->clearItems(e.hwnd);
    // The cached text may name an item that is now gone, so the next read asks the widget.
    e.textValid = false;
}

void setEntryIcon(int32_t n, const gfx::Icon& icon) {
    WindowEntry& e = entry(n);
    if (e.icon.sameAs(icon)) return;
    e.icon = icon;
    // Other kinds only remember the icon in their entry.
    const bool shown = isWindowKind(e.kind) || e.kind == kIconButton || e.kind == kStaticIcon;
    if (!shown) return;
    if (n == 0) {
        if (platform::MainWindow* w = gfx::attachedWindow()) w->setIcon(iconHandle(icon));
        return;
    }
    if (platform::Controls* c = controls(); c && e.hwnd) c->setIcon(e.hwnd, iconHandle(icon));
}

void setEntryPicture(int32_t n, const gfx::Picture& picture) {
    WindowEntry& e = entry(n);
    if (e.picture.sameAs(picture)) return;
    e.picture = picture;
    e.pictureRowsMade = false;
    if (e.kind != kPictureControl) return;
    platform::Controls* c = controls();
    if (!c || !e.hwnd) return;
    // The widget takes rows padded to whole words and copies them.
    const int32_t w = picture.width(), h = picture.height(), pitch = (w + 3) & ~3;
    // The zero fill supplies the padding: at width 5 the pitch is 8, so each row holds five pixel
    // bytes and three zeros.
    std::vector<uint8_t> rows(size_t(pitch) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y)
        std::copy_n(picture.pixels() + size_t(y) * size_t(w), size_t(w), rows.begin() + ptrdiff_t(y) * pitch);
    c->setPicture(e.hwnd, platform::FrameRegion{rows.data(), w, h, pitch, {0, 0}});
    c->repaint(e.hwnd, true);
    // Set only when the rows really needed padding, that is when the width is not a multiple of 4.
    e.pictureRowsMade = picture.width() % 4 != 0;
}

void setTextColour(int32_t n, int32_t colour) {
    WindowEntry& e = entry(n);
    if (e.textColour == colour) return;
    e.textColour = colour;
    // A new text colour repaints without erasing, whereas a new background has to erase the old
    // one.
    applyColours(e, false);
}

// The two shared brushes serve the system colours; any other colour gets a
// cross-hatch of its own.
void setBackColour(int32_t n, int32_t colour) {
    WindowEntry& e = entry(n);
    if (e.backColour == colour) return;
    e.backColour = colour;
    e.hatchedBrush = colour != kButtonFaceColour && colour != kWindowColour;
    // The display keeps its own background for the main window, so it is updated together with the
    // entry.
    if (n == 0) gfx::gDisplay.entry.background = paletteEntryOf(colour);
    applyColours(e, true);
}

}  // namespace kesto::dialogs
