/*
 * Shows the controls kept by ControlStore as GTK widgets. Calls from the program change the store
 * first, and the widget is then set from what the store holds, while syncing_ marks the change as
 * the program's own. In the other direction, the handlers in ControlSignals read a control's
 * handle from the widget and pass the user's action on. shown_ maps a handle to its widget, the
 * parts inside it and the resources it owns; an entry goes when its widget is destroyed. A control
 * without a widget lives on in the store alone.
 */
#include "platform/desktop/desktop_controls.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/code_page.h"
#include "host/locale.h"
#include "host/utf8.h"
#include "platform/desktop/desktop_keys.h"
#include "platform/fonts/pango_fonts.h"

namespace kesto::platform::desktop {
namespace {

// Values of the masked button type, to be compared whole; they are not flags that combine.
constexpr uint32_t kCheckBox = 2, kAutoCheckBox = 3, kRadio = 4, kThreeState = 5, kAutoThreeState = 6,
                   kGroupBox = 7, kAutoRadio = 9, kDefaultPush = 1;
constexpr uint32_t kMultiLine = 0x4, kIconButton = 0x40, kVerticalTrack = 0x2, kStaticKind = 0x1F;
// In pixels: the field of a simple combo box, and the most that place gives to a drop-down.
constexpr int32_t kComboFieldHeight = 24;
// Widgets and their inner parts keep the control's handle under this key. A text buffer keeps a
// pointer to the control's outer widget there instead, which bufferHandle follows.
constexpr const char* kHandleKey = "kesto-control";
constexpr const char* kStyleKey = "kesto-style";  // the control style a part has
// Beside the layer's exact sizes: scroll bars of lists and editors take
// room and show their thumbs, as the window system's do; a trackbar's
// thumb stays inside its rectangle at either end (GTK centres it on the
// channel's end); a progress bar has no least length.
constexpr const char* kControlStyle =
    "#kesto-controls scrollbar slider { min-width: 7px; min-height: 12px; margin: 1px; }"
    "#kesto-controls scrollbar { background-color: #f0f0f0; }"
    "#kesto-controls scale.horizontal { padding: 0 5px; }"
    "#kesto-controls scale.vertical { padding: 5px 0; }"
    "#kesto-controls progressbar { -GtkProgressBar-min-horizontal-bar-width: 1;"
    " -GtkProgressBar-min-vertical-bar-height: 1; }";

uint32_t buttonType(const StoredWidget& w) { return w.spec.style & style::kButtonTypeMask; }
bool isCheckType(uint32_t t) { return t == kCheckBox || t == kAutoCheckBox || t == kThreeState || t == kAutoThreeState; }
bool isRadioType(uint32_t t) { return t == kRadio || t == kAutoRadio; }

// A widget that has nothing under the key gives the handle value 0.
WindowHandle handleOf(GtkWidget* widget) {
    return WindowHandle{uint32_t(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), kHandleKey)))};
}

// A label that may be narrower than its text, as a control clips it.
void letShrink(GtkWidget* widget) {
    // Buttons and the event boxes of static controls hold the label as their child; a bare label
    // is taken itself. With an ellipsis allowed, the size request sets the width instead of the
    // text.
    GtkWidget* child = GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : widget;
    if (child && GTK_IS_LABEL(child)) gtk_label_set_ellipsize(GTK_LABEL(child), PANGO_ELLIPSIZE_END);
}

// The icon style is tested before the type, so it wins over a check box or radio type in the same
// style word. off is set for radio buttons alone, and its reference passes to the caller.
GtkWidget* makeButton(const StoredWidget& w, GtkWidget*& off) {
    const uint32_t type = buttonType(w);
    if (w.spec.style & kIconButton) return gtk_toggle_button_new();  // push-like: pressed while checked
    if (type == kGroupBox) return gtk_frame_new("");
    if (isCheckType(type)) return gtk_check_button_new_with_label("");
    if (isRadioType(type)) {
        // A lone GTK radio button cannot be unchecked; its partner in a group
        // of two, never shown, takes the check instead.
        off = gtk_radio_button_new(nullptr);
        // The partner is never put in a container, so its floating reference is turned into one
        // owned here; release drops it.
        g_object_ref_sink(off);
        GtkWidget* radio = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(off), "");
        // The control starts unchecked because the partner holds the check of the group.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(off), TRUE);
        return radio;
    }
    GtkWidget* button = gtk_button_new_with_label("");
    if (type == kDefaultPush) gtk_style_context_add_class(gtk_widget_get_style_context(button), "default");
    return button;
}

