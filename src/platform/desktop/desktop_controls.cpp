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

constexpr uint32_t kCheckBox = 2, kAutoCheckBox = 3, kRadio = 4, kThreeState = 5, kAutoThreeState = 6,
                   kGroupBox = 7, kAutoRadio = 9, kDefaultPush = 1;
constexpr uint32_t kMultiLine = 0x4, kIconButton = 0x40, kVerticalTrack = 0x2, kStaticKind = 0x1F;
constexpr int32_t kComboFieldHeight = 24;
constexpr const char* kHandleKey = "kesto-control";

uint32_t buttonType(const StoredWidget& w) { return w.spec.style & style::kButtonTypeMask; }
bool isCheckType(uint32_t t) { return t == kCheckBox || t == kAutoCheckBox || t == kThreeState || t == kAutoThreeState; }
bool isRadioType(uint32_t t) { return t == kRadio || t == kAutoRadio; }

WindowHandle handleOf(GtkWidget* widget) {
    return WindowHandle{uint32_t(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), kHandleKey)))};
}

// A label that may be narrower than its text, as a control clips it.
void letShrink(GtkWidget* widget) {
    GtkWidget* child = GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : widget;
    if (child && GTK_IS_LABEL(child)) gtk_label_set_ellipsize(GTK_LABEL(child), PANGO_ELLIPSIZE_END);
}

GtkWidget* makeButton(const StoredWidget& w, GtkWidget*& off) {
    const uint32_t type = buttonType(w);
    if (w.spec.style & kIconButton) return gtk_button_new();  // its icon is not shown yet
    if (type == kGroupBox) return gtk_frame_new("");
    if (isCheckType(type)) return gtk_check_button_new_with_label("");
    if (isRadioType(type)) {
        // A lone GTK radio button cannot be unchecked; its partner in a group
        // of two, never shown, takes the check instead.
        off = gtk_radio_button_new(nullptr);
        g_object_ref_sink(off);
        GtkWidget* radio = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(off), "");
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(off), TRUE);
        return radio;
    }
    GtkWidget* button = gtk_button_new_with_label("");
    if (type == kDefaultPush) gtk_style_context_add_class(gtk_widget_get_style_context(button), "default");
    return button;
}

GtkWidget* makeStatic(const StoredWidget& w) {
    if ((w.spec.style & kStaticKind) > 2) return nullptr;  // icons and pictures: not shown yet
    GtkWidget* label = gtk_label_new("");
    const uint32_t align = w.spec.style & 0x3;
    gtk_label_set_xalign(GTK_LABEL(label), align == 1 ? 0.5f : align == 2 ? 1.0f : 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    return label;
}

GtkWidget* makeEdit(const StoredWidget& w) {
    if (w.spec.style & kMultiLine) return nullptr;  // multi-line edits: not shown yet
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 0);
    gtk_entry_set_has_frame(GTK_ENTRY(entry), (w.spec.style & style::kBorder) || (w.spec.extendedStyle & style::kClientEdge));
    return entry;
}

std::string cssColour(PaletteEntry c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

// A run-time font as CSS: family, absolute size, weight and slant.
std::string cssFont(FontHandle font) {
    const PangoFontDescription* d = fonts::pangoDescription(font);
    if (!d) return {};
    std::string css;
    if (const char* family = pango_font_description_get_family(d)) css += std::string("font-family: \"") + family + "\";";
    const double size = double(pango_font_description_get_size(d)) / PANGO_SCALE;
    if (size > 0) css += " font-size: " + std::to_string(int(size + 0.5)) + (pango_font_description_get_size_is_absolute(d) ? "px;" : "pt;");
    css += " font-weight: " + std::to_string(int(pango_font_description_get_weight(d))) + ";";
    css += pango_font_description_get_style(d) == PANGO_STYLE_NORMAL ? " font-style: normal;" : " font-style: italic;";
    return css;
}

GtkWidget* makeCombo(const StoredWidget& w) {
    const bool dropList = (w.spec.style & 3) == 3;
    GtkWidget* combo = dropList ? gtk_combo_box_text_new() : gtk_combo_box_text_new_with_entry();
    if (!dropList) gtk_entry_set_width_chars(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(combo))), 0);
    return combo;
}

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

