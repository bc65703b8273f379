// Standard input as a console gives it: one line per read. A pipe or a file
// hands over whatever is there in one read; the bytes beyond the first line
// are kept for the next reads, so no line is lost.
#pragma once
#include <cstdint>
#include <string>

namespace kesto::platform {

class LineInput {
public:
    explicit LineInput(int fd) : fd_(fd) {}
    // The next line with its line end, at most capacity bytes (a longer line
    // comes in pieces); the last line may lack its end. 0 at the end of the
    // input, on an error, and once a terminating signal has come.
    int32_t readLine(char* out, int32_t capacity);

private:
    bool lineReady(int32_t capacity) const;
    bool waitReadable() const;
    bool fill();

    int fd_;
    std::string pending_;  // read but not yet returned
    bool ended_ = false;
};

}  // namespace kesto::platform
