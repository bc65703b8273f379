/*
 * Answers the program's message boxes, input dialogs and file choosers from queued script entries,
 * with no user present. Each dialog first builds its log line, then blocks in await, and last
 * appends the outcome and writes the line. Waiting moves the shared event clock forward, so ticks
 * pass and hooks may run inside a dialog call. A dialog without a usable answer ends the process
 * through fail, whereas a queued quit makes it return as if dismissed.
 */
#include "platform/headless/headless_dialogs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "host/exit.h"
#include "platform/headless/headless_backend.h"
#include "platform/quoted_bytes.h"

namespace kesto::platform::headless {
namespace {

// Indexed by button result, so 1 is OK and 7 is No. Slot 0 stays blank because an answer of 0
// stands for the default button.
const char* const kButtonNames[8] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
const char* const kIconNames[5] = {"none", "stop", "question", "exclamation", "information"};

std::string quote(const std::string& s) { return platform::quotedBytes(s); }

const char* kindName(DialogKind k) {
    switch (k) {
        case DialogKind::Message: return "message";
        case DialogKind::Input: return "input";
        case DialogKind::File: return "file";
    }
    return "";
}

std::string buttonList(const MessageBoxRequest& r) {
    std::string s;
    for (int32_t i = 0; i < kMessageButtonCounts[r.buttons]; ++i) s += std::string(i ? "," : "") + kButtonNames[kMessageButtonResults[r.buttons][i]];
    return s;
}

}  // namespace

bool HeadlessDialogs::reset(const std::string& logPath, std::string& error) {
    pending_.clear();
    logPath_ = logPath;
    if (logPath_.empty()) return true;
    // Started empty now, so that a run showing no dialog does not leave the
    // lines of an earlier run behind.
    errno = 0;
    if (std::ofstream(logPath_, std::ios::trunc | std::ios::binary)) return true;
    error = logPath_ + ": cannot write: " + std::strerror(errno ? errno : EIO);
    // With the path cleared, log() returns at once for the rest of the run.
    logPath_.clear();
    return false;
}

void HeadlessDialogs::log(const std::string& line) {
    if (logPath_.empty()) return;
    // The temporary stream closes at the end of the statement, so each line has left the stream's
    // buffer before a later fail() ends the process.
    std::ofstream(logPath_, std::ios::app | std::ios::binary) << line << '\n';
}

// Callers log a dialog's own line only once its answer is accepted, so here the log gets this
// message in its place.
void HeadlessDialogs::fail(const std::string& message) {
    log(message);
    std::fprintf(stderr, "kesto: %s\n", message.c_str());
    host::exitRuntime(kExitUnansweredDialog);
}

const ScriptEntry* HeadlessDialogs::await(DialogKind kind, const std::string& what) {
    // Kept because the loop moves the tick on, while the failure message names the tick of
    // opening.
    const int64_t opened = backend_.tick();
    for (;;) {
        // Answers of other kinds stay queued in their order. This search precedes the quit test,
        // so an answer already given wins over a quit waiting in the same tick.
        const auto found = std::find_if(pending_.begin(), pending_.end(), [&](const ScriptEntry& e) { return e.dialog == kind; });
        if (found != pending_.end()) {
            // Copied out before the erase destroys the queue's entry. The returned pointer is good
            // until the next await overwrites taken_.
            taken_ = *found;
            pending_.erase(found);
            return &taken_;
        }
        if (backend_.headlessEvents().quitQueued()) return nullptr;
        if (!backend_.scriptAhead())
            fail("the " + what + " opened at tick " + std::to_string(opened) +
                 " got no answer: the event script has no 'answer " + kindName(kind) + "' line left");
        backend_.headlessEvents().advance();  // the user takes a tick to answer
    }
}

int32_t HeadlessDialogs::messageBox(const MessageBoxRequest& r) {
    const int32_t count = kMessageButtonCounts[std::clamp(r.buttons, 0, 5)];
    const int32_t* results = kMessageButtonResults[std::clamp(r.buttons, 0, 5)];
    // defaultButton counts from 1: with three buttons, 2 picks results[1], and 0 is raised to 1
    // and picks results[0].
    const int32_t defaultResult = results[std::clamp(r.defaultButton, 1, count) - 1];
    std::string line = "tick " + std::to_string(backend_.tick()) + ": message box " + quote(r.caption) + " text " +
                       quote(r.text) + " buttons " + buttonList(r) + " default " + kButtonNames[defaultResult] +
                       " icon " + kIconNames[int(r.icon)];
    const ScriptEntry* a = await(DialogKind::Message, "message box " + quote(r.caption));
    int32_t result = results[count - 1];  // the run ends: as the last button (Esc or closing)
    if (a) {
        result = a->answerButton == 0 ? defaultResult : a->answerButton;
        // The script may only press a button that this box shows.
        if (std::find(results, results + count, result) == results + count)
            fail("line " + std::to_string(a->line) + " of the event script answers " + kButtonNames[result] +
                 ", but the message box " + quote(r.caption) + " shows " + buttonList(r));
    }
    log(line + " -> " + kButtonNames[result]);
    return result;
}

bool HeadlessDialogs::inputText(const InputDialogRequest& r, std::string& out) {
    // The headless dialog frame is that of a program window: 4 pixels and a
    // 22-pixel title bar.
    const int32_t w = r.client.width + 8, h = r.client.height + 30;
    // Centres the whole frame, not the client area. A 200x100 client gives a 208x130 frame; over a
    // rectangle at 100,50 of 640x480 it lands at 316,225.
    const int32_t x = r.centreOn.left + (r.centreOn.width() - w) / 2, y = r.centreOn.top + (r.centreOn.height() - h) / 2;
    std::string line = "tick " + std::to_string(backend_.tick()) + ": input dialog at " + std::to_string(x) + "," +
                       std::to_string(y) + " size " + std::to_string(w) + "x" + std::to_string(h) + " " + quote(r.caption) + " lines " +
                       quote(r.line1) + " " + quote(r.line2) + " " + quote(r.line3) + " initial " +
                       quote(r.initialText) + " buttons " + quote(r.okText) + "," + quote(r.cancelText);
    const ScriptEntry* a = await(DialogKind::Input, "input dialog " + quote(r.caption));
    // On cancel or quit, out keeps the caller's value.
    if (!a || a->cancel) {
        log(line + " -> cancel");
        return false;
    }
    out = a->keepText ? r.initialText : a->bytes;
    log(line + " -> ok " + quote(out));
    return true;
}

std::string HeadlessDialogs::chooseFile(const FileDialogRequest& r) {
    std::string line = "tick " + std::to_string(backend_.tick()) + ": " + (r.save ? "save" : "open") + " dialog title " +
                       (r.title.empty() ? std::string("(default)") : quote(r.title)) + " directory " +
                       quote(r.directory) + " name " + quote(r.fileName) + " extension " +
                       quote(r.defaultExtension) + " filters";
    // filterIndex counts from 1, so an index of 2 puts the star before the second filter.
    for (size_t i = 0; i < r.filters.size(); ++i)
        line += std::string(" ") + (int32_t(i) + 1 == r.filterIndex ? "*" : "") + std::to_string(i + 1) + ":" +
                quote(r.filters[i].description) + "=" + quote(r.filters[i].pattern);
    const ScriptEntry* a = await(DialogKind::File, std::string(r.save ? "save" : "open") + " dialog");
    if (!a || a->cancel) {
        log(line + " -> cancel");
        // An empty name tells the caller that nothing was chosen, whether by cancel or by the run
        // ending.
        return {};
    }
    log(line + " -> " + quote(a->bytes));
    return a->bytes;
}

}  // namespace kesto::platform::headless
