// One line per console read. On Windows a blocking read of a pipe or a
// console cannot be waited on together with the termination flag; a console
// interrupt ends the read by itself, so the read simply blocks.
#include <io.h>

#include <algorithm>
#include <cstring>

#include "host/termination_signals.h"
#include "platform/line_input.h"

namespace kesto::platform {
namespace {

constexpr int32_t kChunk = 8192;

}  // namespace

bool LineInput::lineReady(int32_t capacity) const {
    return pending_.find('\n') != std::string::npos || pending_.size() >= size_t(capacity) ||
           (ended_ && !pending_.empty());
}

bool LineInput::waitReadable() const { return !host::terminationPending(); }

// One read onto the pending bytes; false when nothing came.
bool LineInput::fill() {
    if (!waitReadable()) return false;
    char chunk[kChunk];
    const int r = ::_read(fd_, chunk, sizeof chunk);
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
        if (!fill() && !ended_) return 0;  // a termination request came
    }
    const size_t end = pending_.find('\n');
    const size_t n = std::min(end == std::string::npos ? pending_.size() : end + 1, size_t(capacity));
    std::memcpy(out, pending_.data(), n);
    pending_.erase(0, n);
    return int32_t(n);
}

}  // namespace kesto::platform
