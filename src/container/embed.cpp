// Appending a container to a copy of the run-time as section `.kesprg`:
//   [original file][pad][container][old names + "\0.kesprg\0"][pad][headers+1]
// The frame (all but the container) is made first, so that a container
// held in a file is copied through a piece at a time.
// The old section-name table stays where it was but is no longer referenced.
#include "container/embed.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "container/elf_layout.h"
#include "container/executable.h"
#include "container/format.h"
#include "container/locator.h"
#include "container/program_file.h"
#include "host/atomic_file.h"

namespace kesto::container {

namespace {

bool fail(std::string& error, const std::string& what) {
    error = what;
    return false;
}

void padTo(std::vector<uint8_t>& out, uint64_t at, std::size_t alignment) {
    while ((at + out.size()) % alignment) out.push_back(0);
}

// File offset of the one locator record inside .data.
bool findLocator(std::span<const uint8_t> file, const elf::Header& h, uint64_t& at, std::string& error) {
    int64_t data = elf::findSection(file, h, ".data");
    if (data < 0) return fail(error, "run-time has no .data section");
    elf::SectionHeader s = elf::readSection(file, h, static_cast<uint32_t>(data));
    std::span<const uint8_t> bytes;
    if (s.type == elf::kShtNobits || !elf::sectionData(file, s, bytes))
        return fail(error, "run-time .data section lies outside the file");
    uint8_t pattern[kLocatorSize + kLocatorSignatureSize];
    locatorPattern(pattern);
    int found = 0;
    // Adding on the left keeps the test right for a section shorter than the pattern, where a
    // subtraction would wrap.
    for (std::size_t i = 0; i + sizeof pattern <= bytes.size(); ++i) {
        const uint8_t* p = bytes.data() + i;
        // Compares the first 8 bytes and the trailing signature only. The bytes from 8 on hold the
        // offset and size that embedContainer fills in, so their content must not decide the
        // match.
        if (std::memcmp(p, pattern, 8) == 0 && std::memcmp(p + kLocatorSize, pattern + kLocatorSize, kLocatorSignatureSize) == 0) {
            at = s.offset + i;
            // The scan goes on after a match, because with two of them there is no telling which
            // one to fill.
            ++found;
        }
    }
    if (found == 0) return fail(error, "run-time has no container locator in .data");
    if (found > 1) return fail(error, "run-time has more than one container locator");
    return true;
}

// With an extended count the 16-bit field must stay 0, which sends readers to section 0. The name
// table index needs no change, since the new section is added after all the old ones.
void setHeaderWords(std::vector<uint8_t>& out, const elf::Header& h, uint64_t shoff, uint32_t shnum) {
    if (h.is64) {
        writeU64(&out[0x28], shoff);
        if (!h.extendedCount) writeU16(&out[0x3C], static_cast<uint16_t>(shnum));
    } else {
        writeU32(&out[0x20], static_cast<uint32_t>(shoff));
        if (!h.extendedCount) writeU16(&out[0x30], static_cast<uint16_t>(shnum));
    }
}

}  // namespace

bool frameContainer(std::span<const uint8_t> runtime, uint64_t containerSize, EmbedFrame& frame,
                    std::string& error) {
    if (!elf::looksLikeElf(runtime)) return fail(error, "run-time is not an ELF file");
    elf::Header h;
    if (!elf::parseHeader(runtime, h, error)) return false;
    if (elf::findSection(runtime, h, kProgramSectionName) >= 0) return fail(error, "run-time already carries a program");
    if (!h.extendedCount && h.shnum + 1 >= 0xff00) return fail(error, "run-time has too many sections");
    uint64_t locator = 0;
    if (!findLocator(runtime, h, locator, error)) return false;

    std::vector<uint8_t>& head = frame.head;
    std::vector<uint8_t>& tail = frame.tail;
    head.assign(runtime.begin(), runtime.end());
    padTo(head, 0, 16);
    const uint64_t containerOffset = head.size();
    const uint64_t tailOffset = containerOffset + containerSize;

    elf::SectionHeader names = elf::readSection(runtime, h, h.shstrndx);
    std::span<const uint8_t> oldNames;
    elf::sectionData(runtime, names, oldNames);  // checked by parseHeader
    tail.assign(oldNames.begin(), oldNames.end());
    // A NUL first: a section whose name offset pointed just past the old
    // table must not come to be called ".kesprg".
    tail.push_back(0);
    const uint32_t nameAt = static_cast<uint32_t>(oldNames.size() + 1);
    tail.insert(tail.end(), kProgramSectionName.begin(), kProgramSectionName.end());
    tail.push_back(0);
    names.offset = tailOffset;
    names.size = tail.size();

    padTo(tail, tailOffset, 8);
    const uint64_t table = tail.size();
    const uint64_t shoff = tailOffset + table;
    const auto oldTable = runtime.subspan(h.shoff, static_cast<std::size_t>(h.shnum) * h.shentsize);
    tail.insert(tail.end(), oldTable.begin(), oldTable.end());
    tail.resize(tail.size() + h.shentsize, 0);
    if (!h.is64 && tailOffset + tail.size() > UINT32_MAX) return fail(error, "program is too large for an ELF32 run-time");
    if (containerOffset > UINT32_MAX || containerSize > UINT32_MAX)
        return fail(error, "program does not fit the 32-bit locator");
    // A damaged name table (a name running off its end, an offset past it)
    // could let an old section take the new name; only the new one may.
    const std::span<const uint8_t> newNames(tail.data(), names.size);
    for (uint32_t i = 0; i < h.shnum; ++i)
        if (elf::nameInTable(newNames, elf::readSection(runtime, h, i).name) == kProgramSectionName)
            return fail(error, "run-time has a malformed section-name table");

    elf::writeSection(&tail[table + static_cast<uint64_t>(h.shstrndx) * h.shentsize], h.is64, names);
    elf::SectionHeader program;
    program.name = nameAt;
    program.type = elf::kShtProgbits;
    program.offset = containerOffset;
    program.size = containerSize;
    program.addralign = 1;
    elf::writeSection(&tail[table + static_cast<uint64_t>(h.shnum) * h.shentsize], h.is64, program);
    if (h.extendedCount) {  // the count lives in section 0's size field
        elf::SectionHeader zero = elf::readSection(runtime, h, 0);
        zero.size = h.shnum + 1;
        elf::writeSection(&tail[table], h.is64, zero);
    }
    setHeaderWords(head, h, shoff, h.shnum + 1);
    writeU32(&head[locator + 8], static_cast<uint32_t>(containerOffset));
    writeU32(&head[locator + 12], static_cast<uint32_t>(containerSize));
    return true;
}

namespace {

bool joined(const EmbedFrame& frame, std::span<const uint8_t> container, std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(frame.head.size() + container.size() + frame.tail.size());
    out.insert(out.end(), frame.head.begin(), frame.head.end());
    out.insert(out.end(), container.begin(), container.end());
    out.insert(out.end(), frame.tail.begin(), frame.tail.end());
    return true;
}

}  // namespace

bool embedContainer(std::span<const uint8_t> runtime, std::span<const uint8_t> container, std::vector<uint8_t>& out,
                    std::string& error) {
    EmbedFrame frame;
    return frameContainer(runtime, container.size(), frame, error) && joined(frame, container, out);
}

bool embedContainerPe(std::span<const uint8_t> runtime, std::span<const uint8_t> container, std::vector<uint8_t>& out,
                      std::string& error) {
    EmbedFrame frame;
    return frameContainerPe(runtime, container.size(), frame, error) && joined(frame, container, out);
}

bool embedContainerFile(const std::string& runtimePath, std::span<const uint8_t> container, const std::string& outPath,
                        std::string& error, const std::function<void()>& released) {
    EmbedFrame frame;
    {
        std::vector<uint8_t> runtime;
        if (!readWholeFile(runtimePath, runtime, error)) return false;
        const bool made = looksLikePe(runtime) ? frameContainerPe(runtime, container.size(), frame, error)
                                               : frameContainer(runtime, container.size(), frame, error);
        if (!made) return fail(error, runtimePath + ": " + error);
    }
    host::AtomicFile file;
    if (!file.open(outPath, error, 0777) || !file.write(frame.head.data(), frame.head.size(), error)) return false;
    std::vector<uint8_t>().swap(frame.head);
    return file.writeInPieces(container, kEmbedPiece, released, error) &&
           file.write(frame.tail.data(), frame.tail.size(), error) && file.commit(error);
}

}  // namespace kesto::container
