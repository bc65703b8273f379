/*
 * Carries the program's console input, output and title, converting between the current code page
 * and UTF-8 where the terminal uses it. One flag, mode, gates it all: while it is off, writes and
 * title changes do nothing and reads give an empty text. setConsoleMode() changes the flag, hides
 * or shows the main window through the hooks and opens the console. The handlers that
 * registerConsoleHandlers() attaches pass their work to these same public functions or read the
 * flag.
 */
#include "dialogs/console.h"

#include <string>

#include "compiler/catalogue.h"
#include "engine/items.h"
#include "platform/console.h"
#include "values/code_page.h"

namespace kesto::dialogs {

ConsoleWindowHooks consoleWindowHooks;

namespace {

bool mode = false;
bool allocated = false;
constexpr int32_t readBufferSize = 8192;

// The code page table gives one 16-bit unit per byte, so three bytes are the longest form needed:
// U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char16_t u) {
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

// The text as the terminal wants it: UTF-8 from the current code page, or
// the bytes unchanged on a terminal that is not UTF-8.
std::string toTerminal(const values::Text& text) {
    const platform::Console& c = platform::console();
    const values::codepage::Table* table = values::codepage::currentTable();
    if (!c.utf8() || !table) return std::string(text.chars(), size_t(text.length()));
    std::string out;
    out.reserve(size_t(text.length()));
    for (int32_t i = 0; i < text.length(); ++i) appendUtf8(out, table->toWide[text.bytes()[i]]);
    return out;
}

// Decodes UTF-8 into the current code page; malformed bytes become '?'.
values::Text fromTerminal(const char* p, int32_t n) {
    const platform::Console& c = platform::console();
    const values::codepage::Table* table = values::codepage::currentTable();
    if (!c.utf8() || !table) return values::Text::fromChars(p, n);
    values::Text out;
    for (int32_t i = 0; i < n;) {
        const uint8_t b = uint8_t(p[i]);
        uint32_t cp = '?';
        // The lead byte's high bits give the sequence length: C3 >> 5 is 6, so two bytes. A stray
        // continuation byte or an invalid lead counts as one byte and becomes '?'.
        int32_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        // A sequence cut off by the end of the input is taken byte by byte, which keeps the loop
        // below from reading past n.
        if (i + len > n) len = 1;
        if (len == 1) {
            cp = b < 0x80 ? b : '?';
        } else {
            // The mask strips the length bits from the lead byte. For C3 A9 it is 1F, leaving 3,
            // and the next byte makes (3 << 6) | 29 hex = E9.
            cp = b & (0x7F >> len);
            for (int32_t k = 1; k < len; ++k) {
                const uint8_t cont = uint8_t(p[i + k]);
                // Only the bytes before the offending one are consumed, so that one is decoded
                // afresh: E2 41 42 gives "?AB".
                if ((cont & 0xC0) != 0x80) { cp = '?'; len = k; break; }
                cp = (cp << 6) | (cont & 0x3F);
            }
        }
        out.appendChar(cp > 0xFFFF ? '?' : table->byteOf(char16_t(cp)));
        i += len;
    }
    return out;
}

void cmdConsoleToggle() { setConsoleMode(!mode); }
bool fnConsoleMode() { return mode; }
void cmdConsoleOut() {
    values::Text t;
    engine::runInto(t);
    consoleWrite(t);
}
void cmdConsoleErr() {
    values::Text t;
    engine::runInto(t);
    consoleWriteError(t);
}
void fnConsoleIn(values::Text& out) { out = consoleReadLine(); }

}  // namespace

bool consoleMode() { return mode; }

void setConsoleMode(bool on) {
    if (on == mode) return;
    // Set before the rest because applyConsoleTitle() returns at once while mode is false.
    mode = on;
    if (!on) {
        if (consoleWindowHooks.showMainWindow) consoleWindowHooks.showMainWindow();
        return;
    }
    if (consoleWindowHooks.hideMainWindow) consoleWindowHooks.hideMainWindow();
    if (platform::console().open()) allocated = true;
    applyConsoleTitle();
}

void consoleWrite(const values::Text& text) {
    if (!mode) return;
    const std::string bytes = toTerminal(text);
    platform::console().writeOutput(bytes.data(), int32_t(bytes.size()));
}

void consoleWriteError(const values::Text& text) {
    if (!mode) return;
    const std::string bytes = toTerminal(text);
    platform::console().writeError(bytes.data(), int32_t(bytes.size()));
}

values::Text consoleReadLine() {
    if (!mode) return values::Text();
    char buffer[readBufferSize];
    // Every trailing CR and LF goes, so "abc\r\n" shrinks from 5 bytes to 3. The n > 0 test stops
    // the trimming at the start of the buffer when the line is blank.
    int32_t n = platform::console().readInput(buffer, readBufferSize - 1);
    while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n')) --n;
    return fromTerminal(buffer, n);
}

void applyConsoleTitle() {
    if (!mode || !consoleWindowHooks.windowTitle) return;
    const values::Text* title = consoleWindowHooks.windowTitle();
    if (!title) return;
    const std::string bytes = toTerminal(*title);
    platform::console().setTitle(bytes.data(), int32_t(bytes.size()));
}

void registerConsoleHandlers() {
    using compiler::Context;
    // Number 576 is attached twice: as a command it toggles the mode, as a logic function it
    // reports it.
    compiler::attachHandler(576, Context::Command, compiler::slot::kMain, &cmdConsoleToggle);
    compiler::attachHandler(576, Context::Logic, compiler::slot::kMain, &fnConsoleMode);
    compiler::attachHandler(577, Context::Command, compiler::slot::kMain, &cmdConsoleOut);
    compiler::attachHandler(579, Context::Command, compiler::slot::kMain, &cmdConsoleErr);
    compiler::attachHandler(578, Context::Text, compiler::slot::kMain, &fnConsoleIn);
}

// Sets the flags directly, so no window hook is called.
void resetConsoleForTests() {
    mode = false;
    allocated = false;
}

}  // namespace kesto::dialogs
