// Output files that are never left half-written: the bytes go to a
// temporary file beside the target, which is renamed over the target only
// once everything is written and on disk. Until then, and after any failure,
// the target is exactly what it was (or still absent), and the temporary
// file is gone. For every file the tools write: containers, executables,
// sources, screenshots, recordings.
//
// A target that is a device or a pipe (/dev/null, /dev/stdout, a FIFO) is
// written in place: it cannot be replaced, and replacing it would remove
// it. A directory is refused. A symbolic link is followed, so the file it
// names is replaced and the link stays.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kesto::host {

class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();  // discards what was written unless committed

    // mode: permission bits of a new file (less the umask); a file that is
    // replaced keeps its own, plus the execute bits of mode.
    bool open(const std::string& path, std::string& error, unsigned mode = 0666);
    // A temporary file beside path (named after it) that is never renamed
    // into place: what is read back before the real output is written from
    // it. path itself is not looked at; commit refuses.
    bool openScratch(const std::string& path, std::string& error);
    bool write(const void* data, std::size_t size, std::string& error);
    // data in pieces of piece bytes, afterEach (when given) called after
    // each: a mapped source lets go of the pages written so far.
    bool writeInPieces(std::span<const uint8_t> data, std::size_t piece, const std::function<void()>& afterEach,
                       std::string& error);
    // Flushes to disk and renames the file into place.
    bool commit(std::string& error);
    void discard();

    // What was written so far, mapped read-only from the temporary file:
    // read back before the commit without a copy in memory. Empty when
    // writing in place or when the file cannot be mapped. Valid until
    // commit or discard.
    std::span<const uint8_t> mapWritten();
    // Lets go of the mapped pages read so far; they are read again from the
    // file when touched.
    void dropResident();

private:
    void unmap();
    bool createTemporary(const std::string& beside, unsigned perms, std::string& error);
    bool failed(std::string& error, const char* what, int code);
    std::string shown_;      // the path as given, for messages
    std::string target_;     // the file that is replaced
    std::string temporary_;  // empty when writing in place
    int fd_ = -1;
    bool scratch_ = false;
    std::size_t written_ = 0;
    void* map_ = nullptr;
    std::size_t mapSize_ = 0;
};

// The whole of bytes as path. Errors are one line: "PATH: reason".
bool writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                         unsigned mode = 0666);

}  // namespace kesto::host