// makeWidget calls this for the static kinds 0 to 2, which are also the alignments: 0 is left, 1
// centred and 2 right.
GtkWidget* makeStatic(const StoredWidget& w) {
    GtkWidget* label = gtk_label_new("");
    const uint32_t align = w.spec.style & 0x3;
    gtk_label_set_xalign(GTK_LABEL(label), align == 1 ? 0.5f : align == 2 ? 1.0f : 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    return label;
}

GtkWidget* makeEdit(const StoredWidget& w) {
    GtkWidget* entry = gtk_entry_new();
    // Takes away the entry's default width in characters, which would keep it wider than a narrow
    // control's rectangle.
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 0);
    gtk_entry_set_has_frame(GTK_ENTRY(entry), (w.spec.style & style::kBorder) || (w.spec.extendedStyle & style::kClientEdge));
    return entry;
}

std::string cssColour(PaletteEntry c) {
    // Exactly a '#', six hex digits and the closing NUL: 255, 128, 0 becomes #ff8000.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

// A run-time font as CSS: family, absolute size, weight and slant.
std::string cssFont(FontHandle font) {
    const PangoFontDescription* d = fonts::pangoDescription(font);
    // Without a description the result is empty, and the rule in applyStyle then sets no font.
    if (!d) return {};
    std::string css;
    if (const char* family = pango_font_description_get_family(d)) css += std::string("font-family: \"") + family + "\";";
    const double size = double(pango_font_description_get_size(d)) / PANGO_SCALE;
    // Pango counts in units of 1/1024: a size of 12288 is 12, written as 12px when it is absolute
    // and as 12pt otherwise. Fractions are rounded, and a size of 0 is left out.
    if (size > 0) css += " font-size: " + std::to_string(int(size + 0.5)) + (pango_font_description_get_size_is_absolute(d) ? "px;" : "pt;");
    css += " font-weight: " + std::to_string(int(pango_font_description_get_weight(d))) + ";";
    // An oblique font comes out as italic too.
    css += pango_font_description_get_style(d) == PANGO_STYLE_NORMAL ? " font-style: normal;" : " font-style: italic;";
    return css;
}

// Static controls notify clicks: their label, image or picture lies in an
// event box that takes the pointer for them.
GtkWidget* clickable(GtkWidget* content) {
    GtkWidget* box = gtk_event_box_new();
    // With no visible window the box takes the pointer but paints no background of its own.
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
    gtk_container_add(GTK_CONTAINER(box), content);
    gtk_widget_show(content);
    return box;
}

// The low two style bits choose the kind: 3 is a list to pick from, and the rest get an entry to
// type in. The simple kind, 1, has gone to makeSimpleCombo before.
GtkWidget* makeCombo(const StoredWidget& w) {
    const bool dropList = (w.spec.style & 3) == 3;
    GtkWidget* combo = dropList ? gtk_combo_box_text_new() : gtk_combo_box_text_new_with_entry();
    if (!dropList) gtk_entry_set_width_chars(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(combo))), 0);
    return combo;
}

// The setting below belongs to the whole process, not to this scale. The range from 0 to 100 is
// just a start, which showPosition replaces before create returns.
GtkWidget* makeTrackbar(const StoredWidget& w) {
    // A click in the channel pages, as a trackbar does; it does not jump there.
    g_object_set(gtk_settings_get_default(), "gtk-primary-button-warps-slider", FALSE, nullptr);
    const bool vertical = w.spec.style & kVerticalTrack;
    GtkWidget* scale = gtk_scale_new_with_range(vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL,
                                                0, 100, 1);
    gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
    return scale;
}

}  // namespace

