// Locating and reading asset files named by a program source.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "asm/assets_bytes.h"

namespace kesto::assets {

// Turns an asset path as a source writes it into a file path, then loads that file whole into
// memory. Relative paths start from the directory of the source file, not the working directory.
// Importers call the two functions in that order and pass the path as written for error messages.
std::filesystem::path resolveAssetPath(const std::filesystem::path& sourceFile, std::string_view path) {
    std::filesystem::path p{std::string(path)};
    if (p.is_absolute()) return p;
    return sourceFile.parent_path() / p;
}

bool readAssetFile(const std::filesystem::path& file, std::string_view name, Bytes& out, AssetError& error) {
    out.clear();
    std::error_code ec;
    // The error_code form does not throw; a missing file falls through to fopen, whose errno gives
    // the reason.
    if (std::filesystem::is_directory(file, ec)) {
        error = detail::assetError(name, "is a directory, not a file");
        return false;
    }
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        error = detail::assetError(name, std::string("cannot open: ") + std::strerror(errno));
        return false;
    }
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
        // Checked before appending, so the buffer stays within the limit.
        if (out.size() + n > maxAssetFileSize) {
            error = detail::assetError(name, "file is larger than " + std::to_string(maxAssetFileSize >> 20) + " MB");
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
        // A short read means end of file or an error, and ferror tells them apart.
        if (n < sizeof chunk) {
            if (std::ferror(f)) {
                error = detail::assetError(name, "read error");
                ok = false;
            }
            break;
        }
    }
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

}  // namespace kesto::assets
