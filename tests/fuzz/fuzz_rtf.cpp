// Fuzz target: RTF a program hands to a rich text editor. Whatever the
// reader makes of the bytes, the writer's document reads back as the same
// runs, and the plain text of either is the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/rich_text.h"

using namespace kesto::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const RichText first = readRtf(std::string_view(reinterpret_cast<const char*>(data), size));
    const RichText again = readRtf(writeRtf(first, 1252));
    if (!(again == first) || plainText(again) != plainText(first)) std::abort();
    return 0;
}
