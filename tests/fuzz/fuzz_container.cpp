// Fuzz target: the container reader over arbitrary bytes. After a successful
// parse every accessor is walked, so any index the reader lets through is
// exercised under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "container/reader.h"

using namespace kesto::container;

// Folds what the accessors return into one number, so the reads have a result the caller can keep;
// the unsigned sum may wrap without harm.
static unsigned walk(const ContainerView& v) {
    unsigned sum = 0;
    for (uint32_t k = 0; k < v.importCount(); ++k) sum += v.importName(k).size();
    for (Section f : {Section::Global, Section::Local, Section::Program})
        for (uint32_t i = 0; i < v.count(f); ++i) sum += static_cast<unsigned>(v.element(f, i).typeId);
    // Adds the comparison's 0 or 1, since converting a NaN or out-of-range real to unsigned would
    // be undefined.
    for (uint32_t k = 0; k < v.count(Section::Real); ++k) sum += v.real(k) > 0;
    for (uint32_t b = 0; b < v.textBlockCount(); ++b)
        for (uint32_t k = 0; k < v.count(Section::Text); ++k) sum += v.textItemString(b, k).size();
    for (uint32_t k = 0; k < v.count(Section::Bool); ++k) sum += v.boolean(k);
    for (uint32_t k = 0; k < v.count(Section::Picture); ++k) sum += v.data()[v.icon(k).sizeWordOffset];
    for (uint32_t k = 0; k < v.count(Section::Map); ++k) {
        // Multiplied in 64 bits: 65536 x 65536 gives 2^32, where 32 bits would give 0 and skip the
        // map. An empty map has no last cell to read.
        uint64_t cells = static_cast<uint64_t>(v.map(k).width) * v.map(k).height;
        if (cells) sum += v.mapCell(k, static_cast<uint32_t>(cells - 1)).icon;
    }
    for (uint32_t k = 0; k < v.count(Section::Backgrnd); ++k) sum += v.picture(k).image.packed.size;
    for (uint32_t k = 0; k < v.count(Section::Sprite); ++k)
        for (uint32_t j = 0; j < v.sprite(k).phaseCount; ++j) {
            auto p = v.spritePhase(k, j).packed;
            // The last byte tests the whole extent: offset 100 with size 20 reads byte 119. With
            // size 0 there is none.
            if (p.size) sum += v.data()[p.offset + p.size - 1];
        }
    for (uint32_t k = 0; k < v.count(Section::Sound); ++k) {
        auto d = v.sound(k).data;
        // The header is counted within the sound's data, so it may fill it but not exceed it.
        if (v.sound(k).formatHeaderSize > d.size) __builtin_trap();
        if (d.size) sum += v.data()[d.offset + d.size - 1];
    }
    for (uint32_t k = 0; k < v.count(Section::Music); ++k) {
        auto m = v.music(k);
        if (m.size) sum += v.data()[m.offset + m.size - 1];
    }
    for (uint32_t k = 0; k < v.paletteCount(); ++k) sum += v.paletteEntry(k)[0];
    sum += static_cast<unsigned>(v.sectionBytes(Section::Palette).size());
    return sum;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ContainerView v;
    std::string error;
    if (v.parse({data, size}, error)) {
        // The volatile store keeps the compiler from dropping the walk as unused work.
        volatile unsigned sink = walk(v);
        (void)sink;
    } else if (error.empty()) {
        __builtin_trap();  // every rejection must say why
    }
    return 0;
}
