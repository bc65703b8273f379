// Reading a program file and finding and validating its container.
#include "container/program_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace kesto::container {

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    if (f.bad()) {
        error = path + ": cannot read";
        return false;
    }
    return true;
}

LoadStatus loadProgramBytes(std::vector<uint8_t> bytes, const std::string& name, ProgramFile& out,
                            std::string& error) {
    out.fileBytes = std::move(bytes);
    if (!findProgramSection(out.fileBytes, out.section, error)) {
        error = name + ": " + error;
        return LoadStatus::BadContainer;
    }
    if (!out.view.parse(out.container(), error)) {
        error = name + ": " + error;
        return LoadStatus::BadContainer;
    }
    return LoadStatus::Ok;
}

LoadStatus loadProgramFile(const std::string& path, ProgramFile& out, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes, error)) return LoadStatus::Unreadable;
    return loadProgramBytes(std::move(bytes), path, out, error);
}

}  // namespace kesto::container
