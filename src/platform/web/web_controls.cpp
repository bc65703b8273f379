// The control store of the headless backend shown as HTML elements: each
// browser turn the widgets are written out as text and the page makes, moves
// and updates one element per widget; what the user does to an element comes
// back as the store's user actions, which post the notifications the program
// reads, as a click or typing does on the desktop. Records are separated by
// 0x1E, fields by 0x1F, list items by 0x1D; texts are UTF-8.
#include "platform/web/web_controls.h"

#include <string>

#include "files/file_names.h"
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

std::string record(const StoredWidget& w, WindowHandle focus) {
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
    return r;
}

}  // namespace

void PageControls::show() {
    const ControlStore& store = headless_.controlStore();
    const Point origin = headless_.headlessWindow().clientOrigin();
    std::string text = std::to_string(origin.x) + kField + std::to_string(origin.y) + kField;
    for (const auto& [handle, w] : store.widgets()) text += kRecord + record(w, headless_.controlStore().focus());
    if (text == shown_) return;
    shown_ = text;
    kesto_web_controls(text.c_str());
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
