// The headless backend: the event script, screenshots and the run limit
// driven by the ticks of its clock.
#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "host/atomic_file.h"
#include "platform/headless/png_writer.h"
#include "platform/replay/run_tap.h"
#include "platform/run_schedule.h"

namespace kesto::platform::headless {
namespace {

constexpr int32_t kAltKey = 18;
constexpr int32_t kF10Key = 121;
constexpr double kPositionLimit = double(1 << 20);

// The virtual-key codes of the mouse buttons, for the key-state queries.
int32_t buttonKey(MouseButton b) {
    switch (b) {
        case MouseButton::Left: return 1;
        case MouseButton::Right: return 2;
        case MouseButton::Middle: return 4;
        case MouseButton::None: break;
    }
    return 0;
}

int32_t toPixel(double v) { return int32_t(std::clamp(v, -kPositionLimit, kPositionLimit)); }

}  // namespace

HeadlessBackend::HeadlessBackend() : audio_(soundDevice_, musicDevice_, &sndfileDecoder()) {
    events_.setHooks({[this](int64_t t) { tickEnding(t); }, [this](int64_t t) { tickBegun(t); },
                      [this](int64_t t) { return ahead(t); }});
    controls_.setPoster([this](const Event& e) { events_.post(e); });
    // Only what the user does is an input of the recording; what the
    // program's own calls post comes again when it makes them again.
    events_.setPostObserver([this](const Event& e) {
        if (playing_) runTap().input(events_.tick(), e);
    });
    input_.setControls(&controls_);
}

HeadlessBackend& headlessBackend() {
    static HeadlessBackend backend;
    return backend;
}

bool HeadlessBackend::configure(const RunOptions& options, std::string& error) {
    std::vector<ScriptEntry> script;
    const std::string& scriptFile = options.replay.empty() ? options.script : options.replay;
    if (!options.replay.empty() && !options.script.empty())
        return error = "--replay and --script cannot be combined", false;
    if (!scriptFile.empty() && !loadScript(scriptFile, script, error)) return false;
    options_ = options;
    sortScreenshots(options_.screenshots);
    sortScreenshots(options_.controlDumps);
    nextControlDump_ = 0;
    script_ = std::move(script);
    nextEntry_ = nextScreenshot_ = 0;
    finished_ = false;
    problems_.clear();
    if (std::string logError; !dialogs_.reset(options.dialogLog, logError)) problem("dialog log not written: " + logError);
    events_.reset(options.realClock);
    soundDevice_.setAvailable(!options.noAudioDevice);
    musicDevice_.setAvailable(!options.noAudioDevice);
    sequencer_.close();
    audio_.configure(options.recordAudio);
    cd_.insert(options.cdTracksMs);
    input_.reset();
    controls_.clear();
    window_.clear();
    window_.setStandInForDisplay(false);
    window_.configure(options.screen, options.displayModesGiven ? options.displayModes : defaultDisplayModes());
    controls_.setScreenSize(window_.screenSize());
    RunOptions tapOptions = options_;
    tapOptions.screen = window_.screenSize();
    tapOptions.recordBackend = name();
    runTap().configure(tapOptions, [this] { return tick(); }, [this](const std::string& f) { takeScreenshot(f); });
    tickBegun(0);
    return true;
}

AudioDecoder* HeadlessBackend::audioDecoder() { return &sndfileDecoder(); }

// The sound devices play on the run's clock: the ticks of the virtual clock,
// or real time.
int64_t HeadlessBackend::audioClock() const {
    const int64_t t = events_.elapsed100ns();
    if (t >= 0) return t / 10;
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void HeadlessBackend::reset() {
    std::string ignored;
    configure(RunOptions{}, ignored);
}

void HeadlessBackend::tickBegun(int64_t tick) {
    while (nextEntry_ < script_.size() && script_[nextEntry_].tick <= tick) play(script_[nextEntry_++]);
    closeAtTickLimit(options_.maxTicks, tick, events_, kMainWindowHandle);
    events_.setHooksQuietBefore(nextTickWithWork());
}

void HeadlessBackend::tickEnding(int64_t tick) {
    runTap().tickEnding(tick);
    takeDueScreenshots(options_.screenshots, nextScreenshot_, tick,
                       [this](const std::string& file) { takeScreenshot(file); });
    takeDueScreenshots(options_.controlDumps, nextControlDump_, tick,
                       [this](const std::string& file) { writeControlDump(file); });
    events_.setHooksQuietBefore(nextTickWithWork());
}

// The first tick at which a script line, a screenshot, a control dump or
// the run limit is due: the ticks before it pass without calling the tick
// hooks. Frames taken every Nth presented frame can come at any tick.
int64_t HeadlessBackend::nextTickWithWork() const {
    if (options_.screenshotEvery > 0) return 0;
    int64_t next = INT64_MAX;
    if (nextEntry_ < script_.size()) next = std::min(next, script_[nextEntry_].tick);
    if (nextScreenshot_ < options_.screenshots.size()) next = std::min(next, options_.screenshots[nextScreenshot_].tick);
    if (nextControlDump_ < options_.controlDumps.size())
        next = std::min(next, options_.controlDumps[nextControlDump_].tick);
    if (options_.maxTicks > events_.tick()) next = std::min(next, options_.maxTicks);
    return next;
}

void HeadlessBackend::writeControlDump(const std::string& path) {
    const std::string text = dumpControls();
    std::string error;
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (!host::writeFileAtomically(path, bytes, error)) problem("controls not written: " + error);
}

// A user action on a control; one the control cannot take does nothing,
// as for a user, but the script's author is told.
void HeadlessBackend::playControl(const ScriptEntry& entry) {
    std::string why;
    const bool done = controls_.userAction(entry, &why);
    if (!done)
        problem("event script line " + std::to_string(entry.line) + " at tick " + std::to_string(tick()) + ": control " +
                std::to_string(entry.control) + ": " + why + "; nothing happens");
}

bool HeadlessBackend::ahead(int64_t tick) const {
    return nextEntry_ < script_.size() || options_.maxTicks > tick;
}

void HeadlessBackend::finish() {
    if (finished_) return;
    finished_ = true;
    tickEnding(tick());  // the current tick ends with the run
    for (size_t i = nextScreenshot_; i < options_.screenshots.size(); ++i)
        problem(missedScreenshotMessage(options_.screenshots[i], tick()));
    nextScreenshot_ = options_.screenshots.size();
    if (!options_.screenshotAtExit.empty()) takeScreenshot(options_.screenshotAtExit);
    nextControlDump_ = options_.controlDumps.size();
    if (!options_.controlDumpAtExit.empty()) writeControlDump(options_.controlDumpAtExit);
    std::string error;
    if (!audio_.finish(error)) problem("audio recording not written: " + error);
    finishRunTap();
}

void HeadlessBackend::problem(const std::string& message) {
    problems_.push_back(message);
    std::fprintf(stderr, "kesto: %s\n", message.c_str());
}

bool HeadlessBackend::saveScreenshot(const std::string& path, std::string& error) const {
    const Size s = window_.clientSize();
    return writePng(path, s.width, s.height, window_.image(), error);
}

void HeadlessBackend::takeScreenshot(const std::string& path) {
    std::string error;
    if (!saveScreenshot(path, error)) problem("screenshot not written: " + error);
}

// Script positions in client pixels, or in display cells through the
// placement of the display (the client pixel whose cell position, as the
// mouse input reads it, is the first at or beyond the one asked for).
Point HeadlessBackend::clientPosition(const ScriptEntry& entry) const {
    DisplayPlacement p = window_.placement();
    if (!window_.placementKnown()) p = {window_.clientSize(), 1.0, window_.clientSize(), {0, 0}};
    return scriptClientPosition(entry, p);
}

void HeadlessBackend::postMouse(EventKind kind, const ScriptEntry& entry, Point at) {
    if (!entry.nonClient) window_.cursorRequest(at);
    Event e;
    e.kind = kind;
    e.window = kMainWindowHandle;
    e.button = kind == EventKind::MouseMove ? MouseButton::None : entry.button;
    e.nonClient = entry.nonClient;
    e.buttons = input_.buttons();
    e.position = at;
    events_.post(e);
}

void HeadlessBackend::playKey(const ScriptEntry& entry, bool down) {
    // Keys typed with Alt held (and Alt and F10 themselves) are system keys.
    const bool system = entry.system >= 0 ? entry.system == 1
                                          : entry.key == kAltKey || entry.key == kF10Key || input_.keyDown(kAltKey);
    input_.press(entry.key, down);
    Event e;
    e.kind = down ? EventKind::KeyDown : EventKind::KeyUp;
    e.window = kMainWindowHandle;
    e.key = entry.key;
    e.extended = entry.extended;
    e.scanCode = entry.scanCode;
    e.system = system;
    events_.post(e);
}

// Characters reach the program as it pumps its messages; without Alt, the
// printable ones also go into the edit or combo box that has the focus, as
// the window system would deliver them there.
void HeadlessBackend::playChars(const ScriptEntry& entry) {
    const bool system = entry.system >= 0 ? entry.system == 1 : input_.keyDown(kAltKey);
    std::string typed;
    for (const char c : entry.bytes) {
        Event e;
        e.kind = EventKind::Char;
        e.window = kMainWindowHandle;
        e.character = static_cast<uint8_t>(c);
        e.system = system;
        events_.post(e);
        if (static_cast<uint8_t>(c) >= 32) typed += c;
    }
    const StoredWidget* focused = controls_.find(controls_.focus());
    const bool takesText = focused && (focused->spec.controlClass == ControlClass::Edit ||
                                       focused->spec.controlClass == ControlClass::RichEdit ||
                                       focused->spec.controlClass == ControlClass::ComboBox);
    if (!system && takesText && !typed.empty()) controls_.userType(focused->handle, typed);
}

// A click is down and up; a double click is what the system reports for
// two quick clicks: down, up, double click, up.
void HeadlessBackend::playButton(const ScriptEntry& entry) {
    const Point at = entry.nonClient ? Point{toPixel(entry.x), toPixel(entry.y)} : clientPosition(entry);
    const Point screen = entry.nonClient ? at : input_.clientToScreen(kMainWindowHandle, at);
    if (!(screen == input_.cursorPosition())) {
        input_.moveCursor(screen);
        if (!entry.nonClient) postMouse(EventKind::MouseMove, entry, at);
    }
    const uint32_t bit = buttonBit(entry.button);
    auto press = [&](EventKind kind, bool down) {
        input_.setButtons(down ? input_.buttons() | bit : input_.buttons() & ~bit);
        input_.press(buttonKey(entry.button), down);
        postMouse(kind, entry, at);
    };
    switch (entry.op) {
        case ScriptOp::ButtonDown: press(EventKind::ButtonDown, true); break;
        case ScriptOp::ButtonUp: press(EventKind::ButtonUp, false); break;
        case ScriptOp::DoubleDown: press(EventKind::DoubleClick, true); break;
        case ScriptOp::Click:
            press(EventKind::ButtonDown, true);
            press(EventKind::ButtonUp, false);
            break;
        default:
            press(EventKind::ButtonDown, true);
            press(EventKind::ButtonUp, false);
            press(EventKind::DoubleClick, true);
            press(EventKind::ButtonUp, false);
            break;
    }
}

void HeadlessBackend::play(const ScriptEntry& entry) {
    // Control actions and answers are recorded as what the user did, not
    // as the notifications they cause.
    const std::string action = formatUserAction(entry);
    playing_ = action.empty();
    playEntry(entry);
    playing_ = false;
    if (!action.empty()) runTap().line(tick(), action);
}

void HeadlessBackend::playEntry(const ScriptEntry& entry) {
    Event e;
    e.window = kMainWindowHandle;
    switch (entry.op) {
        case ScriptOp::KeyDown: playKey(entry, true); break;
        case ScriptOp::KeyUp: playKey(entry, false); break;
        case ScriptOp::KeyPress:
            playKey(entry, true);
            playKey(entry, false);
            break;
        case ScriptOp::Chars: playChars(entry); break;
        case ScriptOp::MouseMove: {
            const Point at = clientPosition(entry);
            input_.moveCursor(input_.clientToScreen(kMainWindowHandle, at));
            postMouse(EventKind::MouseMove, entry, at);
            break;
        }
        case ScriptOp::ButtonDown:
        case ScriptOp::ButtonUp:
        case ScriptOp::DoubleDown:
        case ScriptOp::Click:
        case ScriptOp::DoubleClick: playButton(entry); break;
        case ScriptOp::Close:
            e.kind = EventKind::Close;
            events_.post(e);
            break;
        case ScriptOp::Quit: events_.postQuit(); break;
        case ScriptOp::Resize: window_.userResize({entry.width, entry.height}); break;
        case ScriptOp::Move: window_.userMove({entry.width, entry.height}); break;
        case ScriptOp::Drag: window_.userDrag(entry.edge, entry.width, entry.height); break;
        case ScriptOp::FocusIn: window_.setFocus(true); break;
        case ScriptOp::FocusOut: window_.setFocus(false); break;
        case ScriptOp::Maximize: window_.setState(WindowState::Maximized, true); break;
        case ScriptOp::Minimize: window_.setState(WindowState::Minimized, false); break;
        case ScriptOp::Restore: window_.setState(WindowState::Normal, true); break;
        case ScriptOp::Joystick: input_.joysticks().apply(entry.joystick); break;
        case ScriptOp::Control: playControl(entry); break;
        case ScriptOp::Answer: dialogs_.queue(entry); break;
    }
}

}  // namespace kesto::platform::headless
