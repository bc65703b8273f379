// Lists, combo boxes, progress bars and trackbars of the desktop controls:
// their items, selection and position shown from the store, and the user's
// picks and moves handed to it.
#include <gtk/gtk.h>

#include <algorithm>

#include "platform/desktop/desktop_controls.h"

namespace kesto::platform::desktop {
namespace {

// The rows of a list box, in order.
GtkListBoxRow* rowAt(GtkWidget* list, int32_t index) {
    // A negative index stands for no row; an index past the last row gives null as well.
    return index < 0 ? nullptr : gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), index);
}

}  // namespace

void DesktopControls::setRange(WindowHandle h, int32_t low, int32_t high) {
    ControlStore::setRange(h, low, high);
    showPosition(h);
}

void DesktopControls::setPosition(WindowHandle h, int32_t position) {
    ControlStore::setPosition(h, position);
    showPosition(h);
}

// Puts the store's range and position on a progress bar or a trackbar; other widgets are left as
// they are.
void DesktopControls::showPosition(WindowHandle h) {
    GtkWidget* widget = widgetOf(h);
    const StoredWidget* w = find(h);
    if (!widget || !w) return;
    syncing_ = true;
    if (GTK_IS_PROGRESS_BAR(widget)) {
        // Taken in double so that a wide range cannot overflow. From 0 to 200, position 50 fills
        // 0.25 of the bar; an empty or reversed range shows an empty bar.
        const double span = double(w->high) - double(w->low);
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(widget), span > 0 ? (w->position - w->low) / span : 0.0);
    } else if (GTK_IS_RANGE(widget)) {
        // The range comes before the value, because GTK clamps a value to the range it has at that
        // moment. The upper end stays at least one above the lower: 5 to 5 becomes 5 to 6.
        gtk_range_set_range(GTK_RANGE(widget), w->low, std::max(w->high, w->low + 1));
        // A click in the channel moves by a fifth of the range.
        gtk_range_set_increments(GTK_RANGE(widget), 1, std::max((w->high - w->low) / 5, 1));
        gtk_range_set_value(GTK_RANGE(widget), w->position);
    }
    syncing_ = false;
}

int32_t DesktopControls::addItem(WindowHandle h, const std::string& bytes) {
    const int32_t index = ControlStore::addItem(h, bytes);
    auto it = shown_.find(h.value);
    // An item the store refused with a negative index gets no row, which keeps row numbers equal
    // to item numbers.
    if (index >= 0 && it != shown_.end()) appendItem(it->second, bytes);
    return index;
}

void DesktopControls::appendItem(const Shown& s, const std::string& bytes) {
    const std::string text = widgetText(bytes);
    syncing_ = true;
    // List boxes and simple combo boxes have their rows in s.inner; the other combo boxes keep
    // them in the GTK combo box itself.
    if (s.inner) {
        GtkWidget* label = gtk_label_new(text.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        gtk_widget_show(label);
        // -1 appends. The list box wraps the label in a row of its own.
        gtk_list_box_insert(GTK_LIST_BOX(s.inner), label, -1);
        styleParts(s);  // the row in the list's font
    } else if (GTK_IS_COMBO_BOX_TEXT(s.widget)) {
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(s.widget), text.c_str());
    }
    syncing_ = false;
}

void DesktopControls::clearItems(WindowHandle h) {
    ControlStore::clearItems(h);
    showItems(h);
}

// The widget's rows again from the store's items and selection.
void DesktopControls::showItems(WindowHandle h) {
    auto it = shown_.find(h.value);
    const StoredWidget* w = find(h);
    if (it == shown_.end() || !w) return;
    syncing_ = true;
    if (GtkWidget* list = it->second.inner) {
        GList* rows = gtk_container_get_children(GTK_CONTAINER(list));
        // The list of children is a copy, so rows can be destroyed while it is walked.
        for (GList* r = rows; r; r = r->next) gtk_widget_destroy(GTK_WIDGET(r->data));
        g_list_free(rows);
    } else if (GTK_IS_COMBO_BOX_TEXT(it->second.widget)) {
        gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(it->second.widget));
    }
    // Lowered before the loop because appendItem and select each raise and lower the flag
    // themselves.
    syncing_ = false;
    for (const std::string& item : w->items) appendItem(it->second, item);
    select(h, w->selection);
    // Comes after select: choosing an item writes its text into a combo box's entry, and the
    // store's text has to replace it there.
    showText(h);
}

void DesktopControls::select(WindowHandle h, int32_t index) {
    ControlStore::select(h, index);
    auto it = shown_.find(h.value);
    if (it == shown_.end()) return;
    // Read back because the store decides what an index selects.
    const int32_t chosen = selection(h);
    syncing_ = true;
    if (GtkWidget* list = it->second.inner) {
        if (GtkListBoxRow* row = rowAt(list, chosen)) gtk_list_box_select_row(GTK_LIST_BOX(list), row);
        else gtk_list_box_unselect_all(GTK_LIST_BOX(list));
    } else if (GTK_IS_COMBO_BOX(it->second.widget)) {
        // With -1 the combo box has no active item.
        gtk_combo_box_set_active(GTK_COMBO_BOX(it->second.widget), chosen);
    }
    syncing_ = false;
}

}  // namespace kesto::platform::desktop
