// Writes, with the Linux build, every kind of sample file, a few files the
// plug-ins must refuse, and what libradx gives for each of them. The Windows
// build's comparison test reads the same folder under Wine.
//
//   radx_win_reference OUT_DIR
//
// OUT_DIR/index.txt lists "kind file" per line; the files lie in
// OUT_DIR/samples/ and their results in OUT_DIR/results/FILE.bin.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "result_cases.h"
#include "samples.h"

namespace fs = std::filesystem;

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: radx_win_reference OUT_DIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    std::error_code ec;
    fs::remove_all(out / "samples", ec);
    fs::remove_all(out / "results", ec);
    fs::create_directories(out / "samples");
    fs::create_directories(out / "results");

    win_test::front_api api;
#define FRONT_EXPORT(name) api.name = &::radx_##name;
#include "front_exports.inc"
#undef FRONT_EXPORT

    std::ofstream index(out / "index.txt", std::ios::binary);
    int files = 0;
    auto record = [&](const std::string &kind, const std::string &name, const win_test::bytes &data) {
        if (!win_test::write_file((out / "samples" / name).string(), data) ||
            !win_test::write_file((out / "results" / (name + ".bin")).string(),
                                  win_test::encode(win_test::run_cases(api, data)))) {
            std::fprintf(stderr, "radx_win_reference: cannot write %s\n", name.c_str());
            return false;
        }
        index << kind << ' ' << name << '\n';
        ++files;
        return true;
    };

    std::string last_kind;
    for (const radx::samples::sample_file &s : radx::samples::all_samples()) {
        if (!record(s.kind, s.name, s.data)) return 1;
        // The first file of each kind also gives the hostile variants.
        if (s.kind != last_kind) {
            last_kind = s.kind;
            const std::string stem = fs::path(s.name).stem().string();
            for (const win_test::hostile_file &h : win_test::hostile_variants(stem, s.data))
                if (!record("hostile-" + s.kind, h.name, h.data)) return 1;
        }
    }
    index.close();
    if (!index) return 1;
    std::printf("radx_win_reference: %d files and their results in %s\n", files, out.string().c_str());
    return 0;
}
