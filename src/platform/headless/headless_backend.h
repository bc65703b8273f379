// The headless backend: a deterministic stand-in for the window system. It
// runs the event script, takes screenshots of the client area at given
// ticks and at exit, and ends the run at the tick limit. Besides serving the
// platform interfaces it has a test API: inject events and script entries,
// read the client image and the window's state.
#pragma once
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/control_store.h"
#include "platform/loading_sequencer.h"
#include "platform/headless/event_script.h"
#include "platform/headless/headless_dialogs.h"
#include "platform/wave_recorder.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_events.h"
#include "platform/headless/headless_input.h"
#include "platform/headless/headless_window.h"
#include "platform/headless/simulated_cd.h"

namespace kesto::platform::headless {

class HeadlessBackend final : public Backend {
public:
    HeadlessBackend();

    const char* name() const override { return "headless"; }
    MainWindow& window() override { return window_; }
    EventQueue& events() override { return events_; }
    InputDevices& input() override { return input_; }
    Controls* controls() override { return &controls_; }
    Dialogs* dialogs() override { return &dialogs_; }
    WaveOutput* waveOutput() override { return &audio_.waveOutput(); }
    AudioDecoder* audioDecoder() override;
    PcmStream* musicStream() override { return &audio_.musicStream(); }
    Sequencer* sequencer() override { return &sequencer_; }
    CdAudio* cdAudio() override { return &cd_; }
    void finish() override;

    // Starts over with these options: tick 0, no window, an empty queue.
    // Loads the event script; false with a message when it cannot be used.
    bool configure(const RunOptions& options, std::string& error);
    void reset();  // configure with no options

    // Test API.
    HeadlessWindow& headlessWindow() { return window_; }
    HeadlessEvents& headlessEvents() { return events_; }
    HeadlessInput& headlessInput() { return input_; }
    ControlStore& controlStore() { return controls_; }
    HeadlessPcmStream& soundDevice() { return soundDevice_; }
    const WaveRecorder& audioRecorder() const { return audio_.recorder(); }
    SimulatedCd& simulatedCd() { return cd_; }
    int64_t tick() const { return events_.tick(); }
    // Script lines not played yet.
    bool scriptAhead() const { return nextEntry_ < script_.size(); }
    void inject(const Event& event) { events_.post(event); }
    // Does what a script line does, now.
    void play(const ScriptEntry& entry);
    Size imageSize() const { return window_.clientSize(); }
    const std::vector<PaletteEntry>& image() const { return window_.image(); }
    PaletteEntry pixel(int32_t x, int32_t y) const { return window_.pixel(x, y); }
    const std::string& title() const { return window_.title(); }
    const std::string& statusText() const { return window_.statusText(); }
    bool statusShown() const { return window_.statusVisible(); }
    // Writes the client area as a PNG file.
    bool saveScreenshot(const std::string& path, std::string& error) const;
    // Messages about screenshots not taken or not written (also on stderr).
    const std::vector<std::string>& problems() const { return problems_; }

private:
    void tickEnding(int64_t tick);
    void tickBegun(int64_t tick);
    bool ahead(int64_t tick) const;
    int64_t nextTickWithWork() const;
    void takeScreenshot(const std::string& path);
    Point clientPosition(const ScriptEntry& entry) const;
    void postMouse(EventKind kind, const ScriptEntry& entry, Point client);
    void playKey(const ScriptEntry& entry, bool down);
    void playChars(const ScriptEntry& entry);
    void playButton(const ScriptEntry& entry);
    void playControl(const ScriptEntry& entry);
    void playEntry(const ScriptEntry& entry);
    void writeControlDump(const std::string& path);
    void problem(const std::string& message);

    HeadlessEvents events_;
    HeadlessWindow window_{events_};
    HeadlessInput input_{window_};
    ControlStore controls_;
    HeadlessDialogs dialogs_{*this};
    size_t nextControlDump_ = 0;  // options_.controlDumps sorted by tick
    int64_t audioClock() const;
    HeadlessPcmStream soundDevice_{[this] { return audioClock(); }};
    HeadlessPcmStream musicDevice_{[this] { return audioClock(); }};
    AudioOutputs audio_;
    // Rendering two ticks ahead keeps the virtual device from running dry.
    LoadingSequencer sequencer_{[this] { return musicStream(); }, 130};
    SimulatedCd cd_{[this] { return audioClock(); }};
    RunOptions options_;
    std::vector<ScriptEntry> script_;
    size_t nextEntry_ = 0;
    size_t nextScreenshot_ = 0;  // options_.screenshots sorted by tick
    bool finished_ = false;
    bool playing_ = false;  // inputs posted now are the user's
    std::vector<std::string> problems_;
};

// The one headless backend of the process.
HeadlessBackend& headlessBackend();

}  // namespace kesto::platform::headless
