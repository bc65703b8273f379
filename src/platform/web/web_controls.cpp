// The control store of the headless backend shown as HTML elements: each
// browser turn the widgets are written out as text and the page makes, moves
// and updates one element per widget; what the user does to an element comes
// back as the store's user actions, which post the notifications the program
// reads, as a click or typing does on the desktop. Records are separated by
// 0x1E, fields by 0x1F, list items by 0x1D; texts are UTF-8.
#include "platform/web/web_controls.h"

#include <array>
#include <cstdio>
#include <string>

#include "files/file_names.h"
#include "platform/web/web_fonts.h"
#include "platform/web/web_glue.h"

namespace kesto::platform::web {
namespace {

constexpr char kRecord = '\x1e', kField = '\x1f', kItem = '\x1d';

std::string utf8(const std::string& bytes) {
    std::string out = files::toSystemName(bytes.data(), int32_t(bytes.size()));
    for (char& c : out)
        if (c == kRecord || c == kField || c == kItem) c = ' ';
    return out;
}

void field(std::string& out, const std::string& value) {
    out += value;
    out += kField;
}
void field(std::string& out, int64_t value) { field(out, std::to_string(value)); }

std::string cssColour(PaletteEntry c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

// Text and background colours when the program gave its own; a hatched
// brush draws its hatch in the background colour over that same colour.
std::string colours(const StoredWidget& w) {
    return w.coloured ? cssColour(w.textColour) + " " + cssColour(w.background) : std::string();
}

std::string record(const StoredWidget& w, WindowHandle focus, const std::string& image) {
    std::string r;
    field(r, w.handle.value);
    field(r, w.spec.parent.value);
    field(r, int32_t(w.spec.controlClass));
    field(r, w.spec.style);
    field(r, w.visible);
    field(r, w.enabled);
    field(r, w.readOnly);
    field(r, w.bounds.left);
    field(r, w.bounds.top);
    field(r, w.bounds.right);
    field(r, w.bounds.bottom);
    const Size client = ControlStore::clientSizeOf(w);
    field(r, client.width);
    field(r, client.height);
    field(r, utf8(w.text));
    field(r, w.check);
    field(r, w.selection);
    std::string items;
    for (size_t i = 0; i < w.items.size(); ++i) items += (i ? std::string(1, kItem) : std::string()) + utf8(w.items[i]);
    field(r, items);
    field(r, w.low);
    field(r, w.high);
    field(r, w.position);
    field(r, w.handle == focus);
    field(r, int32_t(w.state));
    field(r, cssFontOf(w.font));
    field(r, colours(w));
    field(r, image);
    return r;
}

// An icon through the palette as the display draws it: index 0 is
// transparent, 1 the half-transparent shadow; rows come bottom row first.
void iconImage(const std::vector<uint8_t>& pixels, const std::array<PaletteEntry, 256>& palette,
               std::vector<uint8_t>& rgba) {
    constexpr int32_t kSide = 32;
    rgba.assign(size_t(kSide) * kSide * 4, 0);
    if (pixels.size() < size_t(kSide) * kSide) return;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            const uint8_t v = pixels[size_t(kSide - 1 - y) * kSide + size_t(x)];
            uint8_t* p = rgba.data() + (size_t(y) * kSide + size_t(x)) * 4;
            const PaletteEntry c = v > 1 ? palette[v] : PaletteEntry{};
            p[0] = c.red;
            p[1] = c.green;
            p[2] = c.blue;
            p[3] = v == 0 ? 0 : v == 1 ? 128 : 255;
        }
}

void pictureImage(const std::vector<uint8_t>& pixels, const std::array<PaletteEntry, 256>& palette,
                  std::vector<uint8_t>& rgba) {
    rgba.resize(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const PaletteEntry c = palette[pixels[i]];
        rgba[i * 4] = c.red;
        rgba[i * 4 + 1] = c.green;
        rgba[i * 4 + 2] = c.blue;
        rgba[i * 4 + 3] = 255;
    }
}

// Names an image by its size and content (FNV-1a), so that the page is
// sent each one once and a palette change sends it again.
std::string imageKey(const std::vector<uint8_t>& rgba, int32_t width, int32_t height) {
    uint64_t hash = 14695981039346656037ull;
    for (const uint8_t b : rgba) hash = (hash ^ b) * 1099511628211ull;
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d-%016llx", width, height, static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

void PageControls::show() {
    const ControlStore& store = headless_.controlStore();
    const Point origin = headless_.headlessWindow().clientOrigin();
    std::string text = std::to_string(origin.x) + kField + std::to_string(origin.y) + kField;
    for (const auto& [handle, w] : store.widgets()) text += kRecord + record(w, headless_.controlStore().focus(), image(w));
    if (text == shown_) return;
    shown_ = text;
    kesto_web_controls(text.c_str());
}

// Icon buttons and static icons show their icon, picture controls their
// picture; other widgets, and those without one, none.
std::string PageControls::image(const StoredWidget& w) {
    const headless::HeadlessWindow& window = headless_.headlessWindow();
    int32_t width = 32, height = 32;
    if (!w.picturePixels.empty()) {
        width = w.picture.width;
        height = w.picture.height;
        pictureImage(w.picturePixels, window.palette(), rgba_);
    } else if (const std::vector<uint8_t>* icon = w.icon ? window.iconPixels(w.icon) : nullptr) {
        iconImage(*icon, window.palette(), rgba_);
    } else {
        return {};
    }
    std::string key = imageKey(rgba_, width, height);
    if (sentImages_.insert(key).second) kesto_web_control_image(key.c_str(), rgba_.data(), width, height);
    return key;
}

void PageControls::act(uint32_t handle, int32_t action, int32_t value, const char* text) {
    ControlStore& store = headless_.controlStore();
    const WindowHandle h{handle};
    switch (action) {
        case kActClick: store.userClick(h); break;
        case kActEdit: {
            const values::Text t = files::fromSystemName(text);
            const StoredWidget* w = store.find(h);
            if (!w) break;
            store.setTextSelection(h, 0, int32_t(w->text.size()));  // the page sends the whole new text
            store.userType(h, std::string(t.chars(), size_t(t.length())));
            break;
        }
        case kActSelect: store.userSelect(h, value); break;
        case kActTrack: store.userTrack(h, value); break;
        case kActFocus: store.userFocus(h); break;
        case kActClose: store.userClose(h); break;
        default: break;
    }
    shown_.clear();  // the page shows the store's answer, whatever the element did itself
}

}  // namespace kesto::platform::web
