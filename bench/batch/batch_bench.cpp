// `radx batch` over the sample files of 640 x 512 with one job, in
// process: CPU per file (items are files) with the PNG settings the tool
// now uses and with the ones it used before, the outputs' sizes, and the
// process's peak resident memory. Then the PNG encoder alone on the same
// renderings at the settings that were weighed against each other.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands.h"
#include "image.h"
#include "samples.h"
#include "writers.h"

namespace {

namespace fs = std::filesystem;
using radx::cli::png_settings;

// The sample files of one size in a folder of their own, removed at exit.
struct sample_folder {
    fs::path root, in, out;
    std::vector<fs::path> files;

    explicit sample_folder(const std::string &size) {
        root = fs::temp_directory_path() / ("radx_bench_batch_" + std::to_string(getpid()));
        in = root / "in";
        out = root / "out";
        fs::create_directories(in);
        for (const auto &s : radx::samples::all_samples()) {
            if (s.name.find("_" + size + ".") == std::string::npos) continue;
            files.push_back(in / s.name);
            std::ofstream(files.back(), std::ios::binary)
                .write(reinterpret_cast<const char *>(s.data.data()), static_cast<std::streamsize>(s.data.size()));
        }
    }
    ~sample_folder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

sample_folder &samples_640x512() {
    static sample_folder folder("640x512");
    return folder;
}

// The batch reports every file on standard error; the benchmark's own
// report is on standard output.
class quiet_stderr {
public:
    quiet_stderr() {
        std::fflush(stderr);
        saved_ = dup(2);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 2);
            close(null);
        }
    }
    ~quiet_stderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
        }
    }
    quiet_stderr(const quiet_stderr &) = delete;
    quiet_stderr &operator=(const quiet_stderr &) = delete;

private:
    int saved_ = -1;
};

double kilobytes_per_file(const fs::path &dir, const std::string &extension, size_t files) {
    uintmax_t bytes = 0;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().extension() == extension) bytes += e.file_size();
    return files == 0 ? 0.0 : static_cast<double>(bytes) / 1024.0 / static_cast<double>(files);
}

double peak_resident_megabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;   // kilobytes on Linux
}

void batch_files(benchmark::State &state, png_settings png) {
    sample_folder &s = samples_640x512();
    if (s.files.empty()) return state.SkipWithError("no 640x512 sample files");
    radx::cli::batch_args a;
    a.inputs = {s.in.string()};
    a.output = s.out.string();
    a.jobs = 1;
    a.png = png;
    int status = 0;
    for (auto _ : state) {
        quiet_stderr quiet;
        status = radx::cli::cmd_batch(a);
        if (status != 0) break;
    }
    if (status != 0) return state.SkipWithError("the batch failed");
    const auto files = static_cast<int64_t>(s.files.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * files);
    state.counters["files"] = static_cast<double>(files);
    state.counters["png_kb_per_file"] = kilobytes_per_file(s.out, ".png", s.files.size());
    state.counters["tiff_kb_per_file"] = kilobytes_per_file(s.out, ".tiff", s.files.size());
    state.counters["peak_rss_mb"] = peak_resident_megabytes();
}

// The renderings the batch makes of the samples, with default settings.
const std::vector<radx::cli::rgb_image> &renderings() {
    static const std::vector<radx::cli::rgb_image> pictures = [] {
        std::vector<radx::cli::rgb_image> out;
        for (const auto &f : samples_640x512().files) {
            radx::cli::image img(f);
            img.temperatures();
            out.push_back(img.render());
        }
        return out;
    }();
    return pictures;
}

void png_encode(benchmark::State &state, png_settings png) {
    const auto &pictures = renderings();
    if (pictures.empty()) return state.SkipWithError("no renderings");
    size_t bytes = 0;
    int64_t pixels = 0;
    for (const auto &p : pictures) pixels += int64_t{p.width} * p.height;
    for (auto _ : state) {
        bytes = 0;
        for (const auto &p : pictures) bytes += radx::cli::encode_png(p, png).size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * pixels);
    state.counters["files"] = static_cast<double>(pictures.size());
    state.counters["kb_per_file"] = static_cast<double>(bytes) / 1024.0 / static_cast<double>(pictures.size());
}

const bool registered = [] {
    benchmark::RegisterBenchmark("batch/files/fast/640x512", batch_files, png_settings{})
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("batch/files/reference/640x512", batch_files, radx::cli::former_png_settings)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    // Not in the ratio table: what the PNG default was chosen from.
    const png_settings weighed[] = {radx::cli::former_png_settings, {1, true}, {1, false}, {2, false},
                                    {3, false}, {6, false}, {9, false}};
    for (const auto &p : weighed) {
        const std::string name = "png_encode/level:" + std::to_string(p.level) + "/filter_rows:" +
                                 (p.filter_rows ? "yes" : "no") + "/640x512";
        benchmark::RegisterBenchmark(name.c_str(), png_encode, p)->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
