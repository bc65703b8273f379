// The content of a rich text editor and its streams: RTF in and out for
// the formatting a program can give (bold, italic, underline, colour, size,
// paragraphs), plain text in and out. The reader takes any bytes: it never
// fails, skips what it does not know (font tables, pictures, ignorable
// destinations) and keeps the text of the rest. Texts are code-page bytes;
// the reader keeps \'hh bytes as they are and the code-page fallback after
// a \u character, which is how the writer's bytes come back unchanged.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesto::platform {

struct RichFormat {
    bool bold = false, italic = false, underline = false;
    int32_t colour = -1;     // 0x00BBGGRR as the program's colours; -1 the editor's
    int32_t halfPoints = 0;  // font size in half points; 0 the editor's
    friend bool operator==(const RichFormat&, const RichFormat&) = default;
};

// Text of one format; '\n' ends a paragraph.
struct RichRun {
    RichFormat format;
    std::string text;
    friend bool operator==(const RichRun&, const RichRun&) = default;
};

// Runs in order, never empty, neighbours always of different formats.
struct RichText {
    std::vector<RichRun> runs;
    void append(const RichFormat& format, std::string_view text);
    friend bool operator==(const RichText&, const RichText&) = default;
};

RichText readRtf(std::string_view rtf);
// A whole document: the colour table of the colours used, one font (the
// editor's), and the runs with the changes of format between them.
std::string writeRtf(const RichText& text, int32_t codePage);

// Paragraph ends as carriage return and line feed, as an editor streams
// plain text out; streaming in takes CR LF, CR or LF.
std::string plainText(const RichText& text);
RichText richFromPlain(std::string_view plain);

// Typing: the stretch [start, end) of the plain text (its byte offsets,
// CR LF counting two) becomes `typed` (plain text too). The typed text
// takes the format of the character before it, as an editor continues the
// format at the caret; at the start of a paragraph, that of the character
// after it.
void replacePlain(RichText& text, size_t start, size_t end, std::string_view typed);

}  // namespace kesto::platform
