// The web backend: the program in a browser page. Window state, controls,
// dialogs and devices are the headless backend's, on the real clock, so a
// page shows exactly the pixels a headless run computes; what the web adds
// is the page itself: frames go to a canvas, the user's keys and mouse come
// from the page's events, waits give the browser its turns, and the title,
// status bar and console show on the page.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/loading_sequencer.h"
#include "platform/wave_recorder.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_controls.h"

namespace kesto::platform::web {

class WebBackend;

// The headless queue on the real clock, with the browser's events pulled in
// and the browser given its turns while the program waits.
class WebEvents final : public EventQueue {
public:
    WebEvents(headless::HeadlessEvents& inner, WebBackend& backend) : inner_(inner), backend_(backend) {}
    bool next(Event& out, bool wait) override;
    bool timerPending() override;
    void postQuit() override { inner_.postQuit(); }
    void startTimer(int32_t periodMs) override { inner_.startTimer(periodMs); }
    void stopTimer() override { inner_.stopTimer(); }
    int64_t elapsed100ns() const override { return inner_.elapsed100ns(); }

private:
    headless::HeadlessEvents& inner_;
    WebBackend& backend_;
};

class WebBackend final : public Backend {
public:
    WebBackend();
    const char* name() const override { return "web"; }
    MainWindow& window() override { return headless_.window(); }
    EventQueue& events() override { return events_; }
    InputDevices& input() override { return headless_.input(); }
    Controls* controls() override { return headless_.controls(); }
    Dialogs* dialogs() override;
    WaveOutput* waveOutput() override { return &audio_.waveOutput(); }
    AudioDecoder* audioDecoder() override { return headless_.audioDecoder(); }
    PcmStream* musicStream() override { return &audio_.musicStream(); }
    Sequencer* sequencer() override { return &sequencer_; }
    CdAudio* cdAudio() override { return headless_.cdAudio(); }
    void finish() override;

    // Configures the headless state on the real clock; false with a message.
    bool start(RunOptions options, std::string& error);
    // Turns the page's input events into the user's actions.
    void pullInput();
    // The browser's turn: at least once in a while even when the program
    // never waits, so that the page stays alive.
    void browserTurn(int32_t ms);
    bool turnDue() const;

private:
    void showChange(const Rect& changed);
    void showTexts();
    void takeKey(int32_t kind, const int32_t* fields, const char* code);

    headless::HeadlessBackend& headless_;
    WebEvents events_;
    WebPcmStream sound_, music_;
    AudioOutputs audio_;
    // The web synthesizer (web_synth.h) renders into the music stream two
    // ticks ahead, as the headless device's does.
    LoadingSequencer sequencer_{[this] { return &audio_.musicStream(); }, 130};
    PageControls controls_{headless_};
    std::vector<uint8_t> rgba_;
    std::string title_, status_;
    bool statusShown_ = false;
    double lastTurn_ = 0;
};

WebBackend& webBackend();

}  // namespace kesto::platform::web
