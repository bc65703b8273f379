// `kesto build SOURCE -o OUT [--rel]`, `kesto build --embed SOURCE -o
// PROGRAM` and `kesto build --web SOURCE -o SITE`: assembles a program
// source into a container, into a stand-alone executable made from the
// kesto-runtime beside this tool (kesto-runtime.exe with --target windows),
// or into a web site with the web run-time.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <span>

#include "asm/assembler.h"
#include "asm/compile_check.h"
#include "app/web_site.h"
#include "cli.h"
#include "container/embed.h"
#include "host/atomic_file.h"

namespace kesto::app {
namespace {

int runBuild(const std::vector<std::string>& args);
const Command kBuild{"build", "build [--rel] [--embed [--target linux|windows] | --web] [--werror] SOURCE -o OUT",
                     "assemble a .kes source into a container (an executable with --embed, a web site with --web)",
                     runBuild,
                     "Assets (PNG, WAV, MIDI, map files) are read relative to SOURCE. OUT is\n"
                     "written whole or not at all: a failed build leaves it as it was.\n"
                     "\n"
                     "  -o OUT       the container (.kesprg) or executable to write\n"
                     "  --embed      write a stand-alone executable: a copy of the kesto-runtime\n"
                     "               beside this tool, carrying the program\n"
                     "  --target T   with --embed: linux (the default) or windows, a 32-bit\n"
                     "               Windows program made from kesto-runtime.exe, found in\n"
                     "               $KESTO_WINDOWS_RUNTIME, beside this tool or in\n"
                     "               ../share/kesto from it\n"
                     "  --web        write OUT as a folder for any static web server: the web\n"
                     "               run-time and the program (try it with `kesto serve OUT`)\n"
                     "  --rel        write a \"REL\" container, its texts scrambled\n"
                     "  --werror     treat warnings about dropped elements as errors\n"};
KESTO_COMMAND(kBuild);

std::filesystem::path runtimeBesideTool() {
    // The error_code overload reports an unreadable link through ec instead of throwing; the
    // fallback is then a bare relative name.
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("kesto-runtime") : self.parent_path() / "kesto-runtime";
}

// The compile check's diagnostics; an exit code other than kExitOk when
// they stop the build.
int reportCheck(const kasm::CompileReport& check, const std::string& source, const std::string& text, bool werror) {
    std::fputs(kasm::formatCompileReport(check, source, text).c_str(), stderr);
    if (!check.errors.empty()) return kExitSourceErrors;
    if (werror && !check.warnings.empty()) return fail(kExitWarnings, "warnings treated as errors (--werror)");
    return kExitOk;
}

// A container goes to the temporary file beside OUT before the compile
// check, which reads it back from there: the check does not hold a second
// copy, and once the program is loaded the pages read are let go, so the
// compiled program does not stack on top of them. OUT is replaced only
// after a clean check, and messages and exit codes come as if the check ran
// first. A device or a pipe (written in place) or a directory is only
// opened after the check, as before.
int checkAndWrite(kasm::AssembleResult& r, const std::string& source, const std::string& text, const std::string& out,
                  bool werror) {
    std::error_code ec;
    const auto kind = std::filesystem::status(out, ec).type();
    const bool replaced = kind == std::filesystem::file_type::regular || kind == std::filesystem::file_type::not_found;
    host::AtomicFile file;
    std::string error;
    const bool early = replaced && file.open(out, error) && file.write(r.container.data(), r.container.size(), error);
    std::span<const uint8_t> bytes = r.container;
    if (const auto mapped = early ? file.mapWritten() : std::span<const uint8_t>(); mapped.size() == bytes.size() &&
                                                                                   !mapped.empty()) {
        bytes = mapped;
        std::vector<uint8_t>().swap(r.container);
    }
    const kasm::CompileReport check = kasm::checkCompile(bytes, std::move(r.programPositions), [&] {
        file.dropResident();
    });
    if (const int code = reportCheck(check, source, text, werror); code != kExitOk) return code;
    if (replaced && !early) return fail(kExitUnreadable, error);
    if (!early) return host::writeFileAtomically(out, r.container, error) ? kExitOk : fail(kExitUnreadable, error);
    return file.commit(error) ? kExitOk : fail(kExitUnreadable, error);
}

// Where the container is written as it is put together (open), and what is
// made of it once checked (finish: OUT itself, an executable or a web site,
// read from the file; kExitOk or the failure's code).
struct Streamed {
    std::function<bool(host::AtomicFile&, std::string&)> open;
    std::function<int(host::AtomicFile&, std::span<const uint8_t>)> finish;
};

// The container is written to a temporary file beside OUT as it is put
// together, and the compile check reads it back mapped from there, letting
// go of the pages it has read as it goes: neither the container nor the
// program's tables are ever held whole, and what is made of it copies it
// from the mapping a piece at a time. kExitOk - 1 when the file cannot be
// made or mapped: the caller builds in memory then, and says what went wrong.
constexpr int kNotStreamed = kExitOk - 1;
// The source is let go of while checking: it is read again for the lines
// the diagnostics quote, if there are any.
int streamAndCheck(const std::string& source, std::string& text, const kasm::AssembleOptions& options, bool werror,
                   const Streamed& how) {
    host::AtomicFile file;
    std::string error;
    bool opened = false;
    const container::ContainerBuilder::Sink write = [&](std::span<const uint8_t> piece) {
        if (!opened && !(opened = how.open(file, error))) return false;
        return file.write(piece.data(), piece.size(), error);
    };
    kasm::AssembleResult r = kasm::assembleSource(text, source, options, write);
    if (!r.ok()) {
        std::fputs(kasm::formatErrors(r, source, text).c_str(), stderr);
        return kExitSourceErrors;
    }
    const std::span<const uint8_t> mapped = r.written ? file.mapWritten() : std::span<const uint8_t>();
    if (mapped.empty()) return kNotStreamed;
    std::string().swap(text);
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    const kasm::CompileReport check = kasm::checkCompile(mapped, std::move(r.programPositions), [&] {
        file.dropResident();
    });
    if (!check.clean() && !readInputFile(source, text, error)) text.clear();
    if (const int code = reportCheck(check, source, text, werror); code != kExitOk) return code;
    file.dropResident();
    return how.finish(file, mapped);
}

// A file OUT that is replaced (or new) is the file the container is
// streamed to. A device or a pipe (written in place) or a directory is
// written from memory after the check, as before.
bool replacesFile(const std::string& out) {
    std::error_code ec;
    const auto kind = std::filesystem::status(out, ec).type();
    return kind == std::filesystem::file_type::regular || kind == std::filesystem::file_type::not_found;
}

Streamed intoContainer(const std::string& out) {
    return {[&out](host::AtomicFile& file, std::string& error) { return file.open(out, error); },
            [](host::AtomicFile& file, std::span<const uint8_t>) {
                std::string error;
                return file.commit(error) ? kExitOk : fail(kExitUnreadable, error);
            }};
}

// The container's file lies beside the executable and is dropped after it.
Streamed intoExecutable(const std::filesystem::path& runtime, const std::string& out) {
    return {[&out](host::AtomicFile& file, std::string& error) { return file.openScratch(out, error); },
            [runtime, &out](host::AtomicFile& file, std::span<const uint8_t> container) {
                std::string error;
                const bool written = container::embedContainerFile(runtime.string(), container, out, error,
                                                                   [&] { file.dropResident(); });
                return written ? kExitOk : fail(kExitUnreadable, error);
            }};
}

// The site's folder, or the first folder above it that is missing: the
// container's file goes beside it, into a folder that is there, since the
// site's folders are made only after a clean check.
std::string besideSite(std::string site) {
    while (site.size() > 1 && site.back() == '/') site.pop_back();
    std::filesystem::path at = site;
    std::error_code ec;
    while (at.has_relative_path() && at.has_parent_path() && !std::filesystem::exists(at.parent_path(), ec))
        at = at.parent_path();
    return at.string();
}

Streamed intoWebSite(const std::string& webRuntime, const std::string& source, const std::string& site) {
    const std::string beside = besideSite(site);
    return {[beside](host::AtomicFile& file, std::string& error) { return file.openScratch(beside, error); },
            [&webRuntime, &source, &site](host::AtomicFile& file, std::span<const uint8_t> container) {
                std::string error;
                const bool written = writeWebSite(webRuntime, container, source, site, error,
                                                  [&] { file.dropResident(); });
                return written ? kExitOk : fail(kExitUnreadable, error);
            }};
}

// The Windows run-time; empty when none is there.
std::filesystem::path windowsRuntime() {
    if (const char* given = std::getenv("KESTO_WINDOWS_RUNTIME"); given && *given) return given;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (const auto& candidate : {self.parent_path() / "kesto-runtime.exe",
                                  self.parent_path().parent_path() / "share" / "kesto" / "kesto-runtime.exe"})
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    return {};
}

int runBuild(const std::vector<std::string>& args) {
    std::string source, out;
    std::string target = "linux";
    bool rel = false, embed = false, web = false, werror = false, targetGiven = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--rel") rel = true;
        else if (args[i] == "--embed") embed = true;
        else if (args[i] == "--web") web = true;
        else if (args[i] == "-o") {
            if (i + 1 >= args.size()) return usageError(kBuild, "-o needs a FILE");
            out = args[++i];
        }
        else if (args[i] == "--target") {
            if (i + 1 >= args.size()) return usageError(kBuild, "--target needs linux or windows");
            target = args[++i];
            targetGiven = true;
            if (target != "linux" && target != "windows")
                return usageError(kBuild, "unknown target '" + target + "' (linux or windows)");
        }
        else if (args[i] == "--werror") werror = true;
        else if (!args[i].empty() && args[i][0] == '-') return usageError(kBuild, "unknown option '" + args[i] + "'");
        else if (source.empty()) source = args[i];
        else return usageError(kBuild, "unexpected argument '" + args[i] + "'");
    }
    if (source.empty()) return usageError(kBuild, "build needs a SOURCE");
    if (out.empty()) return usageError(kBuild, "build needs -o OUT");
    if (embed && web) return usageError(kBuild, "--embed and --web cannot be combined");
    if (targetGiven && !embed) return usageError(kBuild, "--target goes with --embed");
    std::filesystem::path runtime = runtimeBesideTool();
    if (embed && target == "windows") {
        runtime = windowsRuntime();
        if (runtime.empty())
            return fail(kExitUnreadable, "no Windows run-time (kesto-runtime.exe) beside this tool or in "
                                         "../share/kesto; set KESTO_WINDOWS_RUNTIME to its path");
    }
    std::string webRuntime, error;
    if (web && (webRuntime = findWebRuntime(error)).empty()) return fail(kExitUnreadable, error);

