// The out-of-memory report in the current language.
#include "host/out_of_memory.h"

#include <cstdio>

#include "host/code_page.h"
#include "host/exit.h"
#include "host/locale.h"

namespace kesto::mem {
namespace {

// Converts the current language's memory caption and text to UTF-8 in stack buffers, passes them
// to the installed reporter and then exits, so the process ends even when the reporter returns.
ExhaustionReporter g_reporter = writeExhaustionToStderr;

}  // namespace

void setExhaustionReporter(ExhaustionReporter reporter) {
    // Null selects the default here, so reportExhaustion can call g_reporter without a check.
    g_reporter = reporter ? reporter : writeExhaustionToStderr;
}

void writeExhaustionToStderr(const char* captionUtf8, const char* textUtf8) {
    std::fprintf(stderr, "%s: %s\n", captionUtf8, textUtf8);
}

void reportExhaustion() {
    const host::LanguageRow& row = host::currentLanguage();
    char caption[256];
    char text[512];
    host::codePageToUtf8(row.memoryCaption, row.textCodePage, caption, sizeof caption);
    host::codePageToUtf8(row.memoryText, row.textCodePage, text, sizeof text);
    g_reporter(caption, text);
    host::exitRuntime(host::kExitMemory);
}

}  // namespace kesto::mem
