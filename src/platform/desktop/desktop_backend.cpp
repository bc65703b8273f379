// The desktop backend: start-up on the display, screenshots and the run
// limit by the real ticks, the out-of-memory message box, and its
// registration as the platform's desktop backend.
#include "platform/desktop/desktop_backend.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "host/out_of_memory.h"
#include "platform/headless/png_writer.h"
#include "platform/replay/run_tap.h"
#include "platform/run_schedule.h"

namespace kesto::platform::desktop {
namespace {

// Brings the desktop run up, drives it tick by tick and closes it down. The registered factory
// calls configure(), which loads a replay and resets the run's counters before it opens the
// display and starts tick 0. After that the event queue's hooks drive the run: tickBegun() feeds
// the CD, plays the replay lines now due and applies the tick limit, while tickEnding() closes the
// tick for the run tap and takes the screenshots due. finish() ends the last tick itself and then
// reports what was missed.
bool gtkOpen = false;

// Memory is gone: a modal box with the error icon, built by GTK alone.
void reportExhaustionInBox(const char* captionUtf8, const char* textUtf8) {
    // Goes to stderr first, so the message is out even if there is no display or the box cannot be
    // built.
    mem::writeExhaustionToStderr(captionUtf8, textUtf8);
    if (!gtkOpen) return;
    // The text goes through "%s" so that a percent sign in it is printed and not read as a format.
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", textUtf8);
    gtk_window_set_title(GTK_WINDOW(box), captionUtf8);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

Backend* startDesktop(const RunOptions& options, std::string& error) {
    DesktopBackend& b = desktopBackend();
    if (!b.configure(options, error)) return nullptr;
    return &b;
}

// The platform layer learns of this backend as the program starts.
[[maybe_unused]] const bool registered = [] {
    setDesktopBackendFactory(&startDesktop);
    return true;
}();

}  // namespace

bool openDisplay() {
    // Later calls return at once after a success; after a failure the next call tries GTK again.
    if (gtkOpen) return true;
    gdk_set_program_class("KestoProgClass");
    gtkOpen = gtk_init_check(nullptr, nullptr);
    return gtkOpen;
}

// audio_ takes references to the two devices, so they must stay declared before it in the class.
DesktopBackend::DesktopBackend() : audio_(soundDevice_, musicDevice_, &sndfileDecoder()) {
    controls_.setPoster([this](const Event& e) { events_.post(e); });
    events_.setHooks({[this](int64_t t) { tickEnding(t); }, [this](int64_t t) { tickBegun(t); },
                      [this](int64_t) { return nextReplayed_ < replay_.size(); }});
    connectReplay();
}

AudioDecoder* DesktopBackend::audioDecoder() { return &sndfileDecoder(); }

DesktopBackend& desktopBackend() {
    static DesktopBackend backend;
    return backend;
}

bool DesktopBackend::configure(const RunOptions& options, std::string& error) {
    if (!options.script.empty()) {
        error = "an event script needs the headless backend (--headless)";
        return false;
    }
    // Emptied first, so a run without a replay keeps no lines from an earlier configure().
    replay_.clear();
    nextReplayed_ = 0;
    if (!options.replay.empty() && !headless::loadScript(options.replay, replay_, error)) return false;
    const bool paced = !options.record.empty() || !options.replay.empty();
    events_.setPaced(paced, !options.replay.empty());
    window_.setReplaying(!options.replay.empty());
    input_.setReplaying(!options.replay.empty());
    joystickLines_.reset();
    // The queue counts in units of 100 ns and the streams want microseconds: 10,000,000 units
    // become 1,000,000, one second. An unpaced run passes an empty function.
    for (SdlPcmStream* device : {&soundDevice_, &musicDevice_})
        device->setPacedClock(paced ? std::function<int64_t()>([this] { return events_.elapsed100ns() / 10; }) : nullptr);
    // Must come before replaying() is asked below, since that reads options_.
    options_ = options;
    replayedDialogs_.configure(replaying(), {[this] { return events_.tick(); },
                                             [](int64_t tick, const std::string& line) { runTap().line(tick, line); },
                                             [this] { return nextReplayed_ < replay_.size(); },
                                             [this] { return events_.quitQueued(); }, [this] { events_.passTick(); }});
    // nextScreenshot_ walks this list with a single index, so it has to be in order.
    sortScreenshots(options_.screenshots);
    nextScreenshot_ = 0;
    finished_ = false;
    sequencer_.close();
    audio_.configure(options.recordAudio);
    if (!openDisplay()) {
        // The run goes on to create its window, which fails: exit 252.
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "kesto: cannot open the display %s\n", name ? name : "");
        return true;
    }
    mem::setExhaustionReporter(&reportExhaustionInBox);
    // A copy, so the screen size and backend name filled in for the tap leave options_ as given.
    RunOptions tapOptions = options_;
    tapOptions.screen = window_.screenSize();
    tapOptions.recordBackend = name();
    runTap().configure(tapOptions, [this] { return events_.tick(); },
                       [this](const std::string& f) { takeScreenshot(f); });
    tickBegun(0);
    return true;
}

void DesktopBackend::tickBegun(int64_t tick) {
    cd_.service();  // a playing disc goes on whether or not the program looks
    // Lines of earlier ticks still waiting are played too: with lines at ticks 3, 3 and 5, tick 4
    // plays the first two and leaves the third. The index moves on before each line runs, so the
    // "more to replay" checks no longer count that line.
    events_.setReplayingLine(true);
    while (nextReplayed_ < replay_.size() && replay_[nextReplayed_].tick <= tick) replayEntry(replay_[nextReplayed_++]);
    events_.setReplayingLine(false);
    // Checked after the replay, so the lines of the last tick are still played.
    closeAtTickLimit(options_.maxTicks, tick, events_, kMainWindowHandle);
}

void DesktopBackend::tickEnding(int64_t tick) {
    runTap().tickEnding(tick);
    takeDueScreenshots(options_.screenshots, nextScreenshot_, tick,
                       [this](const std::string& file) { takeScreenshot(file); });
}

bool DesktopBackend::saveScreenshot(const std::string& path, std::string& error) {
    std::vector<PaletteEntry> pixels;
    Size size;
    if (!window_.readClient(pixels, size)) {
        error = "the client area cannot be read";
        return false;
    }
    return headless::writePng(path, size.width, size.height, pixels, error);
}

void DesktopBackend::takeScreenshot(const std::string& path) {
    std::string error;
    if (!saveScreenshot(path, error)) std::fprintf(stderr, "kesto: screenshot not written: %s\n", error.c_str());
}

void DesktopBackend::finish() {
    if (finished_) return;
    finished_ = true;
    // Done before the loop below, so a screenshot due on this tick is taken and not reported as
    // missed.
    tickEnding(events_.tick());  // the current tick ends with the run
    for (size_t i = nextScreenshot_; i < options_.screenshots.size(); ++i)
        std::fprintf(stderr, "kesto: %s\n", missedScreenshotMessage(options_.screenshots[i], events_.tick()).c_str());
    nextScreenshot_ = options_.screenshots.size();
    if (!options_.screenshotAtExit.empty()) takeScreenshot(options_.screenshotAtExit);
    window_.flushDrawing();  // the last frame reaches the screen before the window goes
    input_.finish();
    std::string error;
    if (!audio_.finish(error)) std::fprintf(stderr, "kesto: audio recording not written: %s\n", error.c_str());
    finishRunTap();
}

}  // namespace kesto::platform::desktop
