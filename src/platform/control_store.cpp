/*
 * Keeps windows and controls as StoredWidget records in one map keyed by handle, so that the
 * program's calls and a user's actions work on the same state. Program setters change a record
 * without sending events and ignore an unknown handle; getters then answer with an empty or
 * default value. The user actions follow one path: find the widget, check that it can take the
 * action, ask hook_ through admitted(), change the state, and report through post_. A refused step
 * returns false with an optional reason. The focus is a single handle shared by all widgets.
 */
#include "platform/control_store.h"

#include <algorithm>

#include "host/locale.h"

namespace kesto::platform {
namespace {

// Values of the button type bits as buttonType() returns them. They mean something for the Button
// class only, so isButton() is tested before they are compared.
constexpr uint32_t kAutoCheckBox = 3, kAutoThreeState = 6, kAutoRadio = 9, kGroupBox = 7;
constexpr int32_t kFrame = 4, kTitleBar = 22;

uint32_t buttonType(const StoredWidget& w) { return w.spec.style & style::kButtonTypeMask; }
bool isButton(const StoredWidget& w) { return w.spec.controlClass == ControlClass::Button; }
// Combo boxes are not counted here although they hold text; userType() and userCaret() admit them
// separately.
bool isEdit(const StoredWidget& w) {
    return w.spec.controlClass == ControlClass::Edit || w.spec.controlClass == ControlClass::RichEdit;
}
bool isList(const StoredWidget& w) {
    return w.spec.controlClass == ControlClass::ListBox || w.spec.controlClass == ControlClass::ComboBox;
}

// The code that reports a gained focus depends on the class; classes without a case of their own,
// such as trackbars, report the button's code.
int32_t focusCode(const StoredWidget& w) {
    switch (w.spec.controlClass) {
        case ControlClass::Edit:
        case ControlClass::RichEdit: return kEditFocus;
        case ControlClass::ListBox: return kListFocus;
        case ControlClass::ComboBox: return kComboFocus;
        default: return kButtonFocus;
    }
}

// The result is false in every case, so a check can refuse and give its reason in one return
// statement. A null why drops the reason.
bool fail(std::string* why, const char* message) {
    if (why) *why = message;
    return false;
}

}  // namespace

// Handle numbers start again at 1000, so a handle kept from before the call can name a new widget
// afterwards. The hook, the event receiver and the screen size stay as they are.
void ControlStore::clear() {
    widgets_.clear();
    nextHandle_ = 1000;
    focus_ = {};
}

// The pointer leads into the map itself: it must not be kept across destroy() or clear().
StoredWidget* ControlStore::widget(WindowHandle h) {
    auto it = widgets_.find(h.value);
    return it == widgets_.end() ? nullptr : &it->second;
}

const StoredWidget* ControlStore::find(WindowHandle h) const {
    auto it = widgets_.find(h.value);
    return it == widgets_.end() ? nullptr : &it->second;
}

// The loop does not stop at the first match, so of several widgets with the same id the last one
// visited wins. With no match the result is a default handle.
WindowHandle ControlStore::findById(int32_t id) const {
    WindowHandle found;
    for (const auto& [value, w] : widgets_)
        if (w.spec.id == id) found = w.handle;
    return found;
}

WindowHandle ControlStore::create(const ControlSpec& spec) {
    StoredWidget w;
    w.handle = WindowHandle{nextHandle_++};
    w.spec = spec;
    w.bounds = spec.bounds;
    // One style bit decides whether the widget starts out shown; later changes go through
    // setVisible() and setState(), and setStyle() does not look at this bit again.
    w.visible = spec.style & 0x10000000;
    // The handle is copied out first because w is moved into the map before the return.
    const WindowHandle h = w.handle;
    widgets_.emplace(h.value, std::move(w));
    return h;
}

void ControlStore::destroy(WindowHandle h) {
    // The focus is dropped before the record goes, so that focus_ does not name a widget that has
    // left the map. Widgets that have this one as their parent stay until they are destroyed
    // themselves.
    if (focus_ == h) focus_ = {};
    widgets_.erase(h.value);
}

void ControlStore::setBounds(WindowHandle h, const Rect& r) {
    if (StoredWidget* w = widget(h)) w->bounds = r;
}
Rect ControlStore::bounds(WindowHandle h) {
    const StoredWidget* w = widget(h);
    return w ? w->bounds : Rect{};
}

// Windows have a frame of 4 pixels and a 22-pixel title bar when they have
// them; a control's client edge takes 2 pixels, a plain border 1.
Size ControlStore::clientSize(WindowHandle h) {
    const StoredWidget* w = widget(h);
    return w ? clientSizeOf(*w) : Size{};
}

// Takes the frame and title bar off the outer bounds. A 200 by 100 window with a border and a
// caption has 200 - 2 * 4 = 192 by 100 - 2 * 4 - 22 = 70 left. A minimized widget has no client
// area, whatever its bounds say.
Size ControlStore::clientSizeOf(const StoredWidget& widget) {
    const StoredWidget* w = &widget;
    if (w->state == WindowState::Minimized) return {};
    const uint32_t s = w->spec.style, x = w->spec.extendedStyle;
    int32_t side = 0, top = 0;
    if (w->spec.controlClass == ControlClass::Window) {
        if (s & (style::kBorder | style::kThickFrame | style::kDialogFrame) || x & (style::kModalFrame | style::kWindowEdge))
            side = kFrame;
        // The whole mask is compared because a caption may consist of several bits, and one of
        // them alone must not add a title bar.
        if ((s & style::kCaption) == style::kCaption) top = kTitleBar;
    } else {
        // The client edge wins when both styles are set; the two widths are not added.
        side = x & style::kClientEdge ? 2 : s & style::kBorder ? 1 : 0;
    }
    // Bounds smaller than their own frame give 0, never a negative size.
    return {std::max(w->bounds.width() - 2 * side, 0), std::max(w->bounds.height() - 2 * side - top, 0)};
}

void ControlStore::setStyle(WindowHandle h, uint32_t s, uint32_t x) {
    if (StoredWidget* w = widget(h)) {
        w->spec.style = s;
        w->spec.extendedStyle = x;
    }
}
void ControlStore::setVisible(WindowHandle h, bool on) {
    if (StoredWidget* w = widget(h)) w->visible = on;
}
void ControlStore::setEnabled(WindowHandle h, bool on) {
    if (StoredWidget* w = widget(h)) w->enabled = on;
}
void ControlStore::setReadOnly(WindowHandle h, bool on) {
    if (StoredWidget* w = widget(h)) w->readOnly = on;
}
void ControlStore::setFocus(WindowHandle h) {
    // An unknown handle leaves the focus where it was. No event is posted, unlike the focus change
    // in userFocus().
    if (widget(h)) focus_ = h;
}
void ControlStore::setTopmost(WindowHandle h, bool on) {
    if (StoredWidget* w = widget(h)) w->topmost = on;
}
void ControlStore::setState(WindowHandle h, WindowState s, bool activate) {
    StoredWidget* w = widget(h);
    if (!w) return;
    // The bounds are saved only when leaving the normal state. Going from normal to maximized to
    // minimized and back therefore returns to the first rectangle, not to that of the whole
    // screen.
    if (w->state == WindowState::Normal) w->normalBounds = w->bounds;
    w->state = s;
    // A minimized widget also gets its normal bounds back; clientSizeOf() tests the state, not the
    // bounds, to report it as empty.
    w->bounds = s == WindowState::Maximized ? Rect{0, 0, screen_.width, screen_.height} : w->normalBounds;
    w->visible = true;
    if (activate) focus_ = h;
}
WindowState ControlStore::state(WindowHandle h) {
    const StoredWidget* w = widget(h);
    return w ? w->state : WindowState::Normal;
}

void ControlStore::setText(WindowHandle h, const std::string& bytes) {
    StoredWidget* w = widget(h);
    if (!w) return;
    w->text = bytes;
    // A rich edit keeps formatted text beside the plain text, so both are rebuilt here. The
    // qualified name calls this class's version even where a derived class overrides it.
    if (w->spec.controlClass == ControlClass::RichEdit) ControlStore::setRichText(h, bytes, false);
}
std::string ControlStore::text(WindowHandle h) {
    const StoredWidget* w = widget(h);
    return w ? w->text : std::string();
}

void ControlStore::setRichText(WindowHandle h, const std::string& bytes, bool rtf) {
    StoredWidget* w = widget(h);
    if (!w) return;
    w->rich = rtf ? readRtf(bytes) : richFromPlain(bytes);
    // The plain text is derived from the formatted text, which keeps the two in step; for RTF
    // input it is the text without the markup, not the bytes passed in.
    w->text = plainText(w->rich);
    w->richIsRtf = rtf;
}

std::string ControlStore::richText(WindowHandle h, bool rtf) {
    const StoredWidget* w = widget(h);
    if (!w) return {};
    // RTF is written anew from the stored formatting in the current code page, so it need not
    // match the bytes given to setRichText().
    return rtf ? writeRtf(w->rich, host::localeState().codePage) : w->text;
}

void ControlStore::setFont(WindowHandle h, FontHandle f) {
    if (StoredWidget* w = widget(h)) w->font = f;
}
void ControlStore::setColours(WindowHandle h, PaletteEntry text, PaletteEntry back, bool hatched) {
    if (StoredWidget* w = widget(h)) {
        w->textColour = text;
        w->background = back;
        // Marks that colours were set at all; nothing here takes the mark back, so later calls
        // only replace the colours.
        w->coloured = true;
        w->hatched = hatched;
    }
}
void ControlStore::setIcon(WindowHandle h, IconHandle icon) {
    if (StoredWidget* w = widget(h)) w->icon = icon;
}
void ControlStore::setPicture(WindowHandle h, const FrameRegion& picture) {
    StoredWidget* w = widget(h);
    if (!w) return;
    // The size is kept even when there are no pixels to copy; picturePixels is then empty, so its
    // length must be checked before use.
    w->picture = {picture.width, picture.height};
    w->picturePixels.clear();
    if (picture.width <= 0 || picture.height <= 0 || !picture.pixels) return;
    // The rows come bottom row first, as the display's images keep them.
    w->picturePixels.resize(size_t(picture.width) * size_t(picture.height));
    // Turns the rows over and packs them without gaps: with a height of 3, row 0 of the copy is
    // source row 2. The pitch counts pixels, not bytes, and may be larger than the width.
    for (int32_t y = 0; y < picture.height; ++y)
        std::copy_n(picture.pixels + size_t(picture.height - 1 - y) * size_t(picture.pitch), size_t(picture.width),
                    w->picturePixels.begin() + ptrdiff_t(y) * picture.width);
}
void ControlStore::repaint(WindowHandle h, bool) {
    if (StoredWidget* w = widget(h)) ++w->repaints;
}
void ControlStore::setCheck(WindowHandle h, int32_t s) {
    if (StoredWidget* w = widget(h)) w->check = std::clamp(s, 0, 2);
}
int32_t ControlStore::check(WindowHandle h) {
    const StoredWidget* w = widget(h);
    return w ? w->check : 0;
}

int32_t ControlStore::addItem(WindowHandle h, const std::string& bytes) {
    StoredWidget* w = widget(h);
    if (!w) return -1;
    w->items.push_back(bytes);
    // The index of the new item, counted from 0, or -1 above for an unknown handle. The selection
    // does not move.
    return int32_t(w->items.size()) - 1;
}
void ControlStore::clearItems(WindowHandle h) {
    if (StoredWidget* w = widget(h)) {
        w->items.clear();
        w->selection = -1;
        // A combo box shows its picked item as text, which must not outlive the list.
        if (w->spec.controlClass == ControlClass::ComboBox) w->text.clear();
    }
}
int32_t ControlStore::itemCount(WindowHandle h) {
    const StoredWidget* w = widget(h);
    return w ? int32_t(w->items.size()) : 0;
}
std::string ControlStore::itemText(WindowHandle h, int32_t i) {
    const StoredWidget* w = widget(h);
    if (!w || i < 0 || i >= int32_t(w->items.size())) return {};
    return w->items[size_t(i)];
}
void ControlStore::select(WindowHandle h, int32_t i) {
    StoredWidget* w = widget(h);
    if (!w) return;
    // An index out of range clears the selection instead of failing; a combo box then keeps the
    // text it had.
    w->selection = i >= 0 && i < int32_t(w->items.size()) ? i : -1;
    if (w->spec.controlClass == ControlClass::ComboBox && w->selection >= 0) w->text = w->items[size_t(w->selection)];
}
int32_t ControlStore::selection(WindowHandle h) {
    const StoredWidget* w = widget(h);
    return w ? w->selection : -1;
}

void ControlStore::setRange(WindowHandle h, int32_t low, int32_t high) {
    if (StoredWidget* w = widget(h)) {
        w->low = low;
        // The upper end is raised to the lower one because std::clamp needs ordered limits. A
        // range of 10 to 5 becomes 10 to 10, and the position moves to 10.
        w->high = std::max(low, high);
        w->position = std::clamp(w->position, w->low, w->high);
    }
}
void ControlStore::setPosition(WindowHandle h, int32_t p) {
    if (StoredWidget* w = widget(h)) w->position = std::clamp(p, w->low, w->high);
}
int32_t ControlStore::position(WindowHandle h) {
    const StoredWidget* w = widget(h);
    return w ? w->position : 0;
}

void ControlStore::setTextSelection(WindowHandle h, int32_t start, int32_t end) {
    StoredWidget* w = widget(h);
    if (!w) return;
    // Positions are byte offsets into the text. With 5 bytes, a selection of 2 to 99 becomes 2 to
    // 5, and 3 to 1 becomes an empty one at 3.
    const int32_t n = int32_t(w->text.size());
    w->selectionStart = std::clamp(start, 0, n);
    w->selectionEnd = std::clamp(end, w->selectionStart, n);
}
void ControlStore::textSelection(WindowHandle h, int32_t& start, int32_t& end) {
    const StoredWidget* w = widget(h);
    start = w ? w->selectionStart : 0;
    end = w ? w->selectionEnd : 0;
}
void ControlStore::setTextLimit(WindowHandle h, int32_t limit) {
    // Zero or a negative limit means practically unlimited; userType() applies the limit, while
    // setText() does not.
    if (StoredWidget* w = widget(h)) w->textLimit = limit > 0 ? limit : 0x7FFFFFFE;
}

std::vector<std::string> ControlStore::fontFamilies() {
    return {"Arial", "Courier New", "Impact", "Times New Roman"};
}

// --- user actions ------------------------------------------------------------

bool ControlStore::reachable(const StoredWidget* w, std::string* why) const {
    // The null test must come first, since the others read the widget. Only the widget's own flags
    // count, not those of its parent.
    if (!w) return fail(why, "there is no such control");
    if (!w->visible) return fail(why, "the control is hidden");
    if (!w->enabled) return fail(why, "the control is disabled");
    return true;
}

// Describes the intended action as a script entry and lets the hook decide; without a hook
// everything is admitted. The fields are the ones userAction() reads, so such an entry can be
// played back through it. Callers go on using their widget afterwards, so the hook must not remove
// it.
bool ControlStore::admitted(const StoredWidget& w, headless::ControlAction action, int32_t value,
                            const std::string& bytes, int32_t valueEnd) {
    if (!hook_) return true;
    headless::ScriptEntry e;
    e.op = headless::ScriptOp::Control;
    e.control = w.spec.id;
    e.action = action;
    e.value = value;
    e.valueEnd = valueEnd;
    e.bytes = bytes;
    return hook_(e);
}

void ControlStore::notify(const StoredWidget& w, int32_t code) {
    if (!post_) return;
    Event e;
    e.kind = EventKind::ControlNotify;
    // The event is addressed to the parent window, with the widget as its control, as the parent
    // is the one that handles notifications.
    e.window = w.spec.parent;
    e.control = w.handle;
    e.code = code;
    post_(e);
}

// The radio buttons of one group lie between two group-style siblings.
void ControlStore::checkRadioInGroup(StoredWidget& w) {
    // Siblings stand in the order in which the map yields them, and this order decides which
    // buttons form a group.
    std::vector<StoredWidget*> siblings;
    for (auto& [value, s] : widgets_)
        if (s.spec.parent == w.spec.parent && s.spec.controlClass != ControlClass::Window) siblings.push_back(&s);
    const auto at = size_t(std::find(siblings.begin(), siblings.end(), &w) - siblings.begin());
    // Walks back to the nearest sibling with the group style, or to the first one. For siblings A
    // (group), B, C, D (group) and a press on C, first becomes 0 and last 3, so A, B and C are
    // cleared before C is set.
    size_t first = at;
    while (first > 0 && !(siblings[first]->spec.style & style::kGroup)) --first;
    // The search starts behind the pressed button, so that its own group style does not end the
    // group at once.
    size_t last = at + 1;
    while (last < siblings.size() && !(siblings[last]->spec.style & style::kGroup)) ++last;
    for (size_t i = first; i < last; ++i)
        if (isButton(*siblings[i]) && buttonType(*siblings[i]) == kAutoRadio) siblings[i]->check = 0;
    w.check = 1;
}

void ControlStore::clickButton(StoredWidget& w) {
    switch (buttonType(w)) {
        // Any state other than 1 becomes 1, including the third state 2.
        case kAutoCheckBox: w.check = w.check == 1 ? 0 : 1; break;
        // The states go round: 0, 1, 2 and back to 0.
        case kAutoThreeState: w.check = (w.check + 1) % 3; break;
        case kAutoRadio: checkRadioInGroup(w); break;
        // Other button types, such as push buttons, keep no state; their click is only the
        // notification.
        default: break;
    }
}

bool ControlStore::userClick(WindowHandle h, std::string* why) {
    StoredWidget* w = widget(h);
    if (!reachable(w, why)) return false;
    if (!isButton(*w) && w->spec.controlClass != ControlClass::Static)
        return fail(why, "only buttons and static controls take a click");
    if (isButton(*w) && buttonType(*w) == kGroupBox) return fail(why, "a group box takes no click");
    // The hook is asked last, so it sees only clicks that would otherwise succeed, and a refusal
    // leaves the widget unchanged.
    if (!admitted(*w, headless::ControlAction::Click)) return fail(why, "the click is refused");
    click(*w);
    return true;
}

void ControlStore::click(StoredWidget& w) {
    if (isButton(w)) {
        // The focus is reported before the click, and only when it really moves. Static controls
        // skip this part and just report the click.
        if (focus_ != w.handle) {
            focus_ = w.handle;
            notify(w, kButtonFocus);
        }
        clickButton(w);
    }
    // Sent after the check state has changed, so whoever handles it reads the new state.
    notify(w, kClicked);
}

// While controls are shown, the second press of a double click on a button
// counts as a press of its own: two clicks. A list box tells of the double
// click itself.
bool ControlStore::userDoubleClick(WindowHandle h, std::string* why) {
    StoredWidget* w = widget(h);
    if (!reachable(w, why)) return false;
    // Each click is checked and offered to the hook separately. The second is not tried when the
    // first fails, and is refused if the first led to the button being disabled. An automatic
    // check box ends where it began.
    if (w->spec.controlClass != ControlClass::ListBox) return userClick(h, why) && userClick(h, why);
    if (!admitted(*w, headless::ControlAction::DoubleClick)) return fail(why, "the double click is refused");
    notify(*w, kDoubleClicked);
    return true;
}

// The space bar reaches the focused button whether or not it is shown.
void ControlStore::press(WindowHandle h) {
    StoredWidget* w = widget(h);
    // Neither visibility nor the hook is consulted, and a press that cannot be carried out is
    // silently dropped.
    if (w && w->enabled && isButton(*w) && buttonType(*w) != kGroupBox) click(*w);
}

bool ControlStore::userType(WindowHandle h, const std::string& bytes, std::string* why) {
    StoredWidget* w = widget(h);
    if (!reachable(w, why)) return false;
    const bool combo = w->spec.controlClass == ControlClass::ComboBox;
    if (!isEdit(*w) && !combo) return fail(why, "only edits and combo boxes take typing");
    if (combo && (w->spec.style & 3) == 3) return fail(why, "a drop-down list has no edit field");
    if (w->readOnly) return fail(why, "the edit is read-only");
    if (!admitted(*w, headless::ControlAction::Type, 0, bytes)) return fail(why, "the typing is refused");
    // The selection is clamped again because setText() and select() can shorten the text without
    // adjusting it.
    const size_t start = size_t(std::clamp(w->selectionStart, 0, int32_t(w->text.size())));
    const size_t end = size_t(std::clamp(w->selectionEnd, int32_t(start), int32_t(w->text.size())));
    // Replaced bytes make room for new ones: with a limit of 10, a text of 8 and 2 selected, 10 -
    // (8 - 2) = 4 bytes fit. A text already over the limit gives 0, not a negative count. The hook
    // was shown the uncut bytes.
    std::string typed = bytes.substr(0, size_t(std::max(0, w->textLimit - int32_t(w->text.size() - (end - start)))));
    if (w->spec.controlClass == ControlClass::RichEdit) {
        // The formatting stays; the typed text continues the format before it.
        const size_t kept = w->text.size() - (end - start);
        replacePlain(w->rich, start, end, typed);
        w->text = plainText(w->rich);
        w->richIsRtf = false;
        // The caret moves by what the text really gained, as the plain form of the insertion may
        // differ in length from the typed bytes. If 7 bytes were kept and the text now has 9, it
        // stands 2 behind start.
        w->selectionStart = w->selectionEnd = int32_t(start + (w->text.size() - kept));
    } else {
        w->text.replace(start, end - start, typed);
        w->selectionStart = w->selectionEnd = int32_t(start + typed.size());
    }
    // The text has already changed when the focus is reported, but the focus event still precedes
    // the change event.
    if (focus_ != h) {
        focus_ = h;
        notify(*w, focusCode(*w));
    }
    notify(*w, combo ? kComboEditChanged : kEditChanged);
    return true;
}

bool ControlStore::userSelect(WindowHandle h, int32_t index, std::string* why) {
    StoredWidget* w = widget(h);
    if (!reachable(w, why)) return false;
    if (!isList(*w)) return fail(why, "only list boxes and combo boxes have items");
    // Tested here because select() would take a bad index as a request to clear the selection.
    if (index < 0 || index >= int32_t(w->items.size())) return fail(why, "there is no item with that number");
    if (!admitted(*w, headless::ControlAction::Select, index)) return fail(why, "the pick is refused");
    select(h, index);
    notify(*w, kSelectionChanged);
    return true;
}

bool ControlStore::userTrack(WindowHandle h, int32_t p, std::string* why) {
    StoredWidget* w = widget(h);
    if (!reachable(w, why)) return false;
    if (w->spec.controlClass != ControlClass::Trackbar) return fail(why, "only trackbars can be moved");
    // The hook receives the clamped position, the same value that is stored below.
    if (!admitted(*w, headless::ControlAction::Track, std::clamp(p, w->low, w->high))) return fail(why, "the move is refused");
    w->position = std::clamp(p, w->low, w->high);
    notify(*w, kScrolled);
    return true;
}

bool ControlStore::userFocus(WindowHandle h, std::string* why) {
    StoredWidget* w = widget(h);
    if (!reachable(w, why)) return false;
    if (w->spec.controlClass == ControlClass::Window) return fail(why, "a window is activated, not focused");
    if (!admitted(*w, headless::ControlAction::Focus)) return fail(why, "the focus change is refused");
    focus_ = h;
    // Reported even when the control already had the focus, unlike in click() and userType().
    notify(*w, focusCode(*w));
    return true;
}

bool ControlStore::userCaret(WindowHandle h, int32_t start, int32_t end, std::string* why) {
    StoredWidget* w = widget(h);
    if (!reachable(w, why)) return false;
    if (!isEdit(*w) && w->spec.controlClass != ControlClass::ComboBox) return fail(why, "only edits and combo boxes have a caret");
    const int32_t n = int32_t(w->text.size());
    // Clamped before the hook is asked, so that the entry carries the positions that will be set.
    // The end cannot lie before the start, and no event follows.
    start = std::clamp(start, 0, n);
    end = std::clamp(end, start, n);
    if (!admitted(*w, headless::ControlAction::Caret, start, {}, end)) return fail(why, "the caret move is refused");
    w->selectionStart = start;
    w->selectionEnd = end;
    return true;
}

bool ControlStore::userAction(const headless::ScriptEntry& e, std::string* why) {
    using headless::ControlAction;
    // An id that matches nothing is not reported here; the action called below fails on the lookup
    // and gives the reason.
    const WindowHandle h = findById(e.control);
    switch (e.action) {
        case ControlAction::Click: return userClick(h, why);
        case ControlAction::DoubleClick: return userDoubleClick(h, why);
        case ControlAction::Type: return userType(h, e.bytes, why);
        case ControlAction::Select: return userSelect(h, e.value, why);
        case ControlAction::Track: return userTrack(h, e.value, why);
        case ControlAction::Focus: return userFocus(h, why);
        case ControlAction::Close: return userClose(h, why);
        case ControlAction::Caret: return userCaret(h, e.value, e.valueEnd, why);
    }
    // Reached only by a value outside the listed actions; why is then left untouched.
    return false;
}

bool ControlStore::userClose(WindowHandle h, std::string* why) {
    const StoredWidget* w = widget(h);
    // Visibility and the enabled flag are not tested, so a hidden or disabled window can be closed
    // too.
    if (!w) return fail(why, "there is no such window");
    if (w->spec.controlClass != ControlClass::Window) return fail(why, "only windows can be closed");
    if (!admitted(*w, headless::ControlAction::Close)) return fail(why, "the close is refused");
    // Closing is only a request: the window stays in the store until destroy() is called, and
    // without a receiver the action still counts as done.
    if (!post_) return true;
    Event e;
    e.kind = EventKind::Close;
    e.window = h;
    post_(e);
    return true;
}

}  // namespace kesto::platform

namespace kesto::platform {
namespace {
// One dumper for the whole process; while none is installed, or after null is set, dumpControls()
// returns an empty string.
ControlsDumper installedDumper = nullptr;
}
void setControlsDumper(ControlsDumper dumper) { installedDumper = dumper; }
std::string dumpControls() { return installedDumper ? installedDumper() : std::string(); }
}  // namespace kesto::platform
