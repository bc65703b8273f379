/*
 * Answers the run-time's message, input and file dialogs, either by showing them or, in a replay,
 * from recorded answer entries. Outside a replay each call opens the real dialog and records its
 * outcome. In a replay it takes the oldest pending entry of its kind, passing ticks until one
 * turns up, and records that answer again. configure picks the mode and supplies the hooks that
 * recording and waiting go through.
 */
#include "platform/desktop/desktop_dialog_replay.h"

#include <algorithm>
#include <cstdio>

#include "host/exit.h"
#include "platform/desktop/desktop_window.h"

namespace kesto::platform::desktop {
namespace {

using headless::DialogKind;

// Indexed by a button's result value, so the order matters; 0 is blank because an answer of 0
// stands for the default button.
const char* const kButtonNames[8] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "kesto: %s\n", message.c_str());
    std::fflush(nullptr);
    host::exitRuntime(kExitUnansweredDialog);
}

// The run-time's dialog is open: the main window's loss of the focus to it
// is none of the program's news, as on headless.
struct ShownDialog {
    explicit ShownDialog(DesktopWindow& w) : window(w) { window.setDialogOpen(true); }
    ~ShownDialog() { window.setDialogOpen(false); }
    DesktopWindow& window;
};

}  // namespace

// Drops answers still pending, so entries for a new replay must be queued after this call.
void ReplayedDialogs::configure(bool replaying, Hooks hooks) {
    replaying_ = replaying;
    hooks_ = std::move(hooks);
    pending_.clear();
}

void ReplayedDialogs::record(DialogKind kind, int32_t button, bool cancel, const std::string& text) {
    if (!hooks_.record || !hooks_.tick) return;
    headless::ScriptEntry e;
    e.op = headless::ScriptOp::Answer;
    e.dialog = kind;
    e.answerButton = button;
    e.cancel = cancel;
    e.bytes = text;
    hooks_.record(hooks_.tick(), headless::formatUserAction(e));
}

// The result points at taken_, which the next await overwrites; null means a quit is queued.
const headless::ScriptEntry* ReplayedDialogs::await(DialogKind kind, const std::string& what) {
    const int64_t opened = hooks_.tick ? hooks_.tick() : 0;
    for (;;) {
        // Entries for other kinds of dialog stay queued in their order.
        const auto found = std::find_if(pending_.begin(), pending_.end(), [&](const auto& e) { return e.dialog == kind; });
        if (found != pending_.end()) {
            taken_ = *found;
            pending_.erase(found);
            return &taken_;
        }
        // Tested after the search, so an answer already pending wins over a queued quit.
        if (hooks_.quitQueued && hooks_.quitQueued()) return nullptr;
        if (!hooks_.ahead || !hooks_.ahead() || !hooks_.passTick)
            fail("the " + what + " opened at tick " + std::to_string(opened) +
                 " got no answer: the recording has no answer line left for it");
        hooks_.passTick();
    }
}

int32_t ReplayedDialogs::messageBox(const MessageBoxRequest& r) {
    if (!replaying_) {
        const ShownDialog shown(window_);
        const int32_t result = shown_.messageBox(r);
        record(DialogKind::Message, result, false, {});
        return result;
    }
    const int32_t set = std::clamp(r.buttons, 0, 5);
    const int32_t count = kMessageButtonCounts[set];
    const int32_t* results = kMessageButtonResults[set];
    // defaultButton counts from 1: with three buttons, 2 gives results[1], while 0 is clamped to
    // the first and 9 to the last.
    const int32_t defaultResult = results[std::clamp(r.defaultButton, 1, count) - 1];
    const headless::ScriptEntry* a = await(DialogKind::Message, "message box");
    int32_t result = results[count - 1];  // the run ends: as the last button (Esc or closing)
    if (a) {
        result = a->answerButton == 0 ? defaultResult : a->answerButton;
        if (std::find(results, results + count, result) == results + count)
            fail("line " + std::to_string(a->line) + " of the recording answers " + kButtonNames[result] +
                 ", which the message box does not show");
    }
    record(DialogKind::Message, result, false, {});
    return result;
}

bool ReplayedDialogs::inputText(const InputDialogRequest& r, std::string& out) {
    if (!replaying_) {
        const ShownDialog shown(window_);
        const bool ok = shown_.inputText(r, out);
        record(DialogKind::Input, 0, !ok, out);
        return ok;
    }
    const headless::ScriptEntry* a = await(DialogKind::Input, "input dialog");
    // A queued quit counts as cancelling, and out stays untouched.
    if (!a || a->cancel) {
        record(DialogKind::Input, 0, true, {});
        return false;
    }
    // The text itself is recorded below, even where the entry only said to keep the initial text.
    out = a->keepText ? r.initialText : a->bytes;
    record(DialogKind::Input, 0, false, out);
    return true;
}

std::string ReplayedDialogs::chooseFile(const FileDialogRequest& r) {
    if (!replaying_) {
        const ShownDialog shown(window_);
        const std::string chosen = shown_.chooseFile(r);
        record(DialogKind::File, 0, chosen.empty(), chosen);
        return chosen;
    }
    const headless::ScriptEntry* a = await(DialogKind::File, std::string(r.save ? "save" : "open") + " dialog");
    // An empty name means cancelled, for the caller and the record alike.
    const std::string chosen = a && !a->cancel ? a->bytes : std::string();
    record(DialogKind::File, 0, chosen.empty(), chosen);
    return chosen;
}

}  // namespace kesto::platform::desktop
