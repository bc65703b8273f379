// The player and toolchain: `kesto run|build|disasm|info|demo`.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("kesto 0.1.0");
        return 0;
    }
    std::puts("usage: kesto --help | --version");
    return argc > 1 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
}
