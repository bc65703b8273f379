// gen_elements_doc: writes the element reference generated from the
// catalogue.
//   gen_elements_doc FILE           write the reference to FILE
//   gen_elements_doc --check FILE   exit 1 when FILE differs from it
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "compiler/catalogue_doc.h"

namespace {

int usage() {
    std::fputs("usage: gen_elements_doc [--check] FILE\n", stderr);
    // Exit status 2 marks a bad command line, distinct from the 1 that check and write return.
    return 2;
}

int check(const char* path, const std::string& expected) {
    // Binary mode here and in write keeps line endings untranslated, so the comparison is byte for
    // byte.
    std::ifstream in(path, std::ios::binary);
    const std::string actual{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The buffer iterators bypass the stream's state flags, so reaching the end leaves the stream
    // good; a failed open sets failbit and lands here.
    if (!in.eof() && !in.good()) {
        std::fprintf(stderr, "gen_elements_doc: cannot read %s\n", path);
        return 1;
    }
    if (actual != expected) {
        std::fprintf(stderr, "gen_elements_doc: %s is out of date; regenerate it\n", path);
        return 1;
    }
    return 0;
}

int write(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes buffered text, so the test below also catches a failure that shows up only
    // at the final flush.
    out.close();
    if (!out) {
        std::fprintf(stderr, "gen_elements_doc: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string text = kesto::compiler::renderElementsReference();
    if (argc == 3 && std::string_view(argv[1]) == "--check")
        return check(argv[2], text);
    if (argc == 2)
        return write(argv[1], text);
    return usage();
}
