// Running the compiled program: the main entry item, once.
#pragma once

namespace kesto::engine {

// Points the engine at the compiled items and runs the main entry; returns
// when the main function ends or the program is ended.
void runMain();

}  // namespace kesto::engine
