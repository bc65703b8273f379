// The web backend: the headless state shown on the page and driven by the
// page's events.
#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "files/file_names.h"
#include "platform/web/web_dialogs.h"
#include "platform/web/web_glue.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_synth.h"
#include "values/code_page.h"

namespace kesto::platform::web {
namespace {

using headless::ScriptEntry;
using headless::ScriptOp;

// A program that computes without waiting still lets the page draw and take
// input this often.
constexpr double kTurnEveryMs = 40;

// The numbers are what kesto_web_next_input returns, counted from kNoInput = 0 to kControlAction =
// 11, so a kind inserted in the middle would shift the meaning of those after it.
enum InputKind : int32_t {
    kNoInput, kKeyDown, kKeyUp, kMouseMove, kButtonDown, kButtonUp, kDoubleDown, kPageResize, kFocus, kBlur, kClose,
    kControlAction  // x: the widget, y: what was done, button: the value, code: an edit's text
};

// Numbered as in the browser's MouseEvent.button. pullInput() calls this for every input, also
// those without a button, so any other number has to be accepted.
MouseButton buttonOf(int32_t b) {
    switch (b) {
        case 0: return MouseButton::Left;
        case 1: return MouseButton::Middle;
        case 2: return MouseButton::Right;
        default: return MouseButton::None;
    }
}

// A code point as a byte of the program's code page; 0 when it has none.
uint8_t codePageByte(int32_t cp) {
    if (cp <= 0) return 0;
    if (cp < 0x80) return uint8_t(cp);
    const values::codepage::Table* table = values::codepage::currentTable();
    if (!table || cp > 0xFFFF) return 0;
    const uint8_t b = table->byteOf(char16_t(cp));
    // A '?' from the table is taken as "no such character". The real question mark is below 0x80
    // and has already returned above, so it is not lost.
    return b == '?' ? 0 : b;
}

}  // namespace

// Input is pulled before each look at the inner queue, which is never asked to wait itself: the
// waiting is done in browserTurn(), where the page can run. An event that is ready is still
// returned after a due turn, so a program with a constant supply of events does not freeze the
// page.
bool WebEvents::next(Event& out, bool wait) {
    for (;;) {
        backend_.pullInput();
        if (inner_.next(out, false)) {
            if (backend_.turnDue()) backend_.browserTurn(0);
            return true;
        }
        if (!wait) return false;
        int32_t ms = 1000;  // input wakes the wait early
        if (inner_.timerRunning()) {
            using namespace std::chrono;
            const auto left = duration_cast<milliseconds>(inner_.deadline() - steady_clock::now()).count();
            // Sleeps no longer than the timer has left: 250 ms to go waits 250, a deadline already
            // past gives 0, and anything over a second is cut to 1000 and looked at again on the
            // next pass.
            ms = int32_t(std::clamp<int64_t>(left, 0, 1000));
        }
        backend_.browserTurn(ms);
    }
}

// A program may poll the timer in a loop without asking for events, so this call has to give the
// page its turn as well.
bool WebEvents::timerPending() {
    if (backend_.turnDue()) backend_.browserTurn(0);
    backend_.pullInput();
    return inner_.timerPending();
}

WebBackend::WebBackend()
    : headless_(headless::headlessBackend()),
      events_(headless_.headlessEvents(), *this),
      sound_(headless_.soundDevice(), 0),
      music_(*headless_.musicStream(), 1),
      audio_(sound_, music_, headless_.audioDecoder()) {
    setFluidSequencerFactory(&makeWebSynthSequencer);  // the one synthesizer of the browser build
}

// Built at the first call, which also registers the synthesizer factory, and kept for the life of
// the process.
WebBackend& webBackend() {
    static WebBackend backend;
    return backend;
}

// The options are taken by value because the real clock is forced on here, whatever the caller
// chose.
bool WebBackend::start(RunOptions options, std::string& error) {
    options.realClock = true;
    if (!headless_.configure(options, error)) return false;
    // Closed before audio_.configure(), which may switch music between the plain stream and the
    // recording one; SongSequencer, for one, asks for its stream at open and keeps it.
    sequencer_.close();
    audio_.configure(options.recordAudio);
    headless_.headlessWindow().setChangeObserver([this](const Rect& r) { showChange(r); });
    lastTurn_ = emscripten_get_now();
    return true;
}

void WebBackend::finish() {
    headless_.finish();
    std::string error;
    if (!audio_.finish(error)) std::fprintf(stderr, "kesto: audio recording not written: %s\n", error.c_str());
    // Comes last so that the recording written by audio_.finish() is already in place. A recording
    // that fails is reported on stderr and does not stop this step.
    kesto_web_sync_files();
}

Dialogs* WebBackend::dialogs() { return &pageDialogs(); }

bool WebBackend::turnDue() const { return emscripten_get_now() - lastTurn_ >= kTurnEveryMs; }

void WebBackend::browserTurn(int32_t ms) {
    // Texts go out before the wait, so the page has the current ones when it gets to draw.
    // lastTurn_ is read after it, so time spent waiting does not count towards the next turn.
    showTexts();
    kesto_web_wait(ms);
    lastTurn_ = emscripten_get_now();
}

// The changed rectangle of the client image, converted to RGBA.
void WebBackend::showChange(const Rect& r) {
    const headless::HeadlessWindow& w = headless_.headlessWindow();
    const Size client = w.clientSize();
    const std::vector<PaletteEntry>& image = w.image();
    const int32_t width = r.width(), height = r.height();
    // Holds the rectangle alone, rows packed without gaps: 10 by 5 pixels take 200 bytes. Nothing
    // is clipped here, so `r` must lie within the client image.
    rgba_.resize(size_t(width) * size_t(height) * 4);
    uint8_t* out = rgba_.data();
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const PaletteEntry* row = image.data() + ptrdiff_t(y) * client.width;
        for (int32_t x = r.left; x < r.right; ++x) {
            *out++ = row[x].red;
            *out++ = row[x].green;
            *out++ = row[x].blue;
            *out++ = 255;
        }
    }
    kesto_web_blit(rgba_.data(), r.left, r.top, width, height, client.width, client.height);
}

