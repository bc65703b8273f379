// Icons and pictures of the desktop controls, drawn from the program's
// pixels through the palette as the display draws them; and the input
// shape of the main window's control layer.
#include <gtk/gtk.h>

#include "platform/desktop/desktop_controls.h"

namespace kesto::platform::desktop {
namespace {

constexpr uint32_t kStaticKind = 0x1F, kStaticIcon = 0x3, kOwnerDrawn = 0xD;

}  // namespace

// Static icons show their image centred at its real size; pictures are
// stretched over the whole control.
GtkWidget* DesktopControls::makeImage(const StoredWidget& w, Shown& s) {
    const uint32_t kind = w.spec.style & kStaticKind;
    if (kind == kStaticIcon) return s.image = gtk_image_new();
    return kind == kOwnerDrawn ? gtk_drawing_area_new() : nullptr;
}

void DesktopControls::setIcon(WindowHandle h, IconHandle icon) {
    ControlStore::setIcon(h, icon);
    auto it = shown_.find(h.value);
    if (it == shown_.end()) return;
    Shown& s = it->second;
    GdkPixbuf* pixbuf = window_.iconPixbuf(icon);
    if (s.image) {
        gtk_image_set_from_pixbuf(GTK_IMAGE(s.image), pixbuf);
    } else if (GTK_IS_BUTTON(s.widget)) {
        s.image = gtk_image_new_from_pixbuf(pixbuf);
        gtk_button_set_image(GTK_BUTTON(s.widget), s.image);
        gtk_button_set_always_show_image(GTK_BUTTON(s.widget), TRUE);
    }
}

// The rows come bottom row first; the surface is drawn top row first.
void DesktopControls::setPicture(WindowHandle h, const FrameRegion& picture) {
    ControlStore::setPicture(h, picture);
    auto it = shown_.find(h.value);
    if (it == shown_.end()) return;
    Shown& s = it->second;
    if (s.picture) cairo_surface_destroy(s.picture);
    s.picture = nullptr;
    if (picture.width <= 0 || picture.height <= 0 || !picture.pixels) return;
    s.picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
    const auto& palette = window_.palette();
    unsigned char* data = cairo_image_surface_get_data(s.picture);
    const int stride = cairo_image_surface_get_stride(s.picture);
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* row = picture.pixels + size_t(picture.height - 1 - y) * size_t(picture.pitch);
        auto* out = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int32_t x = 0; x < picture.width; ++x) {
            const PaletteEntry c = palette[row[x]];
            out[x] = uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
        }
    }
    cairo_surface_mark_dirty(s.picture);
    if (s.content) gtk_widget_queue_draw(s.content);
}

void DesktopControls::drawPicture(WindowHandle h, cairo_t* cr) {
    auto it = shown_.find(h.value);
    if (it == shown_.end() || !it->second.picture) return;
    cairo_surface_t* picture = it->second.picture;
    GtkWidget* area = it->second.content;
    const double sx = double(gtk_widget_get_allocated_width(area)) / cairo_image_surface_get_width(picture);
    const double sy = double(gtk_widget_get_allocated_height(area)) / cairo_image_surface_get_height(picture);
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
}

// The layer lies over the scene. The pointer reaches the controls through
// its input shape, their rectangles: a window that passes the pointer
// through reaches only its direct child windows, with the coordinates of
// its own, so a scrolled window's view and a list's rows would miss it.
void DesktopControls::shapeLayer() {
    GtkWidget* layer = window_.controlLayer();
    GtkWidget* overlay = layer ? gtk_widget_get_parent(layer) : nullptr;
    GdkWindow* window = layer && gtk_widget_get_realized(layer) ? gtk_widget_get_window(layer) : nullptr;
    if (!window || !GTK_IS_OVERLAY(overlay) || window == gtk_widget_get_window(overlay)) return;
    if (gtk_overlay_get_overlay_pass_through(GTK_OVERLAY(overlay), layer))
        gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), layer, FALSE);
    cairo_region_t* region = cairo_region_create();
    GList* children = gtk_container_get_children(GTK_CONTAINER(layer));
    for (GList* c = children; c; c = c->next) {
        GtkWidget* child = GTK_WIDGET(c->data);
        if (!gtk_widget_get_visible(child)) continue;
        GtkAllocation a;
        gtk_widget_get_allocation(child, &a);
        const cairo_rectangle_int_t r{a.x, a.y, a.width, a.height};
        cairo_region_union_rectangle(region, &r);
    }
    g_list_free(children);
    gdk_window_input_shape_combine_region(window, region, 0, 0);
    cairo_region_destroy(region);
}

}  // namespace kesto::platform::desktop