std::string widgetText(const std::string& bytes) {
    std::string text = bytes.substr(0, std::strlen(bytes.c_str()));  // a NUL ends a window text
    std::string out(text.size() * 3 + 1, '\0');
    host::codePageToUtf8(text.c_str(), host::localeState().codePage, out.data(), out.size());
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string programText(const char* utf8) {
    std::string out;
    const int32_t page = host::localeState().codePage;
    for (const char* p = utf8; p && *p; p = g_utf8_next_char(p)) {
        const int32_t c = unicodeToCodePage(g_utf8_get_char(p), page);
        out += c >= 0 ? char(c) : '?';
    }
    return out;
}

// What the user does with a widget, as the store's user actions.
struct ControlSignals {
    static void clicked(GtkWidget* widget, gpointer self) {
        static_cast<DesktopControls*>(self)->userClicked(handleOf(widget));
    }
    static void changed(GtkWidget* widget, gpointer self) {
        static_cast<DesktopControls*>(self)->userEdited(handleOf(widget), widget);
    }
    static void caretMoved(GObject* widget, GParamSpec*, gpointer self) {
        static_cast<DesktopControls*>(self)->userMovedCaret(handleOf(GTK_WIDGET(widget)), GTK_WIDGET(widget));
    }
    static void watchEntry(GtkWidget* entry, DesktopControls* self) {
        g_signal_connect(entry, "changed", G_CALLBACK(changed), self);
        g_signal_connect(entry, "notify::cursor-position", G_CALLBACK(caretMoved), self);
        g_signal_connect(entry, "notify::selection-bound", G_CALLBACK(caretMoved), self);
    }
    static gboolean focused(GtkWidget* widget, GdkEvent*, gpointer self) {
        static_cast<DesktopControls*>(self)->userFocused(handleOf(widget));
        return FALSE;
    }
    static void rowSelected(GtkListBox*, GtkListBoxRow* row, gpointer self) {
        // Only a row the user picks; the handle is on the list.
        if (row) static_cast<DesktopControls*>(self)->userSelected(handleOf(gtk_widget_get_parent(GTK_WIDGET(row))),
                                                                    gtk_list_box_row_get_index(row));
    }
    static void rowActivated(GtkListBox* list, GtkListBoxRow*, gpointer self) {
        static_cast<DesktopControls*>(self)->userActivated(handleOf(GTK_WIDGET(list)));
    }
    static void comboChanged(GtkComboBox* combo, gpointer self) {
        const gint index = gtk_combo_box_get_active(combo);
        if (index >= 0) static_cast<DesktopControls*>(self)->userSelected(handleOf(GTK_WIDGET(combo)), index);
    }
    static void moved(GtkRange* range, gpointer self) {
        static_cast<DesktopControls*>(self)->userMoved(handleOf(GTK_WIDGET(range)),
                                                       int32_t(std::lround(gtk_range_get_value(range))));
    }
    static gboolean closed(GtkWidget* widget, GdkEvent*, gpointer self) {
        static_cast<DesktopControls*>(self)->userClose(handleOf(widget));
        return TRUE;  // the run-time decides
    }
    static void destroyed(GtkWidget* widget, gpointer self) {
        static_cast<DesktopControls*>(self)->forget(handleOf(widget));
    }
};

DesktopControls::~DesktopControls() {
    for (auto& [value, s] : shown_) {
        if (s.off) g_object_unref(s.off);
        if (s.style) g_object_unref(s.style);
    }
}

GtkWidget* DesktopControls::widgetOf(WindowHandle h) const {
    auto it = shown_.find(h.value);
    return it == shown_.end() ? nullptr : it->second.widget;
}

// The list lies directly in the layer: the pointer passes through the
// layer to its direct child windows only, not into a scrolled window's. So
// a list box has no scroll bar yet; rows beyond its height are cut off.
GtkWidget* DesktopControls::makeList(Shown& s) {
    s.inner = gtk_list_box_new();
    gtk_list_box_set_activate_on_single_click(GTK_LIST_BOX(s.inner), FALSE);
    gtk_style_context_add_class(gtk_widget_get_style_context(s.inner), "frame");
    return s.inner;
}

GtkWidget* DesktopControls::makeWidget(const StoredWidget& w) {
    Shown s;
    switch (w.spec.controlClass) {
        case ControlClass::Button: s.widget = makeButton(w, s.off); break;
        case ControlClass::Static: s.widget = makeStatic(w); break;
        case ControlClass::Edit: s.widget = makeEdit(w); break;
        case ControlClass::ListBox: s.widget = makeList(s); break;
        case ControlClass::ComboBox: s.widget = makeCombo(w); break;
        case ControlClass::ProgressBar: s.widget = gtk_progress_bar_new(); break;
        case ControlClass::Trackbar: s.widget = makeTrackbar(w); break;
        default: break;  // the other classes are state only for now
    }
    if (!s.widget) return nullptr;
    letShrink(s.widget);
    shown_[w.handle.value] = s;
    return s.widget;
}

// Controls of the main window become widgets of its control layer.
// The fixed container the controls of this window lie in, or null.
GtkWidget* DesktopControls::layerOf(WindowHandle window) const {
    if (window == window_.handle()) return window_.controlLayer();
    auto it = shown_.find(window.value);
    return it == shown_.end() ? nullptr : it->second.layer;
}

// Controls of the main window and of program windows become widgets in
// their window's layer; program windows of the main window become windows.
WindowHandle DesktopControls::create(const ControlSpec& spec) {
    const WindowHandle h = ControlStore::create(spec);
    const StoredWidget* w = find(h);
    const bool programWindow = spec.controlClass == ControlClass::Window;
    GtkWidget* layer = programWindow ? nullptr : layerOf(spec.parent);
    if (!w || !window_.controlLayer() || (!programWindow && !layer)) return h;
    GtkWidget* widget = programWindow ? makeWindow(shown_[h.value], spec) : makeWidget(*w);
    if (!widget) return h;
    if (programWindow) shown_[h.value].widget = widget;
    g_object_set_data(G_OBJECT(widget), kHandleKey, GUINT_TO_POINTER(h.value));
    gtk_widget_set_no_show_all(widget, TRUE);
    if (layer) gtk_fixed_put(GTK_FIXED(layer), widget, 0, 0);
    connectSignals(h, widget);
    place(h);
    showText(h);
    showCheck(*w, shown_[h.value]);
    showItems(h);
    showPosition(h);
    applyStyle(h);
    gtk_widget_set_visible(widget, w->visible);
    return h;
}

void DesktopControls::connectSignals(WindowHandle h, GtkWidget* widget) {
    const StoredWidget* w = find(h);
    if (GTK_IS_WINDOW(widget)) {
        g_signal_connect(widget, "delete-event", G_CALLBACK(ControlSignals::closed), this);
        g_signal_connect(widget, "destroy", G_CALLBACK(ControlSignals::destroyed), this);
        window_.takeKeysOf(widget);  // keys typed there are the program's too
        return;
    }
    if (GtkWidget* list = shown_[h.value].inner) {
        g_object_set_data(G_OBJECT(list), kHandleKey, GUINT_TO_POINTER(h.value));
        g_signal_connect(list, "row-selected", G_CALLBACK(ControlSignals::rowSelected), this);
        g_signal_connect(list, "row-activated", G_CALLBACK(ControlSignals::rowActivated), this);
    }
    if (GTK_IS_RANGE(widget)) g_signal_connect(widget, "value-changed", G_CALLBACK(ControlSignals::moved), this);
    if (GTK_IS_COMBO_BOX(widget)) {
        g_signal_connect(widget, "changed", G_CALLBACK(ControlSignals::comboChanged), this);
        if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(widget)); entry && GTK_IS_ENTRY(entry)) {
            g_object_set_data(G_OBJECT(entry), kHandleKey, GUINT_TO_POINTER(h.value));
            ControlSignals::watchEntry(entry, this);
            g_signal_connect(entry, "focus-in-event", G_CALLBACK(ControlSignals::focused), this);
        }
    }
    if (GTK_IS_BUTTON(widget)) g_signal_connect(widget, "clicked", G_CALLBACK(ControlSignals::clicked), this);
    if (GTK_IS_ENTRY(widget)) ControlSignals::watchEntry(widget, this);
    if (w && w->spec.controlClass != ControlClass::Static) {
        gtk_widget_set_can_focus(widget, GTK_IS_BUTTON(widget) || GTK_IS_ENTRY(widget) || GTK_IS_COMBO_BOX(widget) ||
                                             GTK_IS_LIST_BOX(widget) || GTK_IS_RANGE(widget));
        g_signal_connect(widget, "focus-in-event", G_CALLBACK(ControlSignals::focused), this);
    }
    g_signal_connect(widget, "destroy", G_CALLBACK(ControlSignals::destroyed), this);
}