// What the user does with a widget, as the store's user actions.
struct ControlSignals {
    // As in the other handlers, the handle comes from the widget that sent the signal, and self is
    // the DesktopControls given when connecting.
    static void clicked(GtkWidget* widget, gpointer self) {
        static_cast<DesktopControls*>(self)->userClicked(handleOf(widget));
    }
    // Serves single-line edits, the field of a simple combo box and the entry inside a GTK combo
    // box, as each of them carries the handle.
    static void changed(GtkWidget* widget, gpointer self) {
        static_cast<DesktopControls*>(self)->userEdited(handleOf(widget), widget);
    }
    static void caretMoved(GObject* widget, GParamSpec*, gpointer self) {
        static_cast<DesktopControls*>(self)->userMovedCaret(handleOf(GTK_WIDGET(widget)), GTK_WIDGET(widget));
    }
    // A selection has two ends, and either may move without the other, so both properties are
    // watched beside the text.
    static void watchEntry(GtkWidget* entry, DesktopControls* self) {
        g_signal_connect(entry, "changed", G_CALLBACK(changed), self);
        g_signal_connect(entry, "notify::cursor-position", G_CALLBACK(caretMoved), self);
        g_signal_connect(entry, "notify::selection-bound", G_CALLBACK(caretMoved), self);
    }
    // A buffer is no widget: it leads to the control's outer widget, and that one holds the
    // handle.
    static WindowHandle bufferHandle(GtkTextBuffer* buffer) {
        return handleOf(GTK_WIDGET(g_object_get_data(G_OBJECT(buffer), kHandleKey)));
    }
    // Runs before GTK puts the text in, so the iterator still marks the place where it will go.
    static void inserting(GtkTextBuffer* buffer, GtkTextIter* at, gchar* text, gint length, gpointer self) {
        static_cast<DesktopControls*>(self)->noteInsertion(bufferHandle(buffer), at, text, length);
    }
    static void bufferChanged(GtkTextBuffer* buffer, gpointer self) {
        static_cast<DesktopControls*>(self)->userEditedText(bufferHandle(buffer));
    }
    // GTK reports each mark that is set; the two tested here are the ends of the selection.
    static void markSet(GtkTextBuffer* buffer, GtkTextIter*, GtkTextMark* mark, gpointer self) {
        if (mark == gtk_text_buffer_get_insert(buffer) || mark == gtk_text_buffer_get_selection_bound(buffer))
            static_cast<DesktopControls*>(self)->userMovedCaretText(bufferHandle(buffer));
    }
    static gboolean pressed(GtkWidget* widget, GdkEventButton* event, gpointer self) {
        // The second press of a double click is a click of its own.
        if (event->button == 1 && event->type == GDK_BUTTON_PRESS)
            static_cast<DesktopControls*>(self)->userClicked(handleOf(widget));
        // The event goes on to GTK's own handling; drawing and focus do the same below.
        return FALSE;
    }
    static gboolean drawPicture(GtkWidget* widget, cairo_t* cr, gpointer self) {
        static_cast<DesktopControls*>(self)->drawPicture(handleOf(widget), cr);
        return FALSE;
    }
    // GTK has already placed the children when this handler runs, so shapeLayer reads their new
    // rectangles.
    static void layerAllocated(GtkWidget*, GdkRectangle*, gpointer self) {
        static_cast<DesktopControls*>(self)->shapeLayer();
    }
    // FALSE matters here, since an entry or a text view still has to do its own work on gaining
    // the focus.
    static gboolean focused(GtkWidget* widget, GdkEvent*, gpointer self) {
        static_cast<DesktopControls*>(self)->userFocused(handleOf(widget));
        return FALSE;
    }
    // GTK sends a null row when the selection is cleared.
    static void rowSelected(GtkListBox*, GtkListBoxRow* row, gpointer self) {
        // Only a row the user picks; the handle is on the list.
        if (row) static_cast<DesktopControls*>(self)->userSelected(handleOf(gtk_widget_get_parent(GTK_WIDGET(row))),
                                                                    gtk_list_box_row_get_index(row));
    }
    static void rowActivated(GtkListBox* list, GtkListBoxRow*, gpointer self) {
        static_cast<DesktopControls*>(self)->userActivated(handleOf(GTK_WIDGET(list)));
    }
    // The index is -1 while nothing is chosen, as when text typed into the entry replaces the
    // item.
    static void comboChanged(GtkComboBox* combo, gpointer self) {
        const gint index = gtk_combo_box_get_active(combo);
        if (index >= 0) static_cast<DesktopControls*>(self)->userSelected(handleOf(GTK_WIDGET(combo)), index);
    }
    static void moved(GtkRange* range, gpointer self) {
        static_cast<DesktopControls*>(self)->userMoved(handleOf(GTK_WIDGET(range)),
                                                       int32_t(std::lround(gtk_range_get_value(range))));
    }
    // TRUE keeps GTK from destroying the window as it would by default.
    static gboolean closed(GtkWidget* widget, GdkEvent*, gpointer self) {
        static_cast<DesktopControls*>(self)->userClose(handleOf(widget));
        return TRUE;  // the run-time decides
    }
    // Runs however the widget ends, through destroy or together with the window it lies in, so
    // shown_ keeps no pointer to a destroyed widget.
    static void destroyed(GtkWidget* widget, gpointer self) {
        static_cast<DesktopControls*>(self)->forget(handleOf(widget));
    }
};

DesktopControls::~DesktopControls() {
    for (auto& [value, s] : shown_) release(s);
}

// Drops what the entry owns: references to noted tags, the hidden radio button, the style and the
// picture. The widgets in it belong to their containers and are not released here. The entry is
// emptied at the end, so a second call finds nothing to drop.
void DesktopControls::release(Shown& s) {
    for (GtkTextTag* tag : s.typedTags) g_object_unref(tag);
    if (s.off) g_object_unref(s.off);
    if (s.style) g_object_unref(s.style);
    if (s.picture) cairo_surface_destroy(s.picture);
    s = {};
}

