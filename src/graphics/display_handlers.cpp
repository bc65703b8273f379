// Handlers of the display's elements (status text, window title, full
// screen) and the hooks through which console mode and the text reload
// reach the main window.
#include "compiler/catalogue.h"
#include "container/loader.h"
#include "dialogs/console.h"
#include "engine/items.h"
#include "graphics/display.h"
#include "graphics/redraw.h"

namespace kesto::gfx {

namespace {

using compiler::Context;
using compiler::slot::kMain;
using compiler::slot::kWithoutOperand;

values::Text readText() {
    values::Text t;
    engine::runInto(t);
    return t;
}

void cmdStatusText() { setStatusText(readText()); }
void fnStatusText(values::Text& out) { out = gDisplay.statusText; }

void cmdWindowTitle() {
    setWindowTitle(readText());
    if (dialogs::consoleMode()) redraw();  // the console title follows at once
}
void fnWindowTitle(values::Text& out) { out = gDisplay.titleText; }

void cmdFullScreenSet() { setFullScreen(engine::runLogic()); }
void cmdFullScreenToggle() { setFullScreen(!gDisplay.fullScreen); }
bool fnFullScreen() { return gDisplay.fullScreen; }

void hideForConsole() {
    if (!gDisplay.windowShown) return;
    gDisplay.windowShown = false;
    if (platform::MainWindow* w = attachedWindow()) w->hide();
}

void showAfterConsole() {
    if (gDisplay.windowShown) return;
    firstShow();
}

const values::Text* currentTitle() { return &gDisplay.titleText; }

// A language change reloads texts; the title and status follow their items.
void followReloadedText(int32_t sourceIndex, const values::Text& text) {
    if (gDisplay.titleText.sourceIndex() == sourceIndex) setWindowTitle(text);
    if (gDisplay.statusText.sourceIndex() == sourceIndex) setStatusText(text);
}

}  // namespace

void registerDisplayHandlers() {
    compiler::attachHandler(294, Context::Command, kMain, &cmdStatusText);
    compiler::attachHandler(294, Context::Text, kMain, &fnStatusText);
    compiler::attachHandler(295, Context::Command, kMain, &cmdWindowTitle);
    compiler::attachHandler(295, Context::Text, kMain, &fnWindowTitle);
    compiler::attachHandler(638, Context::Command, kMain, &cmdFullScreenSet);
    compiler::attachHandler(638, Context::Command, kWithoutOperand, &cmdFullScreenToggle);
    compiler::attachHandler(638, Context::Logic, kMain, &fnFullScreen);
    dialogs::consoleWindowHooks = {&hideForConsole, &showAfterConsole, &currentTitle};
    loader::textReloadedHook = &followReloadedText;
}

}  // namespace kesto::gfx
