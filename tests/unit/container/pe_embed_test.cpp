// Embedding a container into a synthetic 32-bit Windows run-time: the new
// section and its header, the image size, the locator, and the run-times
// that are refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "container/embed.h"
#include "container/executable.h"
#include "container/format.h"
#include "container/locator.h"
#include "container/program_file.h"
#include "container_fixture.h"

namespace kesto::container {
namespace {

constexpr uint32_t kLfanew = 0x80;
constexpr uint32_t kCoff = kLfanew + 4;
constexpr uint32_t kOptional = kCoff + 20;
constexpr uint32_t kTable = kOptional + 0xE0;
constexpr uint32_t kHeadersSize = 0x400;
constexpr uint32_t kLocatorAt = 0x600 + 24;  // inside .data

// A PE32 image as the linker lays it out: headers padded to 0x400, .text at
// RVA 0x1000 and .data (with the locator record) at RVA 0x2000, each padded
// to the file alignment of 0x200; section alignment 0x1000.
std::vector<uint8_t> makeRuntime(int locators = 1) {
    std::vector<uint8_t> f(0x800, 0);
    f[0] = 'M', f[1] = 'Z';
    writeU32(&f[0x3C], kLfanew);
    std::memcpy(&f[kLfanew], "PE\0\0", 4);
    writeU16(&f[kCoff], 0x14C);
    writeU16(&f[kCoff + 2], 2);
    writeU16(&f[kCoff + 16], 0xE0);
    writeU16(&f[kOptional], 0x10B);
    writeU32(&f[kOptional + 8], 0x200);  // initialised data
    writeU32(&f[kOptional + 32], 0x1000);
    writeU32(&f[kOptional + 36], 0x200);
    writeU32(&f[kOptional + 56], 0x3000);
    writeU32(&f[kOptional + 60], kHeadersSize);
    writeU32(&f[kOptional + 64], 0x1234);  // a checksum the embedder clears
    const struct {
        const char* name;
        uint32_t virtualSize, address, raw;
    } sections[] = {{".text", 0x180, 0x1000, 0x400}, {".data", 0x40, 0x2000, 0x600}};
    for (int i = 0; i < 2; ++i) {
        uint8_t* s = &f[kTable + 40 * uint32_t(i)];
        std::strncpy(reinterpret_cast<char*>(s), sections[i].name, 8);
        writeU32(s + 8, sections[i].virtualSize);
        writeU32(s + 12, sections[i].address);
        writeU32(s + 16, 0x200);
        writeU32(s + 20, sections[i].raw);
    }
    std::memset(&f[0x400], 0xC3, 0x180);
    uint8_t pattern[kLocatorSize + kLocatorSignatureSize];
    locatorPattern(pattern);
    for (int i = 0; i < locators; ++i) std::memcpy(&f[kLocatorAt + 0x100 * uint32_t(i)], pattern, sizeof pattern);
    return f;
}

TEST(PeEmbed, AppendsTheSectionAndFillsTheLocator) {
    const std::vector<uint8_t> runtime = makeRuntime();
    const std::vector<uint8_t> program = testing::sampleBuilder().build();
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(embedContainerPe(runtime, program, out, error)) << error;

    const uint8_t* s = &out[kTable + 80];  // the third section header
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s), 8), std::string(".kesprg\0", 8));
    EXPECT_EQ(readU32(s + 8), program.size());                    // virtual size: the container
    EXPECT_EQ(readU32(s + 12), 0x3000u);                          // after .data, section-aligned
    EXPECT_EQ(readU32(s + 16), (program.size() + 0x1FF) / 0x200 * 0x200);  // raw size padded
    EXPECT_EQ(readU32(s + 20), 0x800u);                           // after the file, file-aligned
    EXPECT_EQ(readU32(s + 36), 0x42000040u);                      // data, discardable, readable
    EXPECT_EQ(readU16(&out[kCoff + 2]), 3);
    EXPECT_EQ(readU32(&out[kOptional + 56]), 0x3000 + (program.size() + 0xFFF) / 0x1000 * 0x1000);
    EXPECT_EQ(readU32(&out[kOptional + 8]), 0x200 + readU32(s + 16));
    EXPECT_EQ(readU32(&out[kOptional + 64]), 0u);
    EXPECT_EQ(out.size(), 0x800 + readU32(s + 16));
    EXPECT_EQ(out.size() % 0x200, 0u);

    EXPECT_EQ(readU32(&out[kLocatorAt + 8]), 0x3000u);  // the RVA, not a file offset
    EXPECT_EQ(readU32(&out[kLocatorAt + 12]), program.size());
    // Nothing else of the run-time changed.
    std::vector<uint8_t> rest(out.begin(), out.begin() + 0x800);
    std::vector<uint8_t> original = runtime;
    for (uint32_t at : {kCoff + 2, kOptional + 8, kOptional + 56, kOptional + 64, kLocatorAt + 8})
        for (uint32_t k = 0; k < (at == kCoff + 2 ? 2u : at == kLocatorAt + 8 ? 8u : 4u); ++k) rest[at + k] = original[at + k] = 0;
    std::fill(rest.begin() + kTable + 80, rest.begin() + kTable + 120, 0);
    EXPECT_EQ(rest, original);

    // The player finds the same container in it.
    ProgramSection found;
    ASSERT_TRUE(findProgramSection(out, found, error)) << error;
    EXPECT_EQ(found.kind, FileKind::Pe32);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + std::ptrdiff_t(found.offset),
                                   out.begin() + std::ptrdiff_t(found.offset + found.size)),
              program);
}