// Null is an ordinary answer: the control may be known to the store and yet have no widget.
GtkWidget* DesktopControls::widgetOf(WindowHandle h) const {
    auto it = shown_.find(h.value);
    return it == shown_.end() ? nullptr : it->second.widget;
}

// A list of rows in a scrolled window; the scroll bar shows when the rows
// do not fit. A double click activates a row.
GtkWidget* DesktopControls::makeList(Shown& s) {
    // s.inner leads showItems, select and setFocus to the rows; the widget of the control is the
    // scrolled window.
    s.inner = gtk_list_box_new();
    gtk_list_box_set_activate_on_single_click(GTK_LIST_BOX(s.inner), FALSE);
    gtk_widget_set_can_focus(s.inner, TRUE);  // the list has the focus, as a list box does
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(scrolled), s.inner);
    // A list box cannot scroll by itself, so GTK puts a viewport between it and the scrolled
    // window. Both have to be shown.
    gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(scrolled)));
    return scrolled;
}

// The simple combo box's list is always open under its field.
GtkWidget* DesktopControls::makeSimpleCombo(Shown& s) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // With field and inner both set, the text is handled as an entry's and the rows as a list
    // box's.
    s.field = gtk_entry_new();
    gtk_entry_set_width_chars(GTK_ENTRY(s.field), 0);
    gtk_widget_set_size_request(s.field, -1, kComboFieldHeight);
    GtkWidget* list = makeList(s);
    gtk_box_pack_start(GTK_BOX(box), s.field, FALSE, FALSE, 0);
    // The list takes the height that the field leaves.
    gtk_box_pack_start(GTK_BOX(box), list, TRUE, TRUE, 0);
    gtk_widget_show(s.field);
    gtk_widget_show(list);
    return box;
}

GtkWidget* DesktopControls::makeWidget(const StoredWidget& w) {
    Shown s;
    switch (w.spec.controlClass) {
        case ControlClass::Button: s.widget = makeButton(w, s.off); break;
        case ControlClass::Static:
            // Kinds above 2 are images. makeImage answers null for a kind it does not draw, and
            // that control then stays in the store alone.
            s.content = (w.spec.style & kStaticKind) > 2 ? makeImage(w, s) : makeStatic(w);
            s.widget = s.content ? clickable(s.content) : nullptr;
            break;
        case ControlClass::Edit: s.widget = w.spec.style & kMultiLine ? makeEditor(w, s) : makeEdit(w); break;
        case ControlClass::RichEdit: s.widget = makeEditor(w, s); break;
        case ControlClass::ListBox: s.widget = makeList(s); break;
        case ControlClass::ComboBox: s.widget = (w.spec.style & 3) == 1 ? makeSimpleCombo(s) : makeCombo(w); break;
        case ControlClass::ProgressBar: s.widget = gtk_progress_bar_new(); break;
        case ControlClass::Trackbar: s.widget = makeTrackbar(w); break;
        default: break;
    }
    // Returns before an entry is made, so an unknown class leaves nothing in shown_.
    if (!s.widget) return nullptr;
    letShrink(s.widget);
    // The entry has to exist before create goes on, as connectSignals, place and the show methods
    // look the control up here.
    shown_[w.handle.value] = s;
    return s.widget;
}

// Controls of the main window become widgets of its control layer.
// The fixed container the controls of this window lie in, or null.
GtkWidget* DesktopControls::layerOf(WindowHandle window) const {
    // Null also for an ordinary control, which has no layer for others to lie in.
    if (window == window_.handle()) return window_.controlLayer();
    auto it = shown_.find(window.value);
    return it == shown_.end() ? nullptr : it->second.layer;
}

