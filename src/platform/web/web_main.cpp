// The WebAssembly run-time's entry. The page has written the program's
// container into the root folder under its own name and mounted /kesto,
// where the data files live; its arguments are --program FILE, run options
// (--seed, --clock, --screen and those of platform/run_options.h), then "--"
// and the program's own arguments.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/program_runner.h"
#include "container/reader.h"
#include "host/exit.h"
#include "platform/backend.h"
#include "platform/web/web_backend.h"
#include "platform/web/web_console.h"
#include "platform/web/web_fonts.h"
#include "platform/web/web_glue.h"
#include "values/unicode/unicode_chars.h"

namespace {

constexpr const char* kDefaultProgramFile = "/program.kesprg";
// Drive C and the current folder live in the browser's storage (kesto-page.js).
constexpr const char* kDrives = "C=/kesto/drive_c";
constexpr int kExitBadContainer = 251;
constexpr int kExitBadOptions = 2;

using kesto::values::unicode::Order;

Order browserCollation(const char16_t* a, int32_t an, const char16_t* b, int32_t bn, const char* locale) {
    switch (kesto_web_collate(a, an, b, bn, locale)) {
        case -1: return Order::Less;
        case 0: return Order::Equal;
        case 1: return Order::Greater;
        default: return Order::Unknown;
    }
}

int fail(int code, const std::string& message) {
    std::fprintf(stderr, "kesto: %s\n", message.c_str());
    kesto_web_ended(code);
    return code;
}

void finishBackend() { kesto::platform::web::webBackend().finish(); }

// --seed and --clock go where the run-time reads them; the rest are run options.
bool takeArguments(int argc, char** argv, std::string& programFile, kesto::platform::RunOptions& options,
                   std::vector<std::string>& programArgs, std::string& error) {
    std::vector<std::string> runArgs;
    int i = 1;
    for (; i < argc && std::string(argv[i]) != "--"; ++i) {
        const std::string a = argv[i];
        if (a == "--program" && i + 1 < argc) {
            programFile = argv[++i];
        } else if ((a == "--seed" || a == "--clock") && i + 1 < argc) {
            ::setenv(a == "--seed" ? "KESTO_SEED" : "KESTO_CLOCK", argv[++i], 1);
        } else {
            runArgs.push_back(a);
        }
    }
    for (++i; i < argc; ++i) programArgs.emplace_back(argv[i]);
    return kesto::platform::parseRunOptions(runArgs, options, error);
}

}  // namespace

int main(int argc, char** argv) {
    kesto::platform::RunOptions platformOptions;
    kesto::app::RunOptions options;
    std::string programFile = kDefaultProgramFile, error;
    if (!takeArguments(argc, argv, programFile, platformOptions, options.arguments, error))
        return fail(kExitBadOptions, error);

    static std::vector<uint8_t> bytes;  // the loaded program points into it for the whole run
    std::ifstream in(programFile, std::ios::binary);
    if (!in) return fail(kExitBadContainer, programFile + ": no program");
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    static kesto::container::ContainerView view;
    if (!view.parse(bytes, error)) return fail(kExitBadContainer, "program: " + error);

    ::setenv("KESTO_DRIVES", kDrives, 0);
    kesto::platform::web::useWebFonts();
    kesto::values::unicode::setCollator(&browserCollation);
    kesto::platform::setConsole(&kesto::platform::web::panelConsole());
    kesto::platform::web::WebBackend& web = kesto::platform::web::webBackend();
    if (!web.start(platformOptions, error)) return fail(kExitBadOptions, error);
    kesto::platform::setBackend(&web);
    kesto::host::addExitHook(kesto::host::ExitPhase::BeforeMemory, &finishBackend);
    options.programPath = programFile;  // the window's title comes from its name
    options.commandLineGiven = true;
    kesto::app::runProgram(view, options);
}
