// The timer tick, the message pump, waiting ticks, the pause state, and the
// start and end of a run with a display: the engine's loops and waits reach
// all of it through its pump hooks.
#include <algorithm>

#include "engine/flow.h"
#include "files/data_files.h"
#include "graphics/display.h"
#include "graphics/maps.h"
#include "graphics/redraw.h"
#include "host/host_state.h"
#include "host/termination_signals.h"
#include "host/tick_work.h"

namespace kesto::gfx {

TickHooks tickHooks{nullptr, nullptr, nullptr, nullptr, nullptr, &files::filesTick, host::kFilesWork};
InputHooks inputHooks;

namespace {

bool pauseOn = false;
int32_t countdown = kRedrawPeriod;

void call(void (*hook)()) {
    if (hook) hook();
}

// A service whose bit of the work word is clear has nothing to do.
void callWithWork(uint32_t bit, void (*hook)()) {
    if ((tickHooks.gated & ~host::tickWork & bit) == 0) call(hook);
}

// Each looks at the word as it stands: a service may give another work.
void tickServices() {
    callWithWork(host::kJoysticksWork, tickHooks.joysticks);
    callWithWork(host::kSoundWork, tickHooks.sound);
    callWithWork(host::kMusicWork, tickHooks.music);
    callWithWork(host::kCdWork, tickHooks.cdAudio);
    callWithWork(host::kFilesWork, tickHooks.dataFiles);
}

bool mainWindowEvent(const platform::Event& e) {
    platform::MainWindow* w = attachedWindow();
    return !e.window || (w && e.window == w->handle());
}

void dispatch(const platform::Event& e) {
    if (inputHooks.filter && inputHooks.filter(e)) return;
    if (mainWindowEvent(e) && handleMainWindowEvent(e)) return;
    if (displayHooks.dispatchOther) displayHooks.dispatchOther(e);
}

// A terminating signal asks for the end of the run as closing the window
// does: with the quit message.
void postQuitOnSignal(platform::EventQueue& queue) {
    if (host::takeTerminationRequest()) queue.postQuit();
}

// The timer message: its tick (unless a wait has just run it) and the
// rounds to a loop's next look.
void timerTaken(bool ticked) {
    if (!ticked) tick();
    engine::loopCheck = engine::loopCheckPeriod;
}

// Takes messages until none is queued; with wait, first blocks for the
// next timer message. True when the quit message came.
bool takeMessages(bool wait) {
    platform::EventQueue* queue = attachedEvents();
    if (!queue) return false;
    platform::Event e;
    for (;;) {
        postQuitOnSignal(*queue);
        if (!queue->next(e, wait)) break;
        switch (e.kind) {
            case platform::EventKind::Timer:
                timerTaken(wait);
                wait = false;
                break;
            case platform::EventKind::Quit:
                engine::flags |= engine::flagQuit;
                return true;
            default:
                dispatch(e);
                break;
        }
    }
    return false;
}

void pumpWithoutWaiting() { pumpMessages(false); }

// A loop's look for messages. A queue that can tell that nothing but the
// timer event waits takes it itself, and the pump goes on as if next had
// given it; what the tick posts is taken the usual way.
bool pumpOnTimer() {
    platform::EventQueue* queue = attachedEvents();
    if (!queue) return false;
    if (host::terminationPending() || !queue->takeQuietTimer()) {
        if (!queue->timerPending()) return false;
        pumpMessages(false);
        return true;
    }
    call(inputHooks.applyLockKeys);
    timerTaken(false);
    const bool more = host::terminationPending() || !queue->nothingWaiting();
    if (more && takeMessages(false)) return true;
    call(inputHooks.refreshMouse);
    return true;
}
void redrawAtOnce() { redraw(); }

void followMainMap() { mainMapChanged(); }

}  // namespace

void tick() {
    call(tickHooks.markMouseStale);
    if ((tickHooks.gated & ~host::tickWork) != host::kAllTickWork) tickServices();  // else all idle
    if (paused()) return;
    call(spriteHooks.advance);
    const int32_t before = countdown--;
    if (before <= 1) redraw();
}

void pumpMessages(bool wait) {
    call(inputHooks.applyLockKeys);
    if (wait) {
        tick();
        redraw();
    }
    if (takeMessages(wait)) return;
    call(inputHooks.refreshMouse);
}

void waitTicks(int32_t n) {
    while ((n > 0 || paused()) && engine::flags == 0) {
        pumpMessages(true);
        --n;
    }
}

bool timerPending() {
    platform::EventQueue* queue = attachedEvents();
    return queue && queue->timerPending();
}

int32_t redrawCountdown() { return countdown; }
void setRedrawCountdown(int32_t n) { countdown = n; }

bool paused() { return pauseOn; }
void setPaused(bool on) { pauseOn = on; }

void startDisplayRun() {
    const Map& main = values::mapStore.get(0);
    setDisplayCells(main.width(), main.height());
    mainMapAssigned = &followMainMap;
    call(spriteHooks.startOfRun);
    markAllCellsDirty();
    engine::pump = {&pumpOnTimer,  &pumpWithoutWaiting, &waitTicks,         &redrawAtOnce,
                    &paused,       &redrawCountdown,    &setRedrawCountdown, &countdown};
    if (platform::EventQueue* queue = attachedEvents()) queue->startTimer(host::hostState().timerPeriodMs);
}

void stopDisplayRun() {
    setFullScreen(false);
    if (platform::EventQueue* queue = attachedEvents()) queue->stopTimer();
}

}  // namespace kesto::gfx