// Controls of the main window and of program windows become widgets in
// their window's layer; program windows of the main window become windows.
WindowHandle DesktopControls::create(const ControlSpec& spec) {
    // The style sheet goes to the screen once for the process. While there is no screen the flag
    // stays false, and the next create tries again.
    static bool styled = false;
    if (!styled && gdk_screen_get_default()) {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, kControlStyle, -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        // The screen holds its own reference.
        g_object_unref(css);
        styled = true;
    }
    // The store comes first, so the program gets its handle even where no widget can be made.
    const WindowHandle h = ControlStore::create(spec);
    const StoredWidget* w = find(h);
    const bool programWindow = spec.controlClass == ControlClass::Window;
    GtkWidget* layer = programWindow ? nullptr : layerOf(spec.parent);
    if (!w || !window_.controlLayer() || (!programWindow && !layer)) return h;
    // For a program window the entry is made here, so that makeWindow can fill it; makeWidget
    // stores its own.
    GtkWidget* widget = programWindow ? makeWindow(shown_[h.value], spec) : makeWidget(*w);
    if (!widget) return h;
    if (programWindow) shown_[h.value].widget = widget;
    // Must come before connectSignals, because the handlers find the control through it.
    g_object_set_data(G_OBJECT(widget), kHandleKey, GUINT_TO_POINTER(h.value));
    // A show_all on a container must not reveal a control that the store keeps hidden; visibility
    // is set one by one.
    gtk_widget_set_no_show_all(widget, TRUE);
    if (layer) gtk_fixed_put(GTK_FIXED(layer), widget, 0, 0);
    // Done with the first control that lands in the main layer: the handle stored there also tells
    // later calls that the signal is connected. keyReaches finds the main window through it when
    // the focus lies on no control.
    if (layer == window_.controlLayer() && !g_object_get_data(G_OBJECT(layer), kHandleKey)) {
        g_object_set_data(G_OBJECT(layer), kHandleKey, GUINT_TO_POINTER(window_.handle().value));
        g_signal_connect(layer, "size-allocate", G_CALLBACK(ControlSignals::layerAllocated), this);
    }
    connectSignals(h, widget);
    // Needs the parent that gtk_fixed_put gave the widget.
    place(h);
    showText(h);
    showCheck(*w, shown_[h.value]);
    showItems(h);
    showPosition(h);
    applyStyle(h);
    // Shown last, when text, checks, items and style are in place.
    gtk_widget_set_visible(widget, w->visible);
    // Comes after the visibility, since shapeLayer leaves hidden widgets out of the pointer's
    // region.
    shapeLayer();
    return h;
}

void DesktopControls::connectSignals(WindowHandle h, GtkWidget* widget) {
    const StoredWidget* w = find(h);
    // Windows need none of the connections below: closing and destruction are watched, and their
    // keys are taken over.
    if (GTK_IS_WINDOW(widget)) {
        g_signal_connect(widget, "delete-event", G_CALLBACK(ControlSignals::closed), this);
        g_signal_connect(widget, "destroy", G_CALLBACK(ControlSignals::destroyed), this);
        window_.takeKeysOf(widget);  // keys typed there are the program's too
        return;
    }
    // The handle goes on the list itself because rowSelected reads it from the parent of the row.
    if (GtkWidget* list = shown_[h.value].inner) {
        g_object_set_data(G_OBJECT(list), kHandleKey, GUINT_TO_POINTER(h.value));
        g_signal_connect(list, "row-selected", G_CALLBACK(ControlSignals::rowSelected), this);
        g_signal_connect(list, "row-activated", G_CALLBACK(ControlSignals::rowActivated), this);
    }
    if (GTK_IS_RANGE(widget)) g_signal_connect(widget, "value-changed", G_CALLBACK(ControlSignals::moved), this);
    if (GTK_IS_COMBO_BOX(widget)) {
        g_signal_connect(widget, "changed", G_CALLBACK(ControlSignals::comboChanged), this);
        // The entry inside a combo box is a widget of its own, which gets the text and focus
        // signals and so needs the handle too.
        if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(widget)); entry && GTK_IS_ENTRY(entry)) {
            g_object_set_data(G_OBJECT(entry), kHandleKey, GUINT_TO_POINTER(h.value));
            ControlSignals::watchEntry(entry, this);
            g_signal_connect(entry, "focus-in-event", G_CALLBACK(ControlSignals::focused), this);
        }
    }
    const Shown& s = shown_[h.value];
    // Check boxes, radio buttons and toggle buttons are GTK buttons as well, so this covers them.
    if (GTK_IS_BUTTON(widget)) g_signal_connect(widget, "clicked", G_CALLBACK(ControlSignals::clicked), this);
    if (GTK_IS_ENTRY(widget)) ControlSignals::watchEntry(widget, this);
    // The event box gets the presses, while a drawing area draws for itself and therefore needs
    // the handle.
    if (s.content) {
        g_object_set_data(G_OBJECT(s.content), kHandleKey, GUINT_TO_POINTER(h.value));
        g_signal_connect(widget, "button-press-event", G_CALLBACK(ControlSignals::pressed), this);
        if (GTK_IS_DRAWING_AREA(s.content))
            g_signal_connect(s.content, "draw", G_CALLBACK(ControlSignals::drawPicture), this);
    }
    if (s.text) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(s.text));
        g_object_set_data(G_OBJECT(buffer), kHandleKey, widget);
        g_signal_connect(buffer, "changed", G_CALLBACK(ControlSignals::bufferChanged), this);
        g_signal_connect(buffer, "mark-set", G_CALLBACK(ControlSignals::markSet), this);
        // Only rich text has formats to continue, so the plain editor does not note its
        // insertions.
        if (w && w->spec.controlClass == ControlClass::RichEdit)
            g_signal_connect(buffer, "insert-text", G_CALLBACK(ControlSignals::inserting), this);
    }
    if (s.field) {
        g_object_set_data(G_OBJECT(s.field), kHandleKey, GUINT_TO_POINTER(h.value));
        ControlSignals::watchEntry(s.field, this);
    }
    // The focus goes to these parts and not to the box or scrolled window around them.
    for (GtkWidget* part : {s.text, s.field})
        if (part) {
            g_object_set_data(G_OBJECT(part), kHandleKey, GUINT_TO_POINTER(h.value));
            g_signal_connect(part, "focus-in-event", G_CALLBACK(ControlSignals::focused), this);
        }
    if (s.inner) g_signal_connect(s.inner, "focus-in-event", G_CALLBACK(ControlSignals::focused), this);
    // Scrolled windows, boxes and frames must not take the focus themselves; their parts do.
    // Static controls are left out altogether.
    if (w && w->spec.controlClass != ControlClass::Static) {
        gtk_widget_set_can_focus(widget, GTK_IS_BUTTON(widget) || GTK_IS_ENTRY(widget) || GTK_IS_COMBO_BOX(widget) ||
                                             GTK_IS_RANGE(widget));
        g_signal_connect(widget, "focus-in-event", G_CALLBACK(ControlSignals::focused), this);
    }
    g_signal_connect(widget, "destroy", G_CALLBACK(ControlSignals::destroyed), this);
}