    std::string text;
    if (!readInputFile(source, text, error)) return fail(kExitUnreadable, error);
    kasm::AssembleOptions options;
    options.rel = rel;
    std::optional<Streamed> streamed;
    if (web) {
        std::error_code ec;
        const auto kind = std::filesystem::status(out, ec).type();
        if (kind == std::filesystem::file_type::directory || kind == std::filesystem::file_type::not_found)
            streamed = intoWebSite(webRuntime, source, out);
    } else if (replacesFile(out)) {
        streamed = embed ? intoExecutable(runtime, out) : intoContainer(out);
    }
    if (streamed) {
        if (const int code = streamAndCheck(source, text, options, werror, *streamed); code != kNotStreamed)
            return code;
    }
    kasm::AssembleResult r = kasm::assembleSource(text, source, options);
    if (!r.ok()) {
        std::fputs(kasm::formatErrors(r, source, text).c_str(), stderr);
        return kExitSourceErrors;
    }
    if (!embed && !web) return checkAndWrite(r, source, text, out, werror);
    const kasm::CompileReport check = kasm::checkCompile(r.container, std::move(r.programPositions), {});
    if (const int code = reportCheck(check, source, text, werror); code != kExitOk) return code;
    // Both write beside OUT and rename: a failure leaves OUT as it was.
    if (web) return writeWebSite(webRuntime, r.container, source, out, error) ? kExitOk : fail(kExitUnreadable, error);
    const bool written = container::embedContainerFile(runtime.string(), r.container, out, error);
    return written ? kExitOk : fail(kExitUnreadable, error);
}

}  // namespace
}  // namespace kesto::app
