// Window controls and program windows as HTML elements over the canvas
// (web_controls.cpp).
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"

namespace kesto::platform::web {

enum ControlAction : int32_t { kActClick, kActEdit, kActSelect, kActTrack, kActFocus, kActClose };

class PageControls {
public:
    explicit PageControls(headless::HeadlessBackend& headless) : headless_(headless) {}
    // Sends the widgets to the page when they changed since the last time.
    void show();
    // What the user did to a widget on the page; `utf8` is an edit's whole text.
    void act(uint32_t handle, int32_t action, int32_t value, const char* utf8);

private:
    // The key of the image the widget shows (sent to the page the first
    // time), or empty.
    std::string image(const StoredWidget& w);

    headless::HeadlessBackend& headless_;
    std::string shown_;
    std::set<std::string> sentImages_;
    std::vector<uint8_t> rgba_;
};

}  // namespace kesto::platform::web