// Called from the destroy signal of the widget. A handle that is not shown is ignored.
void DesktopControls::forget(WindowHandle h) {
    auto it = shown_.find(h.value);
    if (it == shown_.end()) return;
    release(it->second);
    shown_.erase(it);
}

void DesktopControls::destroy(WindowHandle h) {
    // Widgets inside go with it, and each one's destroy signal removes its own entry from shown_.
    if (GtkWidget* widget = widgetOf(h)) gtk_widget_destroy(widget);  // forgets it
    ControlStore::destroy(h);
    // Takes the control's rectangle out of the pointer's region.
    shapeLayer();
}

void DesktopControls::place(WindowHandle h) {
    GtkWidget* widget = widgetOf(h);
    const StoredWidget* w = find(h);
    if (!widget || !w) return;
    if (GTK_IS_WINDOW(widget)) {
        // The frame is the window manager's: the window gets the client size.
        const Size client = clientSizeOf(*w);
        gtk_window_move(GTK_WINDOW(widget), w->bounds.left, w->bounds.top);
        // GTK resizes only to positive sizes, and -1 in a size request means the widget's natural
        // size, so both sides are at least 1.
        gtk_widget_set_size_request(widget, std::max(client.width, 1), std::max(client.height, 1));
        gtk_window_resize(GTK_WINDOW(widget), std::max(client.width, 1), std::max(client.height, 1));
        return;
    }
    gtk_fixed_move(GTK_FIXED(gtk_widget_get_parent(widget)), widget, w->bounds.left, w->bounds.top);
    // A drop-down with a rectangle 120 high is shown 24 high; one of 20 stays at 20.
    int32_t height = w->bounds.height();
    // A drop-down's rectangle includes its list; the field shows alone.
    if (GTK_IS_COMBO_BOX(widget) && (w->spec.style & 3) != 1) height = std::min(height, kComboFieldHeight);
    gtk_widget_set_size_request(widget, std::max(w->bounds.width(), 1), std::max(height, 1));
}

