// The Windows backend: start-up, screenshots and the run limit by the real
// ticks, and the out-of-memory message box.
#include "platform/win32/win32_backend.h"

#include <cstdio>

#include "host/out_of_memory.h"
#include "platform/headless/png_writer.h"
#include "platform/run_schedule.h"
#include "platform/win32/acm_decoder.h"

namespace kesto::platform::win32 {
namespace {

// Memory is gone: a modal box with the error icon; the texts come as UTF-8.
void reportExhaustionInBox(const char* captionUtf8, const char* textUtf8) {
    mem::writeExhaustionToStderr(captionUtf8, textUtf8);
    wchar_t caption[256], text[1024];
    if (!MultiByteToWideChar(CP_UTF8, 0, captionUtf8, -1, caption, 256)) caption[0] = 0;
    if (!MultiByteToWideChar(CP_UTF8, 0, textUtf8, -1, text, 1024)) text[0] = 0;
    MessageBoxW(nullptr, text, caption, MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

Win32Backend& win32Backend() {
    static Win32Backend backend;
    return backend;
}

}  // namespace

Win32Backend::Win32Backend() : audio_(soundDevice_, musicDevice_, &acmDecoder()) {
    controls_.setPoster([this](const Event& e) { events_.post(e); });
    events_.setKeyFilter([this](MSG& msg) { return controls_.keyMessage(msg); });
    events_.setHooks({[this](int64_t t) { tickEnding(t); }, [this](int64_t t) { tickBegun(t); }});
}

AudioDecoder* Win32Backend::audioDecoder() { return &acmDecoder(); }

Backend* startWin32Backend(const RunOptions& options, std::string& error) {
    Win32Backend& b = win32Backend();
    return b.configure(options, error) ? &b : nullptr;
}

bool Win32Backend::configure(const RunOptions& options, std::string& error) {
    if (!options.script.empty()) {
        error = "an event script needs the headless backend (--headless)";
        return false;
    }
    if (!options.record.empty() || !options.replay.empty()) {
        error = "recording and replay need the headless backend on Windows";
        return false;
    }
    options_ = options;
    sortScreenshots(options_.screenshots);
    nextScreenshot_ = 0;
    finished_ = false;
    audio_.configure(options.recordAudio);
    mem::setExhaustionReporter(&reportExhaustionInBox);
    return true;
}

void Win32Backend::tickBegun(int64_t tick) { closeAtTickLimit(options_.maxTicks, tick, events_, kMainWindowHandle); }

void Win32Backend::tickEnding(int64_t tick) {
    takeDueScreenshots(options_.screenshots, nextScreenshot_, tick,
                       [this](const std::string& file) { takeScreenshot(file); });
}

bool Win32Backend::saveScreenshot(const std::string& path, std::string& error) {
    std::vector<PaletteEntry> pixels;
    Size size;
    if (!window_.readClient(pixels, size)) {
        error = "the client area cannot be read";
        return false;
    }
    return headless::writePng(path, size.width, size.height, pixels, error);
}

void Win32Backend::takeScreenshot(const std::string& path) {
    std::string error;
    if (!saveScreenshot(path, error)) std::fprintf(stderr, "kesto: screenshot not written: %s\n", error.c_str());
}

void Win32Backend::finish() {
    if (finished_) return;
    finished_ = true;
    tickEnding(events_.tick());  // the current tick ends with the run
    for (size_t i = nextScreenshot_; i < options_.screenshots.size(); ++i)
        std::fprintf(stderr, "kesto: %s\n", missedScreenshotMessage(options_.screenshots[i], events_.tick()).c_str());
    nextScreenshot_ = options_.screenshots.size();
    if (!options_.screenshotAtExit.empty()) takeScreenshot(options_.screenshotAtExit);
    std::string error;
    if (!audio_.finish(error)) std::fprintf(stderr, "kesto: audio recording not written: %s\n", error.c_str());
}

}  // namespace kesto::platform::win32
