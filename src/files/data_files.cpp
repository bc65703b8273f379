// The data-file state, the read window, the pending writes and the
// closing rules.
#include "files/data_files.h"
#include "host/posix_io.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "files/file_attributes.h"
#include "files/file_error.h"
#include "files/path_mapping.h"
#include "host/exit.h"
#include "host/memory.h"
#include "host/termination_signals.h"
#include "host/tick_work.h"

namespace kesto::files {
namespace {

// Puts one buffer in front of the read file and one in front of the write file, both opened lazily
// from the stored names. A read asks offsetInWindow for its byte and calls refillWindow on a miss,
// while large blocks go straight to readDirect. Writes gather in a single contiguous run beginning
// at pendingStart, which flushWrites sends out when a byte does not fit. Everything shares this
// one state, so closeDataFiles must run before a name changes: pending bytes belong to the old
// name.
struct DataFiles {
    values::Text readName;
    values::Text writeName;
    int32_t readPosition = 0;
    int32_t writePosition = 0;
    int readFd = -1;
    uint8_t* readBuffer = nullptr;
    int32_t readBufferStart = 0;
    int32_t readBufferValid = 0;
    int writeFd = -1;
    uint8_t* writeBuffer = nullptr;
    int32_t pendingStart = 0;
    int32_t pendingLength = 0;
    int32_t idleClose = 0;
    bool exitHookAdded = false;
};

DataFiles state;
DataFileSettings settings;

// Positions are 32-bit and wrap like the original's registers.
int32_t advanced(int32_t position, int32_t by) { return int32_t(uint32_t(position) + uint32_t(by)); }

uint8_t* windowBuffer() { return static_cast<uint8_t*>(mem::allocate(kWindowSize)); }

void closeAtExit() { closeDataFiles(); }

bool writeAllAt(int fd, const uint8_t* p, int32_t n, int32_t offset);

// A second terminating signal ends the process inside its handler: only the
// system call that puts the pending bytes where they belong.
void writePendingAtOnce() {
    if (state.writeFd >= 0 && state.writeBuffer && state.pendingLength > 0)
        writeAllAt(state.writeFd, state.writeBuffer, state.pendingLength, state.pendingStart);
}

// Adds the two exit hooks once, at the first successful open; later opens stop at the flag.
void noteOpened() {
    if (state.exitHookAdded) return;
    state.exitHookAdded = true;
    host::addExitHook(host::ExitPhase::BeforeMemory, &closeAtExit);
    host::addImmediateExitHook(&writePendingAtOnce);
}

int openExistingForReading(const values::Text& name) {
    const std::optional<std::string> path = mapToSystem(name);
    if (!path) return -1;
    // Opening a directory read-only succeeds, so the kind is checked on the descriptor afterwards.
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // a directory is no data file
        ::close(fd);
        return -1;
    }
    return fd;
}

int openForWritingByName(const values::Text& name) {
    const std::optional<std::string> path = mapToSystem(name);
    if (!path || isReadOnly(*path)) return -1;  // refused even to an administrator, as on Windows
    // Without O_TRUNC an existing file keeps its content, and writes replace only the bytes at
    // their positions.
    return ::open(path->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
}

bool openForWriting() {
    if (state.pendingLength == 0) state.pendingStart = state.writePosition;
    state.idleClose = kIdleTicks;
    host::tickWorkComing(host::kFilesWork);
    if (state.writeFd >= 0) return true;
    if (state.writeName.isEmpty()) {
        setFileError();
        return false;
    }
    state.writeFd = openForWritingByName(state.writeName);
    if (state.writeFd < 0) {
        setFileError();
        return false;
    }
    if (!state.writeBuffer) state.writeBuffer = windowBuffer();
    noteOpened();
    return true;
}

// Reads the window around readPosition.
void refillWindow() {
    // Position 20000 gives a window from 4640 up to 66080, so short steps back need no new read.
    // Position 5000 starts at 0.
    state.readBufferStart = state.readPosition > kWindowLookBack ? state.readPosition - kWindowLookBack : 0;
    state.readBufferValid = 0;
    if (state.readBufferStart < 0) {  // a wrapped position
        setFileError();
        return;
    }
    int32_t got = 0;
    // pread may deliver less than asked, so the loop goes on until the window is full or the file
    // ends. After an error, the bytes already read stay valid.
    while (got < kWindowSize) {
        const ssize_t r = ::pread(state.readFd, state.readBuffer + got, size_t(kWindowSize - got),
                                  off_t(state.readBufferStart) + got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            setFileError();
            break;
        }
        if (r == 0) break;
        got += int32_t(r);
    }
    state.readBufferValid = got;
}

// Offset of readPosition inside the window, or -1 when it lies outside.
int32_t offsetInWindow() {
    // Unsigned subtraction lets one comparison cover both sides: with the window at 4640, position
    // 4000 becomes 4294966656, far above any valid count.
    const uint32_t d = uint32_t(state.readPosition) - uint32_t(state.readBufferStart);
    return d < uint32_t(state.readBufferValid) ? int32_t(d) : -1;
}

bool writeAllAt(int fd, const uint8_t* p, int32_t n, int32_t offset) {
    // A position that wrapped below zero has no place in the file.
    if (offset < 0) return false;
    int32_t done = 0;
    while (done < n) {
        const ssize_t w = ::pwrite(fd, p + done, size_t(n - done), off_t(offset) + done);
        if (w < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as failure; otherwise the loop might never end.
        if (w <= 0) return false;
        done += int32_t(w);
    }
    return true;
}

// Fills the caller's memory without touching the window or the position; readBlock moves the
// position itself.
int32_t readDirect(uint8_t* destination, int32_t n) {
    int32_t got = 0;
    if (state.readPosition < 0) {
        setFileError();
        return 0;
    }
    while (got < n) {
        const ssize_t r = ::pread(state.readFd, destination + got, size_t(n - got), off_t(state.readPosition) + got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) setFileError();
        if (r <= 0) break;  // the end of the file is no error here
        got += int32_t(r);
    }
    return got;
}

}  // namespace

DataFileSettings& dataFileSettings() { return settings; }

const values::Text& readFileName() { return state.readName; }
const values::Text& writeFileName() { return state.writeName; }

void setReadFileName(const values::Text& name) {
    // Closing comes before the new name is stored, since the flush may have to open the write file
    // by its name.
    closeDataFiles();
    state.readPosition = 0;
    state.readName = name;
    state.readName.trimLeft();
    state.readName.trimRight();
}

void setWriteFileName(const values::Text& name) {
    closeDataFiles();
    state.writePosition = 0;
    state.writeName = name;
    state.writeName.trimLeft();
    state.writeName.trimRight();
}

int32_t readPosition() { return state.readPosition; }
int32_t writePosition() { return state.writePosition; }
// The window is left as it is: the next read finds out whether the new position still lies inside
// it.
void setReadPosition(int32_t position) { state.readPosition = position < 0 ? 0 : position; }
// Pending bytes stay where they are; the next writeByte decides whether the new position still
// fits their run.
void setWritePosition(int32_t position) { state.writePosition = position < 0 ? 0 : position; }

bool openForReading() {
    state.idleClose = kIdleTicks;
    host::tickWorkComing(host::kFilesWork);
    if (state.readFd >= 0) return true;
    if (state.readName.isEmpty()) {
        setFileError();
        return false;
    }
    state.readFd = openExistingForReading(state.readName);
    if (state.readFd < 0) {
        setFileError();
        return false;
    }
    if (!state.readBuffer) state.readBuffer = windowBuffer();
    state.readBufferValid = 0;
    noteOpened();
    return true;
}

int readDescriptor() { return state.readFd; }

uint8_t readByte() {
    if (!openForReading()) return 0;
    int32_t at = offsetInWindow();
    // One refill is enough: if the position is still outside afterwards, there is no byte to give.
    if (at < 0) {
        refillWindow();
        at = offsetInWindow();
    }
    state.readPosition = advanced(state.readPosition, 1);
    if (at < 0) {  // beyond the end of the file
        setFileError();
        return 0;
    }
    return state.readBuffer[at];
}

int32_t readBlock(void* destination, int32_t n) {
    if (!openForReading() || n <= 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    // A request of at least a whole window gains nothing from buffering and is read directly into
    // the destination.
    if (n >= kWindowSize) {
        const int32_t got = readDirect(out, n);
        state.readPosition = advanced(state.readPosition, n);
        return got;
    }
    int32_t copied = 0;
    // A refilled window offers up to 46080 bytes from the position on. The largest request here,
    // 61439 bytes, thus needs one round for the old window, one for 46080 bytes and one for the
    // rest; the limit of 4 leaves a spare.
    for (int round = 0; round < 4 && copied < n; ++round) {
        int32_t at = offsetInWindow();
        if (at >= 0) {
            const int32_t take = std::min(n - copied, state.readBufferValid - at);
            std::memcpy(out + copied, state.readBuffer + at, size_t(take));
            copied += take;
            state.readPosition = advanced(state.readPosition, take);
            if (copied == n) break;
        }
        refillWindow();
        if (state.readBufferValid == 0 || offsetInWindow() < 0) break;
    }
    return copied;
}

void writeByte(uint8_t b) {
    if (!openForWriting()) return;
    const uint32_t d = uint32_t(state.writePosition) - uint32_t(state.pendingStart);
    // The byte must overwrite the run or extend it by one. With a run of 5 bytes at 100, position
    // 102 overwrites and 105 appends, while 106 would leave a gap and 99 wraps to a huge distance;
    // both flush first. 0xEFFF is 61439, the last index of the buffer, and must change together
    // with kWindowSize.
    if (d > uint32_t(state.pendingLength) || d > 0xEFFF) {
        flushWrites();
        if (state.writeFd < 0) return;  // the flush could not reopen the file
        state.pendingStart = state.writePosition;
        state.writeBuffer[0] = b;
        state.pendingLength = 1;
    } else {
        state.writeBuffer[d] = b;
        // Only appending lengthens the run; overwriting inside it keeps the length.
        if (int32_t(d) + 1 > state.pendingLength) state.pendingLength = int32_t(d) + 1;
    }
    state.writePosition = advanced(state.writePosition, 1);
}

void writeBlock(const void* source, int32_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(source);
    for (int32_t k = 0; k < n; ++k) writeByte(p[k]);
}

void flushWrites() {
    // With nothing pending the file is not opened, so a flush alone never creates one.
    if (state.pendingLength == 0) {
        state.pendingStart = state.writePosition;
        return;
    }
    if (!openForWriting() || !writeAllAt(state.writeFd, state.writeBuffer, state.pendingLength, state.pendingStart))
        setFileError();
    // The run is emptied even when writing failed, so a later close does not try these bytes
    // again.
    state.pendingLength = 0;
    state.pendingStart = state.writePosition;
}

void closeDataFiles() {
    if (state.readFd >= 0 && ::close(state.readFd) != 0) setFileError();
    state.readFd = -1;
    // An empty window keeps bytes of this file from being served after another one is opened.
    state.readBufferStart = 0;
    state.readBufferValid = 0;
    if (state.writeFd >= 0 || state.pendingLength > 0) {
        // Flushing needs the descriptor, so it comes before the close.
        flushWrites();
        if (state.writeFd >= 0 && ::close(state.writeFd) != 0) setFileError();
        state.writeFd = -1;
    }
}

void filesTick() {
    if (state.idleClose <= 0) return host::tickWorkDone(host::kFilesWork);  // until a file is used
    if (--state.idleClose == 0) closeDataFiles();
}

int32_t idleTicksLeft() { return state.idleClose; }

void resetDataFilesForTests() {
    closeDataFiles();
    mem::release(state.readBuffer);
    mem::release(state.writeBuffer);
    const bool hook = state.exitHookAdded;
    state = DataFiles{};
    host::tickWorkComing(host::kFilesWork);
    state.exitHookAdded = hook;
    settings = DataFileSettings{};
    fileError = false;
}

}  // namespace kesto::files
