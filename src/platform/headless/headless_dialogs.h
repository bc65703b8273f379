// The headless message box, input dialog and file dialogs: each takes the
// next answer of its kind that the event script has given by then. While
// none has come, time passes for the user (ticks advance, later script lines
// play); when the script has nothing left to give, the run ends with a
// message instead of waiting for ever. What each dialog showed and got can
// be written to a log (--dialog-log).
#pragma once
#include <deque>
#include <string>

#include "platform/dialogs.h"
#include "platform/headless/event_script.h"

namespace kesto::platform::headless {

class HeadlessBackend;

inline constexpr int kExitUnansweredDialog = 250;

class HeadlessDialogs final : public Dialogs {
public:
    explicit HeadlessDialogs(HeadlessBackend& backend) : backend_(backend) {}

    // Starts the log (none when the path is empty); false with a message
    // when it cannot be written, and then nothing is logged.
    bool reset(const std::string& logPath, std::string& error);
    // An answer line whose tick has come.
    void queue(const ScriptEntry& answer) { pending_.push_back(answer); }

    int32_t messageBox(const MessageBoxRequest& request) override;
    bool inputText(const InputDialogRequest& request, std::string& out) override;
    std::string chooseFile(const FileDialogRequest& request) override;

private:
    // The answer for a dialog of this kind; null when the run is ending
    // (the quit message came while it was open).
    const ScriptEntry* await(DialogKind kind, const std::string& what);
    [[noreturn]] void fail(const std::string& message);
    void log(const std::string& line);

    HeadlessBackend& backend_;
    std::deque<ScriptEntry> pending_;
    ScriptEntry taken_;
    std::string logPath_;
};

}  // namespace kesto::platform::headless
