// The standard dialogs of the desktop as a recording and a replay see them.
// Recorded, each dialog is shown and its answer written as the event
// script's answer line at the tick it opened in (the program's time stands
// still while a modal dialog runs on the paced clock). Replayed, no dialog
// is shown: each takes the next answer of its kind the recording has given
// by then, waiting tick by tick for it while later lines play, as headless.
#pragma once
#include <deque>
#include <functional>
#include <string>

#include "platform/dialogs.h"
#include "platform/headless/event_script.h"

namespace kesto::platform::desktop {

class DesktopWindow;

class ReplayedDialogs final : public Dialogs {
public:
    struct Hooks {
        std::function<int64_t()> tick;
        std::function<void(int64_t, const std::string&)> record;  // null: no recording
        std::function<bool()> ahead;       // replay lines still to come
        std::function<bool()> quitQueued;  // the run ends: an open dialog closes
        std::function<void()> passTick;    // the user takes a tick to answer
    };
    ReplayedDialogs(Dialogs& shown, DesktopWindow& window) : shown_(shown), window_(window) {}

    void configure(bool replaying, Hooks hooks);
    void queue(const headless::ScriptEntry& answer) { pending_.push_back(answer); }

    int32_t messageBox(const MessageBoxRequest& request) override;
    bool inputText(const InputDialogRequest& request, std::string& out) override;
    std::string chooseFile(const FileDialogRequest& request) override;

private:
    const headless::ScriptEntry* await(headless::DialogKind kind, const std::string& what);
    void record(headless::DialogKind kind, int32_t button, bool cancel, const std::string& text);

    Dialogs& shown_;
    DesktopWindow& window_;
    bool replaying_ = false;
    Hooks hooks_;
    std::deque<headless::ScriptEntry> pending_;
    headless::ScriptEntry taken_;
};

inline constexpr int kExitUnansweredDialog = 250;

}  // namespace kesto::platform::desktop
