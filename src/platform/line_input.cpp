// One line per console read.
#include "platform/line_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/termination_signals.h"

namespace kesto::platform {
namespace {

constexpr int32_t kChunk = 8192;
constexpr int kSignalCheckMs = 100;  // how long a wait may overlook a signal that just came

}  // namespace

bool LineInput::lineReady(int32_t capacity) const {
    return pending_.find('\n') != std::string::npos || pending_.size() >= size_t(capacity) ||
           (ended_ && !pending_.empty());
}

// Blocks until the input has something to say; false once a terminating
// signal has come, so the program reaches its pump and ends.
bool LineInput::waitReadable() const {
    for (;;) {
        if (host::terminationPending()) return false;
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, kSignalCheckMs);
        if (r > 0 || (r < 0 && errno != EINTR)) return true;  // the read tells what it was
    }
}

// One read onto the pending bytes; false when nothing came.
bool LineInput::fill() {
    if (!waitReadable()) return false;
    char chunk[kChunk];
    const ssize_t r = ::read(fd_, chunk, sizeof chunk);
    if (r < 0 && errno == EINTR) return false;  // a signal: the input goes on later
    if (r <= 0) {
        ended_ = true;
        return false;
    }
    pending_.append(chunk, size_t(r));
    return true;
}

int32_t LineInput::readLine(char* out, int32_t capacity) {
    if (capacity <= 0) return 0;
    while (!lineReady(capacity)) {
        if (ended_) return 0;
        if (!fill() && !ended_) return 0;  // a signal came
    }
    const size_t end = pending_.find('\n');
    const size_t n = std::min(end == std::string::npos ? pending_.size() : end + 1, size_t(capacity));
    std::memcpy(out, pending_.data(), n);
    pending_.erase(0, n);
    return int32_t(n);
}

}  // namespace kesto::platform
