// The web run-time shipped with the toolchain, and a program written out as
// a static web site with it (`kesto build --web`).
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kesto::app {

// The folder that holds the web run-time (index.html, kesto-page.js,
// kesto-web.js, kesto-web.wasm): $KESTO_WEB_RUNTIME, else web/ beside this
// tool, ../share/kesto/web from it, or the web build of this source tree.
// Empty, with a message, when none of them has it.
std::string findWebRuntime(std::string& error);

// The files of the run-time, in the order they are copied.
const std::vector<std::string>& webRuntimeFiles();

// Writes the run-time and the container into the folder `site`, creating
// it; the container is named after `source` (game.kes: game.kesprg) and the
// page opens it. The container goes out a piece at a time, released (when
// given) called after each: a mapped container lets go of the pages read so
// far. False with a message.
bool writeWebSite(const std::string& runtime, std::span<const uint8_t> container, const std::string& source,
                  const std::string& site, std::string& error, const std::function<void()>& released = {});

}  // namespace kesto::app