void DesktopControls::showText(WindowHandle h) {
    GtkWidget* widget = widgetOf(h);
    const StoredWidget* w = find(h);
    if (!widget || !w) return;
    // Editors convert line ends and place their selection on their own path.
    if (showEditorText(h)) return;
    const std::string text = widgetText(w->text);
    const Shown& s = shown_[h.value];
    syncing_ = true;
    if (s.field) {
        // Setting an entry's text moves its caret and sends signals, so equal text is left alone.
        if (text != gtk_entry_get_text(GTK_ENTRY(s.field))) gtk_entry_set_text(GTK_ENTRY(s.field), text.c_str());
    } else if (s.image || (s.content && GTK_IS_DRAWING_AREA(s.content)) ||
               (w->spec.controlClass == ControlClass::Button && (w->spec.style & kIconButton))) {
        // icons and pictures show no text
    } else if (GTK_IS_WINDOW(widget)) {
        gtk_window_set_title(GTK_WINDOW(widget), text.c_str());
    } else if (GTK_IS_FRAME(widget)) {
        // A null label takes the title away, so the frame's line closes; an empty one would leave
        // a gap.
        gtk_frame_set_label(GTK_FRAME(widget), text.empty() ? nullptr : text.c_str());
    } else if (GTK_IS_BUTTON(widget)) {
        // GTK may build a new label for this, which then has to be allowed to shrink again and
        // gets the style below.
        gtk_button_set_label(GTK_BUTTON(widget), text.c_str());
        letShrink(widget);
    } else if (GTK_IS_ENTRY(widget)) {
        if (text != gtk_entry_get_text(GTK_ENTRY(widget))) gtk_entry_set_text(GTK_ENTRY(widget), text.c_str());
    } else if (s.content && GTK_IS_LABEL(s.content)) {
        gtk_label_set_text(GTK_LABEL(s.content), text.c_str());
    } else if (GTK_IS_COMBO_BOX(widget) && gtk_combo_box_get_has_entry(GTK_COMBO_BOX(widget))) {
        GtkEntry* entry = GTK_ENTRY(gtk_bin_get_child(GTK_BIN(widget)));
        if (text != gtk_entry_get_text(entry)) gtk_entry_set_text(entry, text.c_str());
    }
    syncing_ = false;
    styleParts(s);  // a frame's new label
}

// Setting a GTK toggle button also sends clicked, as a user's click would, hence the flag around
// it.
void DesktopControls::showCheck(const StoredWidget& w, const Shown& s) {
    if (!GTK_IS_TOGGLE_BUTTON(s.widget)) return;
    syncing_ = true;
    if (s.off) {
        // One of the two radio buttons is always active, so to uncheck the control its partner is
        // activated.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.check == 1 ? s.widget : s.off), TRUE);
    } else {
        // State 2 is the undecided look: inconsistent and not active.
        gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(s.widget), w.check == 2);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(s.widget), w.check == 1);
    }
    syncing_ = false;
}

// A click may change the checks of the whole group.
void DesktopControls::showChecks(WindowHandle parent) {
    // Goes through all the shown controls and picks those with the same parent.
    for (const auto& [value, s] : shown_) {
        const StoredWidget* w = find(WindowHandle{value});
        if (w && w->spec.parent == parent) showCheck(*w, s);
    }
}

void DesktopControls::setBounds(WindowHandle h, const Rect& r) {
    ControlStore::setBounds(h, r);
    place(h);
}

void DesktopControls::setVisible(WindowHandle h, bool on) {
    ControlStore::setVisible(h, on);
    GtkWidget* widget = widgetOf(h);
    if (!widget) return;
    gtk_widget_set_visible(widget, on);
    if (on && GTK_IS_WINDOW(widget)) gtk_window_present(GTK_WINDOW(widget));  // above the main window
    // A hidden control gives its place back to the scene under the layer, a shown one claims it.
    shapeLayer();
}

void DesktopControls::setEnabled(WindowHandle h, bool on) {
    ControlStore::setEnabled(h, on);
    if (GtkWidget* widget = widgetOf(h)) gtk_widget_set_sensitive(widget, on);
}

// The store has the focus first, so the widget's focus-in is no user action.
void DesktopControls::setFocus(WindowHandle h) {
    ControlStore::setFocus(h);
    GtkWidget* widget = widgetOf(h);
    auto it = shown_.find(h.value);
    if (it != shown_.end()) {
        const Shown& s = it->second;
        // The part that can really take the focus: the text view, the entry, the list, or else the
        // widget itself.
        widget = s.text ? s.text : s.field ? s.field : s.inner ? s.inner : widget;
    }
    if (!widget) {
        // The main window has no widget in shown_; its focus is that of the client area.
        if (h == window_.handle() && window_.clientArea()) gtk_widget_grab_focus(window_.clientArea());
        return;
    }
    // GTK selects an entry's text as it takes the focus; the store's selection stays.
    syncing_ = true;
    // A combo box passes the focus to its child, the entry if it has one.
    if (GTK_IS_COMBO_BOX(widget))
        gtk_widget_grab_focus(gtk_bin_get_child(GTK_BIN(widget)) ? gtk_bin_get_child(GTK_BIN(widget)) : widget);
    else if (gtk_widget_get_can_focus(widget))
        gtk_widget_grab_focus(widget);
    syncing_ = false;
    // Puts the store's selection back after GTK's own; the flag is down by now because
    // setTextSelection handles it itself.
    if (const StoredWidget* w = find(h); w && (GTK_IS_EDITABLE(widget) || GTK_IS_TEXT_VIEW(widget)))
        setTextSelection(h, w->selectionStart, w->selectionEnd);
}