void DesktopControls::forget(WindowHandle h) {
    auto it = shown_.find(h.value);
    if (it == shown_.end()) return;
    if (it->second.off) g_object_unref(it->second.off);
    if (it->second.style) g_object_unref(it->second.style);
    shown_.erase(it);
}

void DesktopControls::destroy(WindowHandle h) {
    if (GtkWidget* widget = widgetOf(h)) gtk_widget_destroy(widget);  // forgets it
    ControlStore::destroy(h);
}

void DesktopControls::place(WindowHandle h) {
    GtkWidget* widget = widgetOf(h);
    const StoredWidget* w = find(h);
    if (!widget || !w) return;
    if (GTK_IS_WINDOW(widget)) {
        // The frame is the window manager's: the window gets the client size.
        const Size client = clientSizeOf(*w);
        gtk_window_move(GTK_WINDOW(widget), w->bounds.left, w->bounds.top);
        gtk_widget_set_size_request(widget, std::max(client.width, 1), std::max(client.height, 1));
        gtk_window_resize(GTK_WINDOW(widget), std::max(client.width, 1), std::max(client.height, 1));
        return;
    }
    gtk_fixed_move(GTK_FIXED(gtk_widget_get_parent(widget)), widget, w->bounds.left, w->bounds.top);
    int32_t height = w->bounds.height();
    // A drop-down's rectangle includes its list; the field shows alone.
    if (GTK_IS_COMBO_BOX(widget) && (w->spec.style & 3) != 1) height = std::min(height, kComboFieldHeight);
    gtk_widget_set_size_request(widget, std::max(w->bounds.width(), 1), std::max(height, 1));
}

