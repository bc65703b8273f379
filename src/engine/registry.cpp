/*
 * Calls each subsystem's registration function in a fixed order, core value types first, so that
 * the handlers are in place before a program is compiled. The only state is a function-local flag,
 * which makes the first call do the work and later calls return at once.
 */
#include "engine/registry.h"

#include "audio/music_handlers.h"
#include "dialogs/console.h"
#include "dialogs/control_handlers.h"
#include "engine/handlers.h"
#include "files/file_handlers.h"
#include "graphics/display.h"
#include "graphics/drawing.h"
#include "graphics/input.h"
#include "graphics/media_registry.h"
#include "graphics/picture_functions.h"
#include "values/logic_functions.h"
#include "values/number_functions.h"
#include "values/system_functions.h"
#include "values/text_functions.h"
#include "values/time.h"

namespace kesto::engine {

void registerAllHandlers() {
    static bool done = false;
    if (done) return;
    // Set before the calls below, so a registration function that came back here would return
    // instead of starting the sequence again.
    done = true;
    registerCoreTypeHandlers();
    dialogs::registerConsoleHandlers();
    dialogs::registerControlHandlers();
    dialogs::registerStandardDialogHandlers();
    files::registerFileHandlers();
    values::registerNumberHandlers();
    gfx::registerMediaHandlers();
    audio::registerMusicPlayerHandlers();
    gfx::registerPictureFunctionHandlers();
    gfx::registerDisplayHandlers();
    gfx::registerDrawingHandlers();
    gfx::registerInputHandlers();
    values::registerTextFunctionHandlers();
    values::registerLogicFunctionHandlers();
    values::registerTimeHandlers();
    values::registerSystemFunctionHandlers();
}

}  // namespace kesto::engine
