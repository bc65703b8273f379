// Parts of the platform layer that need large libraries (the desktop's GTK
// and SDL, Pango and cairo for fonts, libsndfile for compressed sound) are
// also modules beside the executables, which load one the first time it is
// needed; loading it runs its static initialisers, which register it. So a
// headless run that shows no text and plays no compressed sound maps none of
// those libraries. The test programs link the same parts in directly.
#pragma once
#include <string>

namespace kesto::platform {

// Loads the module `file` from the executable's directory or the build's
// own; empty when it is loaded, else the loader's complaint.
std::string loadModule(const char* file);

}  // namespace kesto::platform
