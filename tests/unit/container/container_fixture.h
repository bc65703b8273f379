// Shared test helpers: a container that uses every section, patching of
// descriptor and header words, and paths of the built executables.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "container/format.h"
#include "container/writer.h"

namespace kesto::container::testing {

inline std::vector<uint8_t> bytesOf(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Every section has at least one item; texts in two languages, one empty item.
inline ContainerBuilder sampleBuilder() {
    ContainerBuilder b;
    b.addImport("while");
    b.addImport("if");
    b.addElement(Section::Global, {kFlagHasChildren, 0, 7, 3, 0, -1, 0, 40});
    b.addElement(Section::Global, {0, 0, 0, 6, 0, -1, -1, 43});
    b.addElement(Section::Local, {0, 0, 1, 4, 0, -1, -1, 41});
    b.addElement(Section::Program, {kFlagsSwitchedOff, 2, 1, -1, -1, 5, 1, 300});
    b.addReal(2.5);
    b.addReal(-1e300);
    uint32_t en = b.addTextBlock(9, 1252);
    uint32_t cs = b.addTextBlock(5, 1250);
    b.addText(en, "main");
    uint32_t hello = b.addText(en, "Hello");
    b.setText(cs, hello, "Ahoj \x9a");
    b.addText();  // empty in both blocks
    b.addBool(0);
    b.addBool(7);
    b.addIcon(bytesOf("icon-packed"));
    MapCell cells[6] = {{0, 1}, {0, 2}, {1, 3}, {1, 4}, {0, 5}, {0, 0xFFFFFFFF}};
    b.addMap(3, 2, cells);
    b.addPicture(64, 48, bytesOf("pic"));
    SpriteHeader h{2, 3, 1, 32, 40, 150, 4, 2.5};
    std::vector<std::vector<uint8_t>> phases;
    for (int i = 0; i < 6; ++i) phases.push_back(std::vector<uint8_t>(i, static_cast<uint8_t>(i)));
    b.addSprite(h, phases);
    b.addSound({22050, kFormatPcm, 1, 8}, bytesOf("pcm-bytes"));
    // ADPCM-like: 18-byte format header declaring 2 extra bytes, then samples.
    std::vector<uint8_t> adpcm(18 + 2 + 5, 0x11);
    writeU16(&adpcm[16], 2);
    b.addSound({11025, 2, 2, 4}, adpcm);
    b.addMusic(bytesOf("MThd...."));
    b.addPaletteEntry(10, 20, 30);
    b.setHeaderWord(0x12345678);
    return b;
}

inline uint32_t descriptorWordAt(uint32_t section, uint32_t word) { return kHeaderSize + section * kDescriptorSize + 4 * word; }

inline void patchU32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value) { writeU32(bytes.data() + at, value); }

// Directory of the running test executable (build*/bin).
inline std::string binDir() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string self(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    return self.substr(0, self.rfind('/'));
}

}  // namespace kesto::container::testing
