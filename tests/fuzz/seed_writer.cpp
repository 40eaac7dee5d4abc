// Writes the seed corpus of every fuzz target: OUT/<target>/seed-NN.
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz_targets.h"
#include "rjpeg_writer.h"

// The exit status is 2 for wrong usage, 1 when a seed cannot be written, and 0 otherwise.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    for (const auto &t : radx::fuzz::targets()) {
        const fs::path dir = fs::path(argv[1]) / t.name;
        std::error_code ec;
        // An error here is ignored through ec; a directory that cannot be made shows up as the
        // write failure below.
        fs::create_directories(dir, ec);
        int n = 0;
        for (const auto &seed : radx::fuzz::seeds(t.name)) {
            char name[32];
            // Numbering restarts at seed-00 for each target, and names simply grow past 99.
            std::snprintf(name, sizeof name, "seed-%02d", n++);
            if (!radx::samples::write_file((dir / name).string(), seed)) {
                std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
                return 1;
            }
        }
    }
    return 0;
}
