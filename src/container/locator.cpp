// The locator record of kesto-runtime and the reading of its own container.
#include "container/locator.h"
#include "host/posix_io.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstring>

#include "container/executable.h"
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

#ifndef _WIN32
bool readAt(int fd, uint64_t offset, uint32_t size, std::vector<uint8_t>& out) {
    out.resize(size);
    uint64_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<uint64_t>(n);
    }
    return true;
}

bool startsWithMagic(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 4 && (std::memcmp(bytes.data(), kMagicKes.data(), 4) == 0 ||
                                 std::memcmp(bytes.data(), kMagicRel.data(), 4) == 0);
}

// `strip` and the like rewrite the file and move the non-allocated
// `.kesprg` section; its size stays, and the section table says where it went.
bool findMovedSection(int fd, uint64_t fileSize, uint32_t size, std::vector<uint8_t>& out) {
    std::vector<uint8_t> file;
    if (fileSize > (uint64_t(1) << 31) || !readAt(fd, 0, static_cast<uint32_t>(fileSize), file)) return false;
    ProgramSection section;
    std::string ignored;
    if (!findElfProgramSection(file, section, ignored) || section.size != size) return false;
    out.assign(file.begin() + static_cast<std::ptrdiff_t>(section.offset),
               file.begin() + static_cast<std::ptrdiff_t>(section.offset + section.size));
    return true;
}
#endif

}  // namespace

void locatorPattern(uint8_t out[kLocatorSize + kLocatorSignatureSize]) {
    std::memset(out, 0, kLocatorSize);
    out[0] = 'K';
    out[1] = 'E';
    out[2] = 'S';
    std::memcpy(out + kLocatorSize, kSignature, kLocatorSignatureSize);
}

LocatorValue ownLocator() { return {locatorWord(8), locatorWord(12)}; }

#ifdef _WIN32
// The loader maps the `.kesprg` section with the image: its bytes are at the
// recorded address from the image base, which the image's own size bounds.
bool readOwnContainer(std::vector<uint8_t>& out, std::string& error) {
    LocatorValue loc = ownLocator();
    if (loc.size == 0) return fail(error, "no program is embedded in this executable");
    const auto* base = static_cast<const uint8_t*>(static_cast<const void*>(GetModuleHandleA(nullptr)));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const uint64_t imageSize = nt->OptionalHeader.SizeOfImage;
    if (loc.address == 0 || static_cast<uint64_t>(loc.address) + loc.size > imageSize)
        return fail(error, "the recorded program section lies outside the executable image");
    out.assign(base + loc.address, base + loc.address + loc.size);
    return true;
}

#else
bool readOwnContainer(std::vector<uint8_t>& out, std::string& error) {
    LocatorValue loc = ownLocator();
    if (loc.size == 0) return fail(error, "no program is embedded in this executable");
    int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(error, std::string("cannot open /proc/self/exe: ") + std::strerror(errno));
    struct stat st {};
    const uint64_t fileSize = ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    const bool inside = static_cast<uint64_t>(loc.address) + loc.size <= fileSize;
    bool found = inside && readAt(fd, loc.address, loc.size, out) && startsWithMagic(out);
    if (!found) found = findMovedSection(fd, fileSize, loc.size, out);
    if (!found && inside) found = readAt(fd, loc.address, loc.size, out);  // checked by the caller
    ::close(fd);
    if (!found) return fail(error, "the recorded program section lies outside the executable file");
    return true;
}
#endif

}  // namespace kesto::container
