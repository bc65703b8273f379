// The locator record of kesto-runtime and the reading of its own container.
#include "container/locator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "container/format.h"

namespace kesto::container {

namespace {

constexpr char kSignature[kLocatorSignatureSize + 1] = "kesto/locator/v1";

// volatile and non-const: the embedder rewrites these bytes in the file, so
// the compiler must neither fold the reads nor move the record to read-only
// data. The bytes 8..15 are address and size, zero when nothing is embedded.
[[gnu::used, gnu::aligned(16)]] volatile uint8_t containerLocator[kLocatorSize + kLocatorSignatureSize] = {
    'K', 'E', 'S', 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,        //
    'k', 'e', 's', 't', 'o', '/', 'l', 'o', 'c', 'a', 't', 'o', 'r', '/', 'v', '1',
};

uint32_t locatorWord(int at) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = containerLocator[at + i];
    return readU32(b);
}

bool fail(std::string& error, const std::string& what) {
    error = what;
    return false;
}

}  // namespace

void locatorPattern(uint8_t out[kLocatorSize + kLocatorSignatureSize]) {
    std::memset(out, 0, kLocatorSize);
    out[0] = 'K';
    out[1] = 'E';
    out[2] = 'S';
    std::memcpy(out + kLocatorSize, kSignature, kLocatorSignatureSize);
}

LocatorValue ownLocator() { return {locatorWord(8), locatorWord(12)}; }

bool readOwnContainer(std::vector<uint8_t>& out, std::string& error) {
    LocatorValue loc = ownLocator();
    if (loc.size == 0) return fail(error, "no program is embedded in this executable");
    int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(error, std::string("cannot open /proc/self/exe: ") + std::strerror(errno));
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && static_cast<uint64_t>(loc.address) + loc.size <= static_cast<uint64_t>(st.st_size);
    if (!ok) {
        ::close(fd);
        return fail(error, "the recorded program section lies outside the executable file");
    }
    out.resize(loc.size);
    uint64_t done = 0;
    while (done < loc.size) {
        ssize_t n = ::pread(fd, out.data() + done, loc.size - done, static_cast<off_t>(loc.address + done));
        if (n <= 0) {
            ::close(fd);
            return fail(error, "cannot read the program section from /proc/self/exe");
        }
        done += static_cast<uint64_t>(n);
    }
    ::close(fd);
    return true;
}

}  // namespace kesto::container
