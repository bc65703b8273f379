// The Windows backend: the main window of our own class, keyboard and mouse
// from its messages, the multimedia system's wave output, MCI sequencer, CD
// audio and joysticks.
// Of the run options it honours the screenshots (read back from the screen)
// and the run limit; ticks are the periods of the system timer. The
// platform layer starts it in place of the desktop backend of Linux.
#pragma once
#include <string>

#include "platform/backend.h"
#include "platform/wave_recorder.h"
#include "platform/win32/mci_devices.h"
#include "platform/win32/win32_audio.h"
#include "platform/win32/win32_controls.h"
#include "platform/win32/win32_dialogs.h"
#include "platform/win32/win32_events.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_window.h"

namespace kesto::platform::win32 {

class Win32Backend final : public Backend {
public:
    Win32Backend();

    const char* name() const override { return "win32"; }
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

    bool configure(const RunOptions& options, std::string& error);
    bool saveScreenshot(const std::string& path, std::string& error);

private:
    void tickEnding(int64_t tick);
    void tickBegun(int64_t tick);
    void takeScreenshot(const std::string& path);

    Win32Events events_;
    Win32Window window_{events_};
    Win32Input input_{window_};
    Win32Dialogs dialogs_{window_};
    Win32Controls controls_{window_, events_};
    WaveOutStream soundDevice_, musicDevice_;
    AudioOutputs audio_;
    MciSequencer sequencer_;
    MciCdAudio cd_;
    RunOptions options_;
    size_t nextScreenshot_ = 0;
    bool finished_ = false;
};

// The factory the platform layer calls for a windowed run.
Backend* startWin32Backend(const RunOptions& options, std::string& error);

}  // namespace kesto::platform::win32
