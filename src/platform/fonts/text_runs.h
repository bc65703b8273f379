// A line split the way Pango itemises it before shaping: runs of one script
// and one bidirectional level (the Unicode bidirectional algorithm for one
// paragraph without explicit embeddings, its direction that of the first
// strong character), in visual order. Common characters (spaces,
// punctuation, digits) join the script of the run they are in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kesto::platform::fonts {

struct TextRun {
    size_t offset = 0, length = 0;  // bytes of the UTF-8 line
    uint32_t script = 0;            // hb_script_t
    uint8_t level = 0;              // odd: right to left
};

// The runs of a UTF-8 line, left to right as they are shown.
std::vector<TextRun> textRuns(const char* utf8, size_t length);

}  // namespace kesto::platform::fonts