void DesktopControls::showText(WindowHandle h) {
    GtkWidget* widget = widgetOf(h);
    const StoredWidget* w = find(h);
    if (!widget || !w) return;
    const std::string text = widgetText(w->text);
    syncing_ = true;
    if (GTK_IS_WINDOW(widget)) {
        gtk_window_set_title(GTK_WINDOW(widget), text.c_str());
    } else if (GTK_IS_FRAME(widget)) {
        gtk_frame_set_label(GTK_FRAME(widget), text.empty() ? nullptr : text.c_str());
    } else if (GTK_IS_BUTTON(widget)) {
        gtk_button_set_label(GTK_BUTTON(widget), text.c_str());
        letShrink(widget);
    } else if (GTK_IS_ENTRY(widget)) {
        if (text != gtk_entry_get_text(GTK_ENTRY(widget))) gtk_entry_set_text(GTK_ENTRY(widget), text.c_str());
    } else if (GTK_IS_LABEL(widget)) {
        gtk_label_set_text(GTK_LABEL(widget), text.c_str());
    } else if (GTK_IS_COMBO_BOX(widget) && gtk_combo_box_get_has_entry(GTK_COMBO_BOX(widget))) {
        GtkEntry* entry = GTK_ENTRY(gtk_bin_get_child(GTK_BIN(widget)));
        if (text != gtk_entry_get_text(entry)) gtk_entry_set_text(entry, text.c_str());
    }
    syncing_ = false;
}

void DesktopControls::showCheck(const StoredWidget& w, const Shown& s) {
    if (!GTK_IS_TOGGLE_BUTTON(s.widget)) return;
    syncing_ = true;
    if (s.off) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.check == 1 ? s.widget : s.off), TRUE);
    } else {
        gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(s.widget), w.check == 2);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(s.widget), w.check == 1);
    }
    syncing_ = false;
}

// A click may change the checks of the whole group.
void DesktopControls::showChecks(WindowHandle parent) {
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
}

void DesktopControls::setEnabled(WindowHandle h, bool on) {
    ControlStore::setEnabled(h, on);
    if (GtkWidget* widget = widgetOf(h)) gtk_widget_set_sensitive(widget, on);
}

void DesktopControls::setReadOnly(WindowHandle h, bool on) {
    ControlStore::setReadOnly(h, on);
    if (GtkWidget* widget = widgetOf(h); widget && GTK_IS_EDITABLE(widget))
        gtk_editable_set_editable(GTK_EDITABLE(widget), !on);
}

