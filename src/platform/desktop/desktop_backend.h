// The desktop backend: a real main window through GTK 3, keyboard and mouse
// from its events, joysticks through SDL2. Of the run options it honours
// the screenshots (read back from the screen) and the run limit; ticks are
// real timer periods. It registers itself with the platform layer, which
// starts it when a display is there.
#pragma once
#include <string>

#include "platform/backend.h"
#include "platform/control_store.h"
#include "platform/desktop/desktop_audio.h"
#include "platform/desktop/desktop_cd.h"
#include "platform/desktop/desktop_controls.h"
#include "platform/desktop/desktop_dialog_replay.h"
#include "platform/desktop/desktop_dialogs.h"
#include "platform/desktop/desktop_events.h"
#include "platform/desktop/desktop_input.h"
#include "platform/desktop/desktop_window.h"
#include "platform/headless/event_script.h"
#include "platform/loading_sequencer.h"
#include "platform/desktop/joystick_recorder.h"
#include "platform/wave_recorder.h"

namespace kesto::platform::desktop {

class DesktopBackend final : public Backend {
public:
    DesktopBackend();

    const char* name() const override { return "desktop"; }
    MainWindow& window() override { return window_; }
    EventQueue& events() override { return events_; }
    InputDevices& input() override { return input_; }
    // Buttons, check boxes, radio buttons, single-line edits and static
    // texts are GTK widgets; the other classes are kept as state only.
    Controls* controls() override { return &controls_; }
    Dialogs* dialogs() override { return &replayedDialogs_; }
    WaveOutput* waveOutput() override { return &audio_.waveOutput(); }
    AudioDecoder* audioDecoder() override;
    PcmStream* musicStream() override { return &audio_.musicStream(); }
    Sequencer* sequencer() override { return &sequencer_; }
    CdAudio* cdAudio() override { return &cd_; }
    void finish() override;

    // Connects to the display (false with a message when there is none; the
    // window then cannot be created) and takes the options.
    bool configure(const RunOptions& options, std::string& error);

    DesktopWindow& desktopWindow() { return window_; }
    // Writes the client area as the screen shows it as a PNG file.
    bool saveScreenshot(const std::string& path, std::string& error);

private:
    void tickEnding(int64_t tick);
    void tickBegun(int64_t tick);
    void takeScreenshot(const std::string& path);
    void replayEntry(const headless::ScriptEntry& entry);
    void replayKey(const headless::ScriptEntry& entry, bool down);
    void replayMouse(EventKind kind, const headless::ScriptEntry& entry);
    void replayControl(const headless::ScriptEntry& entry);
    void replayChars(const headless::ScriptEntry& entry);
    void connectReplay();
    bool replaying() const { return !options_.replay.empty(); }

    DesktopEvents events_;
    DesktopWindow window_{events_};
    DesktopInput input_{window_};
    DesktopControls controls_{window_};
    DesktopDialogs dialogs_{window_, controls_};
    ReplayedDialogs replayedDialogs_{dialogs_, window_};
    SdlPcmStream soundDevice_, musicDevice_;
    AudioOutputs audio_;
    // A quarter of a second ahead covers a late tick.
    LoadingSequencer sequencer_{[this] { return musicStream(); }, 250};
    DesktopCd cd_;
    RunOptions options_;
    size_t nextScreenshot_ = 0;
    JoystickRecorder joystickLines_;
    std::vector<headless::ScriptEntry> replay_;  // the recording played back
    size_t nextReplayed_ = 0;
    bool finished_ = false;
};

DesktopBackend& desktopBackend();

// Opens GTK on the display named by the environment; false when it cannot.
bool openDisplay();

}  // namespace kesto::platform::desktop