void WebBackend::showTexts() {
    controls_.show();
    const headless::HeadlessWindow& w = headless_.headlessWindow();
    // title_, status_ and statusShown_ remember what the page was last sent. This runs at every
    // turn, and without them the same texts would be converted and sent each time.
    if (w.title() != title_) {
        title_ = w.title();
        const std::string text = files::toSystemName(title_.data(), int32_t(title_.size()));
        kesto_web_set_text(0, text.data(), int32_t(text.size()), 1);
    }
    if (w.statusText() != status_ || w.statusVisible() != statusShown_) {
        status_ = w.statusText();
        statusShown_ = w.statusVisible();
        const std::string text = files::toSystemName(status_.data(), int32_t(status_.size()));
        kesto_web_set_text(1, text.data(), int32_t(text.size()), statusShown_);
    }
}

// A press can become two script entries, the key itself and then the character it types; a release
// is just the key. A code that keyForCode() does not know is dropped whole, with its character.
void WebBackend::takeKey(int32_t kind, const int32_t* fields, const char* code) {
    WebKey k;
    if (!keyForCode(code, k)) return;
    ScriptEntry e;
    e.op = kind == kKeyDown ? ScriptOp::KeyDown : ScriptOp::KeyUp;
    e.key = k.key;
    e.scanCode = k.scanCode;
    e.extended = k.extended;
    headless_.play(e);
    if (kind != kKeyDown) return;
    const uint8_t c = codePageByte(typedCharacter(code, fields[3], fields[4] != 0));
    if (c == 0) return;
    ScriptEntry chars;
    chars.op = ScriptOp::Chars;
    chars.bytes.assign(1, char(c));
    headless_.play(chars);
}

void WebBackend::pullInput() {
    int32_t fields[7];
    // Static and overwritten by each input, so takeKey() and controls_.act() must be done with the
    // text before the next one is fetched.
    static char code[4096];
    for (int32_t kind; (kind = kesto_web_next_input(fields, code, int32_t(sizeof code))) != kNoInput;) {
        ScriptEntry e;
        e.x = fields[0];
        e.y = fields[1];
        e.button = buttonOf(fields[2]);
        // Cases that `break` go on to headless_.play(e) below; those that `continue` have been
        // dealt with, or are unknown, and fetch the next input.
        switch (kind) {
            case kKeyDown:
            case kKeyUp: takeKey(kind, fields, code); continue;
            case kMouseMove: e.op = ScriptOp::MouseMove; break;
            case kButtonDown: e.op = ScriptOp::ButtonDown; break;
            case kButtonUp: e.op = ScriptOp::ButtonUp; break;
            case kDoubleDown: e.op = ScriptOp::DoubleDown; break;
            case kPageResize:
                e.op = ScriptOp::Resize;
                // A collapsed page can report 0; the window is kept at least 1 by 1.
                e.width = std::max(fields[0], 1);
                e.height = std::max(fields[1], 1);
                break;
            case kFocus: e.op = ScriptOp::FocusIn; break;
            case kBlur: e.op = ScriptOp::FocusOut; break;
            case kClose: e.op = ScriptOp::Close; break;
            case kControlAction: controls_.act(uint32_t(fields[0]), fields[1], fields[2], code); continue;
            default: continue;
        }
        headless_.play(e);
    }
}

}  // namespace kesto::platform::web