void DesktopControls::setText(WindowHandle h, const std::string& bytes) {
    ControlStore::setText(h, bytes);
    showText(h);
}

void DesktopControls::setCheck(WindowHandle h, int32_t state) {
    ControlStore::setCheck(h, state);
    auto it = shown_.find(h.value);
    // A control may be in the store without a widget, so both are checked.
    if (const StoredWidget* w = find(h); w && it != shown_.end()) showCheck(*w, it->second);
}

void DesktopControls::press(WindowHandle h) {
    ControlStore::press(h);
    if (const StoredWidget* w = find(h)) showChecks(w->spec.parent);
}

void DesktopControls::setTextLimit(WindowHandle h, int32_t limit) {
    ControlStore::setTextLimit(h, limit);
    GtkWidget* widget = widgetOf(h);
    const StoredWidget* w = find(h);
    // An entry holds at most 65535 characters, and 0 means no limit: 100 is passed on, 70000
    // becomes 0.
    if (widget && w && GTK_IS_ENTRY(widget))
        gtk_entry_set_max_length(GTK_ENTRY(widget), w->textLimit < 65536 ? w->textLimit : 0);
}

void DesktopControls::setFont(WindowHandle h, FontHandle font) {
    ControlStore::setFont(h, font);
    applyStyle(h);
}

void DesktopControls::setColours(WindowHandle h, PaletteEntry text, PaletteEntry background, bool hatched) {
    ControlStore::setColours(h, text, background, hatched);
    auto it = shown_.find(h.value);
    if (it == shown_.end()) return;
    // Until the program has set colours, applyStyle writes a font alone and the theme's colours
    // stay.
    it->second.coloured = true;
    applyStyle(h);
}

// Push buttons keep the theme's colours, as the window system draws them.
// Other controls take the run-time's: a background brush that is hatched
// draws its hatch in the background colour over that same colour, which
// is the colour alone. Selections, progress fills and a scrolled window's
// edge shades keep the theme's look (an opaque shade would cover the text).
void DesktopControls::applyStyle(WindowHandle h) {
    auto it = shown_.find(h.value);
    const StoredWidget* w = find(h);
    if (it == shown_.end() || !w) return;
    Shown& s = it->second;
    std::string css = "* { " + cssFont(w->font) + " }";
    // Check boxes, radio buttons and icon buttons are toggle buttons in GTK, so they do take the
    // program's colours.
    const bool pushButton = GTK_IS_BUTTON(s.widget) && !GTK_IS_TOGGLE_BUTTON(s.widget);
    if (s.coloured && !pushButton)
        css += " *:not(selection):not(overshoot):not(undershoot):not(progress) { color: " + cssColour(w->textColour) +
               "; background-color: " + cssColour(w->background) + "; background-image: none; }";
    // One provider serves the control for its whole life. Loading new rules into it updates the
    // parts that already have it.
    if (!s.style) s.style = gtk_css_provider_new();
    gtk_css_provider_load_from_data(s.style, css.c_str(), -1, nullptr);
    styleParts(s);
}

// The control's style reaches every widget it is made of: the labels of
// buttons, check boxes and frames and the rows of lists are widgets of
// their own, which the layer's style would give its font. Scroll bars keep
// the theme's look.
void DesktopControls::styleParts(const Shown& s) {
    if (!s.style || !s.widget) return;
    struct Walk {
        static void visit(GtkWidget* part, gpointer provider) {
            if (GTK_IS_SCROLLBAR(part)) return;
            // The walk is repeated whenever a row or label is added. The mark on each part keeps
            // the provider from being added to it a second time.
            if (g_object_get_data(G_OBJECT(part), kStyleKey) != provider) {
                // A provider added to a style context reaches that widget alone and not its
                // children, which is why the walk visits each part.
                gtk_style_context_add_provider(gtk_widget_get_style_context(part), GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
                g_object_set_data(G_OBJECT(part), kStyleKey, provider);
            }
            // forall also visits the internal children of a container, such as the button inside a
            // combo box, which foreach would skip.
            if (GTK_IS_CONTAINER(part)) gtk_container_forall(GTK_CONTAINER(part), visit, provider);
        }
    };
    Walk::visit(s.widget, s.style);
}

// The focus may lie on a part of the control (a list's row).
void DesktopControls::keyReaches(GtkWidget* widget) {
    // Climbs from the focused widget to the first one whose handle the store knows, and reports
    // the focus there. Parts without a handle are passed over, and if no widget up to the top has
    // one, nothing happens.
    for (GtkWidget* part = widget; part; part = gtk_widget_get_parent(part))
        if (const WindowHandle h = handleOf(part); find(h)) return userFocused(h);
}

}  // namespace kesto::platform::desktop
