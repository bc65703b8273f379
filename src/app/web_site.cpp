/*
 * Turns a finished container into a folder that a web server can serve. findWebRuntime looks
 * through a few places for a folder with the complete run-time; writeWebSite takes such a folder,
 * creates the site folder and fills it: the page first, then the other run-time files, the fonts
 * and last the program. The program's file name is worked out once from the source name and used
 * for both page and file, so the page asks for exactly what is written. Failures come back as an
 * empty string or false, with a message in error.
 */
#include "app/web_site.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <span>

#include "host/atomic_file.h"

namespace kesto::app {
namespace {

namespace fs = std::filesystem;

// 2 << 20 is 2097152 bytes, the piece size given to writeInPieces.
constexpr std::size_t kProgramPiece = std::size_t(2) << 20;

// A folder counts only when it has all the files. The error_code form turns a missing folder into
// a plain no instead of an exception.
bool hasRuntime(const fs::path& dir) {
    std::error_code ec;
    for (const std::string& f : webRuntimeFiles())
        if (!fs::is_regular_file(dir / f, ec)) return false;
    return true;
}

}  // namespace

const std::vector<std::string>& webRuntimeFiles() {
    static const std::vector<std::string> files{"index.html", "kesto-page.js", "kesto-web.js", "kesto-web.wasm"};
    return files;
}

std::string findWebRuntime(std::string& error) {
    std::vector<fs::path> candidates;
    if (const char* env = std::getenv("KESTO_WEB_RUNTIME"); env && *env) candidates.emplace_back(env);
    std::error_code ec;
    // Where this link cannot be read, both install places are skipped. For /opt/k/bin/kesto they
    // are /opt/k/bin/web and /opt/k/share/kesto/web.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        candidates.push_back(self.parent_path() / "web");
        candidates.push_back(self.parent_path().parent_path() / "share" / "kesto" / "web");
    }
#ifdef KESTO_WEB_BUILD_DIR
    candidates.emplace_back(KESTO_WEB_BUILD_DIR);
#endif
    for (const fs::path& dir : candidates)
        if (hasRuntime(dir)) return dir.string();
    error = "no web run-time found (build it with scripts/web.sh, or set KESTO_WEB_RUNTIME to its folder)";
    return {};
}

namespace {

// The page names its program in the script tag; the run-time's own page
// names program.kesprg.
std::string pageFor(const std::string& page, const std::string& programFile) {
    static const std::string kDefault = "data-program=\"program.kesprg\"";
    std::string out = page;
    // A page without this exact text goes out unchanged.
    const size_t at = out.find(kDefault);
    if (at != std::string::npos) out.replace(at, kDefault.size(), "data-program=\"" + programFile + "\"");
    return out;
}

// A file name for the program that a URL and the page's file system take as it is.
std::string programFileFor(const std::string& source) {
    std::string stem = fs::path(source).stem().string();
    // Works byte by byte: "my game!.kes" gives my_game_.kesprg, and no quote mark can end the
    // page's attribute early. The cast keeps isalnum defined for bytes above 127.
    for (char& c : stem)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
    return (stem.empty() ? std::string("program") : stem) + ".kesprg";
}

}  // namespace

bool writeWebSite(const std::string& runtime, std::span<const uint8_t> container, const std::string& source,
                  const std::string& site, std::string& error, const std::function<void()>& released) {
    std::error_code ec;
    fs::create_directories(site, ec);
    if (ec) return error = site + ": cannot create: " + ec.message(), false;
    const std::string programFile = programFileFor(source);
    for (const std::string& f : webRuntimeFiles()) {
        if (f == "index.html") {
            std::ifstream in(fs::path(runtime) / f, std::ios::binary);
            const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const std::string out = pageFor(page, programFile);
            if (!in.good() && !in.eof()) return error = (fs::path(runtime) / f).string() + ": cannot read", false;
            if (!host::writeFileAtomically((fs::path(site) / f).string(),
                                           std::span(reinterpret_cast<const uint8_t*>(out.data()), out.size()), error))
                return false;
            continue;
        }
        fs::copy_file(fs::path(runtime) / f, fs::path(site) / f, fs::copy_options::overwrite_existing, ec);
        if (ec) return error = (fs::path(site) / f).string() + ": cannot write: " + ec.message(), false;
    }
    // The fonts of graphic text, where the run-time has them.
    const fs::path fonts = fs::path(runtime) / "fonts";
    if (fs::is_directory(fonts, ec)) {
        fs::copy(fonts, fs::path(site) / "fonts", fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (ec) return error = (fs::path(site) / "fonts").string() + ": cannot write: " + ec.message(), false;
    }
    host::AtomicFile program;
    // commit is reached only once writeInPieces has succeeded; the first step that fails ends the
    // chain.
    return program.open((fs::path(site) / programFile).string(), error) &&
           program.writeInPieces(container, kProgramPiece, released, error) && program.commit(error);
}

}  // namespace kesto::app
