// `kesto info FILE`: what a container holds, for people.
#include <cstdio>
#include <map>
#include <string>

#include "asm/compile_check.h"

#include "cli.h"
#include "container/program_file.h"

namespace kesto::app {
namespace {

using container::ContainerView;
using container::Section;

// Loads one file and prints the container it holds as text on standard output, from the header
// down to the elements the compiler would drop. The print helpers take the same read-only view and
// keep no state, so they do not depend on each other; runInfo calls them in the order the help
// text describes. Printing starts after loading has succeeded, so a bad file yields just an error
// and its exit code.
int runInfo(const std::vector<std::string>& args);
const Command kInfo{"info", "info FILE", "describe the program container of FILE (raw, PE or ELF)", runInfo,
                    "Prints the container's header, its sections, its elements and texts and\n"
                    "every media item (icons, maps, pictures, sprites, sounds, music), then\n"
                    "the elements the compiler leaves out, with their counts.\n\n"};
KESTO_COMMAND(kInfo);

void printSections(const ContainerView& v) {
    // The column widths repeat those of the row format below; change both together or the table
    // loses its alignment.
    std::printf("sections:\n  %2s %-8s %10s %10s %10s\n", "#", "name", "count", "size", "offset");
    for (uint32_t s = 0; s < container::kSectionCount; ++s) {
        const auto& info = v.section(static_cast<Section>(s));
        // The label is passed as length and pointer, so it need not end in a zero byte; a
        // precision given by * must be an int, hence the cast.
        std::printf("  %2u %-8.*s %10u %10u %10u\n", s, static_cast<int>(container::sectionLabel(s).size()),
                    container::sectionLabel(s).data(), info.count, info.size, info.offset);
    }
}

void printElements(const ContainerView& v) {
    uint32_t functions = 0, variables = 0;
    for (uint32_t i = 0; i < v.count(Section::Global); ++i) {
        // Sorts a global element by its data section: Local counts as a function, Real to Music as
        // a variable, and other values are left out of both totals. The range test depends on the
        // order of the Section enumerators, so a new one placed between Real and Music would count
        // as a variable.
        int32_t data = v.element(Section::Global, i).dataSection;
        if (data == static_cast<int32_t>(Section::Local)) ++functions;
        else if (data >= static_cast<int32_t>(Section::Real) && data <= static_cast<int32_t>(Section::Music)) ++variables;
    }
    std::printf("elements: %u global, %u local, %u program; %u functions, %u global variables\n",
                v.count(Section::Global), v.count(Section::Local), v.count(Section::Program), functions, variables);
}

void printTexts(const ContainerView& v) {
    std::printf("texts: %u items in %u language blocks\n", v.count(Section::Text), v.textBlockCount());
    for (uint32_t b = 0; b < v.textBlockCount(); ++b) {
        const auto& t = v.textBlock(b);
        std::printf("  language %u, code page %u: %u non-empty items\n", t.languageId, t.codePage, t.nonEmptyItems);
    }
}

void printMedia(const ContainerView& v) {
    std::printf("icons: %u\n", v.count(Section::Picture));
    std::printf("maps: %u\n", v.count(Section::Map));
    for (uint32_t k = 0; k < v.count(Section::Map); ++k)
        std::printf("  map %u: %u x %u\n", k, v.map(k).width, v.map(k).height);
    std::printf("pictures: %u\n", v.count(Section::Backgrnd));
    for (uint32_t k = 0; k < v.count(Section::Backgrnd); ++k)
        std::printf("  picture %u: %u x %u\n", k, v.picture(k).width, v.picture(k).height);
    std::printf("sprites: %u\n", v.count(Section::Sprite));
    for (uint32_t k = 0; k < v.count(Section::Sprite); ++k) {
        const auto& h = v.sprite(k).header;
        std::printf("  sprite %u: %u x %u, %u phases x %u directions\n", k, h.width, h.height, h.phases, h.directions);
    }
    std::printf("sounds: %u\n", v.count(Section::Sound));
    for (uint32_t k = 0; k < v.count(Section::Sound); ++k) {
        const auto& s = v.sound(k);
        // PCM is named; another format shows its tag number, so tag 7 would print as "format 7".
        std::string format = s.formatTag == container::kFormatPcm ? "PCM" : "format " + std::to_string(s.formatTag);
        std::printf("  sound %u: %s, %u Hz, %u channels, %u bits, %u bytes\n", k, format.c_str(), s.rate, s.channels,
                    s.bits, s.dataSize);
    }
    std::printf("music: %u\n", v.count(Section::Music));
    for (uint32_t k = 0; k < v.count(Section::Music); ++k) std::printf("  music %u: %u bytes\n", k, v.music(k).size);
}

// What the compiler will leave out when the run-time runs the container
// (which itself says nothing about it), grouped by cause.
void printDrops(const ContainerView& v) {
    // An ordered map, so the causes print sorted by their text, however the drops arrive.
    std::map<std::string, uint32_t> causes;
    uint32_t total = 0;
    kasm::forEachDrop(v, [&](const compiler::Drop& d) {
        ++causes[kasm::describeCause(d)];
        ++total;
    });
    std::printf("dropped elements: %u\n", total);
    for (const auto& [cause, count] : causes) std::printf("  %ux %s\n", count, cause.c_str());
}

int runInfo(const std::vector<std::string>& args) {
    // args[0] is the subcommand's name, so one FILE makes two entries.
    if (args.size() != 2) return usageError(kInfo, "info needs exactly one FILE");
    container::ProgramFile program;
    std::string error;
    switch (container::loadProgramFile(args[1], program, error)) {
        case container::LoadStatus::Unreadable: return fail(kExitUnreadable, error);
        case container::LoadStatus::BadContainer: return fail(kExitBadContainer, error);
        case container::LoadStatus::Ok: break;
    }
    const ContainerView& v = program.view;
    std::printf("file: %s (%s", args[1].c_str(), std::string(container::fileKindName(program.section.kind)).c_str());
    // The offset is told just for a container found inside an executable.
    if (program.section.kind != container::FileKind::Raw)
        std::printf(", .kesprg at offset %llu", static_cast<unsigned long long>(program.section.offset));
    std::printf(")\nmagic: %s\n", v.scrambled() ? "REL (texts scrambled)" : "KES");
    std::printf("container: %llu bytes, data offset %u, header word %u\n",
                static_cast<unsigned long long>(v.containerSize()), v.dataOffset(), v.headerWord());
    // Shown only when the file's own count differs from the number of sections this tool knows;
    // printSections lists the latter in either case.
    if (v.descriptorCount() != container::kSectionCount)
        std::printf("descriptor count: %u (the run-time reads %u)\n", v.descriptorCount(), container::kSectionCount);
    printSections(v);
    printElements(v);
    printTexts(v);
    printMedia(v);
    printDrops(v);
    return kExitOk;
}

}  // namespace
}  // namespace kesto::app
