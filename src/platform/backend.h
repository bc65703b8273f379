// The backend that serves the platform interfaces for this run. The core
// reaches windows, events, input and devices only through backend(); the
// choice is made once at start from the run options and KESTO_BACKEND.
#pragma once
#include <string>

#include "platform/audio_decoder.h"
#include "platform/cd_audio.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/fonts.h"
#include "platform/input.h"
#include "platform/run_options.h"
#include "platform/sequencer.h"
#include "platform/wave_output.h"
#include "platform/window.h"

namespace kesto::platform {

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;

    virtual MainWindow& window() = 0;
    virtual EventQueue& events() = 0;
    virtual InputDevices& input() = 0;

    // Fonts: one implementation serves every backend (see fonts.h).
    virtual Fonts* fonts() { return &sharedFonts(); }

    // Services a backend may lack; null means the device or facility is
    // missing, which the core treats like a device that fails to open.
    virtual Controls* controls() { return nullptr; }
    virtual Dialogs* dialogs() { return nullptr; }
    virtual WaveOutput* waveOutput() { return nullptr; }
    virtual AudioDecoder* audioDecoder() { return nullptr; }
    // The stream music is rendered into, played beside the wave output's
    // (see wave_output.h).
    virtual PcmStream* musicStream() { return nullptr; }
    virtual Sequencer* sequencer() { return nullptr; }
    virtual CdAudio* cdAudio() { return nullptr; }

    // Called once when the run ends, before the process exits.
    virtual void finish() {}
};

// The current backend: the headless one until another is started.
Backend& backend();
// Replaces the current backend (tests); null restores the headless one.
void setBackend(Backend* replacement);

// Chooses and configures the backend for a run: --headless or
// backend = "headless" takes the headless one; "desktop" asks for the
// desktop one; empty lets the environment (KESTO_BACKEND) and the machine
// decide. False with a message when the options cannot be honoured. The
// chosen backend's finish() runs from the exit routine.
bool startBackend(const RunOptions& options, std::string& error);

// The desktop backend registers itself here when the build has one. The
// factory makes it ready for these options, or returns null with a message.
using BackendFactory = Backend* (*)(const RunOptions& options, std::string& error);
void setDesktopBackendFactory(BackendFactory factory);

}  // namespace kesto::platform