// The store has the focus first, so the widget's focus-in is no user action.
void DesktopControls::setFocus(WindowHandle h) {
    ControlStore::setFocus(h);
    GtkWidget* widget = widgetOf(h);
    auto it = shown_.find(h.value);
    if (it != shown_.end() && it->second.inner) widget = it->second.inner;
    if (!widget) {
        if (h == window_.handle() && window_.clientArea()) gtk_widget_grab_focus(window_.clientArea());
        return;
    }
    // GTK selects an entry's text as it takes the focus; the store's selection stays.
    syncing_ = true;
    if (GTK_IS_COMBO_BOX(widget))
        gtk_widget_grab_focus(gtk_bin_get_child(GTK_BIN(widget)) ? gtk_bin_get_child(GTK_BIN(widget)) : widget);
    else if (gtk_widget_get_can_focus(widget))
        gtk_widget_grab_focus(widget);
    syncing_ = false;
    if (const StoredWidget* w = find(h); w && GTK_IS_EDITABLE(widget))
        setTextSelection(h, w->selectionStart, w->selectionEnd);
}

void DesktopControls::setText(WindowHandle h, const std::string& bytes) {
    ControlStore::setText(h, bytes);
    showText(h);
}

void DesktopControls::setCheck(WindowHandle h, int32_t state) {
    ControlStore::setCheck(h, state);
    auto it = shown_.find(h.value);
    if (const StoredWidget* w = find(h); w && it != shown_.end()) showCheck(*w, it->second);
}

void DesktopControls::press(WindowHandle h) {
    ControlStore::press(h);
    if (const StoredWidget* w = find(h)) showChecks(w->spec.parent);
}

void DesktopControls::setTextSelection(WindowHandle h, int32_t start, int32_t end) {
    ControlStore::setTextSelection(h, start, end);
    GtkWidget* widget = widgetOf(h);
    const StoredWidget* w = find(h);
    if (!widget || !w || !GTK_IS_EDITABLE(widget)) return;
    // Byte offsets of the code page are character offsets of the widget.
    syncing_ = true;
    gtk_editable_select_region(GTK_EDITABLE(widget), w->selectionStart, w->selectionEnd);
    syncing_ = false;
}

void DesktopControls::setTextLimit(WindowHandle h, int32_t limit) {
    ControlStore::setTextLimit(h, limit);
    GtkWidget* widget = widgetOf(h);
    const StoredWidget* w = find(h);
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
    it->second.coloured = true;
    applyStyle(h);
}

// Push buttons keep the theme's colours, as the window system draws them;
// a hatched background shows as its colour.
void DesktopControls::applyStyle(WindowHandle h) {
    auto it = shown_.find(h.value);
    const StoredWidget* w = find(h);
    if (it == shown_.end() || !w) return;
    Shown& s = it->second;
    std::string css = "* { " + cssFont(w->font);
    const bool pushButton = GTK_IS_BUTTON(s.widget) && !GTK_IS_TOGGLE_BUTTON(s.widget);
    if (s.coloured && !pushButton)
        css += " color: " + cssColour(w->textColour) + "; background-color: " + cssColour(w->background) +
               "; background-image: none;";
    css += " }";
    GtkStyleContext* context = gtk_widget_get_style_context(s.widget);
    if (!s.style) {
        s.style = gtk_css_provider_new();
        gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(s.style), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }
    gtk_css_provider_load_from_data(s.style, css.c_str(), -1, nullptr);
}

void DesktopControls::userClicked(WindowHandle h) {
    if (syncing_) return;
    userClick(h);
    // GTK toggled the widget on its own; the store says what it shows.
    if (const StoredWidget* w = find(h)) showChecks(w->spec.parent);
}

void DesktopControls::post(WindowHandle h, int32_t code) {
    const StoredWidget* w = find(h);
    if (!w || !poster_) return;
    Event e;
    e.kind = EventKind::ControlNotify;
    e.window = w->spec.parent;
    e.control = h;
    e.code = code;
    poster_(e);
}

void DesktopControls::keyReaches(GtkWidget* widget) {
    const WindowHandle h = handleOf(widget);
    if (find(h)) userFocused(h);
}

void DesktopControls::userFocused(WindowHandle h) {
    if (syncing_ || focus() == h) return;
    userFocus(h);
}

}  // namespace kesto::platform::desktop
