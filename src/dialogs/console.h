// Console mode: the program talks through the process's standard input,
// output and error. Texts are converted between the run-time's code page
// and the terminal's encoding on the way out and in; no line end is added.
#pragma once
#include "values/text.h"

namespace kesto::dialogs {

bool consoleMode();
void setConsoleMode(bool on);
void consoleWrite(const values::Text& text);
void consoleWriteError(const values::Text& text);
// One read of at most 8191 bytes, trailing CR and LF removed; empty when
// console mode is off.
values::Text consoleReadLine();
// Sets the console title to the window title (when console mode is on).
void applyConsoleTitle();

// What console mode needs from the main window: hide and show it, and its
// title. Installed by the display; empty hooks do nothing.
struct ConsoleWindowHooks {
    void (*hideMainWindow)() = nullptr;
    void (*showMainWindow)() = nullptr;
    const values::Text* (*windowTitle)() = nullptr;
};
extern ConsoleWindowHooks consoleWindowHooks;

void registerConsoleHandlers();
void resetConsoleForTests();

}  // namespace kesto::dialogs