// Written from a file a piece at a time, the executable is the one put
// together in memory, its last piece padded to the file alignment.
TEST(PeEmbed, WrittenInPiecesAsPutTogetherInMemory) {
    const std::string dir = ::testing::TempDir() + "kesto_pe_pieces_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> runtime = makeRuntime();
    std::ofstream(dir + "/runtime.exe", std::ios::binary)
        .write(reinterpret_cast<const char*>(runtime.data()), static_cast<std::streamsize>(runtime.size()));
    for (std::size_t size : {std::size_t(0x200), kEmbedPiece + 1, 3 * kEmbedPiece}) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        std::vector<uint8_t> container(size);
        for (std::size_t i = 0; i < size; ++i) container[i] = static_cast<uint8_t>(i * 13 + i / 4099);
        std::vector<uint8_t> whole, written;
        std::string error;
        ASSERT_TRUE(embedContainerPe(runtime, container, whole, error)) << error;
        int released = 0;
        ASSERT_TRUE(embedContainerFile(dir + "/runtime.exe", container, dir + "/program.exe", error, [&] { ++released; }))
            << error;
        ASSERT_TRUE(readWholeFile(dir + "/program.exe", written, error)) << error;
        EXPECT_TRUE(written == whole) << written.size() << " bytes written, " << whole.size() << " expected";
        EXPECT_EQ(written.size() % 0x200, 0u);
        EXPECT_EQ(released, static_cast<int>((size + kEmbedPiece - 1) / kEmbedPiece));
        ProgramSection found;
        ASSERT_TRUE(findProgramSection(written, found, error)) << error;
        EXPECT_EQ(found.size, size);
        EXPECT_TRUE(std::equal(container.begin(), container.end(), written.begin() + std::ptrdiff_t(found.offset)));
    }
    std::filesystem::remove_all(dir);
}

TEST(PeEmbed, RefusesRuntimesItCannotExtend) {
    const std::vector<uint8_t> program = testing::sampleBuilder().build();
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    };
    const Case cases[] = {
        {"no PE signature", [](auto& f) { f[kLfanew] = 'X'; }, "no PE signature"},
        {"signature past the end", [](auto& f) { writeU32(&f[0x3C], 0x7FFFFFF0); }, "no PE signature"},
        {"64-bit image", [](auto& f) { writeU16(&f[kOptional], 0x20B); }, "not a 32-bit PE"},
        {"section table past the end", [](auto& f) { writeU16(&f[kCoff + 2], 0x7FFF); }, "truncated"},
        {"no file alignment", [](auto& f) { writeU32(&f[kOptional + 36], 0); }, "malformed"},
        {"headers end at the table", [](auto& f) { writeU32(&f[kOptional + 60], kTable + 80); }, "no room"},
        {"bytes where the header goes", [](auto& f) { f[kTable + 90] = 1; }, "data where"},
        {"already embedded", [](auto& f) { std::memcpy(&f[kTable + 40], ".kesprg\0", 8); }, "already carries"},
        {"no locator", [](auto& f) { f[kLocatorAt + 20] ^= 1; }, "no container locator"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> runtime = makeRuntime();
        c.damage(runtime);
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(embedContainerPe(runtime, program, out, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(embedContainerPe(makeRuntime(2), program, out, error));
    EXPECT_NE(error.find("more than one"), std::string::npos) << error;
    EXPECT_FALSE(embedContainerPe(makeRuntime(), {}, out, error));  // nothing to embed
}

}  // namespace
}  // namespace kesto::container
