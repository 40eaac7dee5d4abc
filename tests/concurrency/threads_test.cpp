// Many threads, each with handles of its own over files of every kind,
// opening, setting, measuring, rendering and closing at once, while another
// thread switches the verbose level and the log file. Every result must be
// the one a lone thread gets, and under ThreadSanitizer nothing may race.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <radx/radx.h>
#include "fuzz_targets.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

// One way of using a handle; the variants differ in every setting.
struct variant {
    RADX_PSEUDO_COLOR_t palette;
    RADX_COLOR_BAR_t bar;
    RADX_ISOTHERM_t iso;
    int32_t brightness;
    float emissivity;
};

const variant variants[] = {
    {RADX_PSEUDO_COLOR_IRON, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}, 50, 0.95f},
    {RADX_PSEUDO_COLOR_RAINBOW, {1, 90.0f, -10.0f}, {1, 60.0f, 30.0f}, 30, 0.90f},
    {RADX_PSEUDO_COLOR_BLACK_HOT, {0, 0.0f, 0.0f}, {1, 120.0f, 80.0f}, 80, 0.98f},
};
constexpr size_t variant_count = sizeof variants / sizeof variants[0];

struct outcome {
    RADX_STATUS_t status = 0;
    std::vector<float> temp;
    std::vector<int16_t> tenths;
    std::vector<uint8_t> rgb;
    std::vector<float> stretch;
    RADX_COLOR_BAR_t adaptive{};
    bool operator==(const outcome &o) const {
        return status == o.status && temp == o.temp && tenths == o.tenths && rgb == o.rgb &&
               stretch == o.stretch && adaptive.high == o.adaptive.high && adaptive.low == o.adaptive.low;
    }
};

// Opens, sets, measures, renders and closes; the steps' failures are part of
// the outcome (a plug-in may refuse a setting for a file).
outcome use_once(const bytes &file, const variant &v) {
    outcome out;
    RADX_CONTEXT_t *h = nullptr;
    out.status = radx_create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), &h);
    if (out.status != 0) return out;
    RADX_RESOLUTION_t res{};
    radx_get_rjpeg_resolution(h, &res);
    const size_t n = size_t{res.width} * res.height;
    out.temp.resize(n);
    out.tenths.resize(n);
    out.rgb.resize(n * 3);
    out.stretch.resize(n);
    int32_t steps = 0;
    auto step = [&](RADX_STATUS_t s) { steps = steps * 3 + (s == 0 ? 0 : 1); };
    step(radx_set_pseudo_color(h, v.palette));
    step(radx_set_color_bar(h, &v.bar));
    step(radx_set_isotherm(h, &v.iso));
    const RADX_ENHANCEMENT_PARAMS_t e{v.brightness};
    step(radx_set_enhancement_params(h, &e));
    RADX_MEASUREMENT_PARAMS_t params{};
    step(radx_get_measurement_params(h, &params));
    params.emissivity = v.emissivity;
    step(radx_set_measurement_params(h, &params));
    step(radx_measure_ex(h, out.temp.data(), static_cast<int32_t>(n * 4)));
    step(radx_measure(h, out.tenths.data(), static_cast<int32_t>(n * 2)));
    step(radx_process(h, out.rgb.data(), static_cast<int32_t>(n * 3)));
    step(radx_process_strech(h, out.stretch.data(), static_cast<int32_t>(n * 4)));
    step(radx_get_color_bar_adaptive_params(h, &out.adaptive));
    step(radx_destroy(h));
    out.status = -steps;
    return out;
}

std::vector<bytes> files_of_every_kind() {
    std::vector<bytes> files;
    for (const auto &seed : radx::fuzz::seeds("public")) {
        files.emplace_back(seed.begin() + radx::fuzz::settings_size, seed.end());
    }
    return files;
}

// Log lines of the plug-ins go to standard output: into a scratch file
// here, which the test removes.
class Concurrency : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("radx_threads_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(dir_);
        std::fflush(stdout);
        saved_stdout_ = ::dup(1);
        const int log = ::open((dir_ / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(saved_stdout_, 0);
        ASSERT_GE(log, 0);
        ::dup2(log, 1);
        ::close(log);
    }
    void TearDown() override {
        radx_set_verbose_level(RADX_VERBOSE_LEVEL_NONE);
        radx_set_logger_file(nullptr);
        std::fflush(stdout);
        if (saved_stdout_ >= 0) {
            ::dup2(saved_stdout_, 1);
            ::close(saved_stdout_);
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    int saved_stdout_ = -1;
};

TEST_F(Concurrency, ThreadsWithTheirOwnHandlesGetWhatALoneThreadGets) {
    const auto files = files_of_every_kind();
    ASSERT_FALSE(files.empty());
    // The lone thread's results first, quietly.
    std::vector<std::vector<outcome>> expected(files.size());
    for (size_t f = 0; f < files.size(); ++f) {
        for (const variant &v : variants) expected[f].push_back(use_once(files[f], v));
        ASSERT_EQ(expected[f][0].status, 0) << "file " << f;
    }

    std::atomic<bool> done{false};
    const std::string log_a = (dir_ / "a.log").string(), log_b = (dir_ / "b.log").string();
    std::thread switcher([&] {
        const RADX_VERBOSE_LEVEL_t levels[] = {RADX_VERBOSE_LEVEL_DEBUG, RADX_VERBOSE_LEVEL_DETAIL,
                                               RADX_VERBOSE_LEVEL_NONE};
        const char *logs[] = {log_a.c_str(), log_b.c_str(), nullptr, ""};
        for (unsigned i = 0; !done.load(); ++i) {
            radx_set_verbose_level(levels[i % 3]);
            radx_set_logger_file(logs[i % 4]);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });

    constexpr unsigned thread_count = 6;
    std::vector<std::vector<std::string>> faults(thread_count);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < thread_count; ++t) {
        workers.emplace_back([&, t] {
            // Each thread walks the files from its own start, so that every
            // kind is open in several threads at once.
            for (size_t k = 0; k < files.size(); ++k) {
                const size_t f = (k + t) % files.size();
                const size_t v = (k + t) % variant_count;
                if (!(use_once(files[f], variants[v]) == expected[f][v])) {
                    faults[t].push_back("file " + std::to_string(f) + " variant " + std::to_string(v));
                }
            }
        });
    }
    for (auto &w : workers) w.join();
    done = true;
    switcher.join();
    for (unsigned t = 0; t < thread_count; ++t) EXPECT_TRUE(faults[t].empty()) << "thread " << t << ": " << faults[t].front();
}

TEST_F(Concurrency, OneFileOpenedInManyThreadsAtOnce) {
    // The same bytes, handles of their own: the caller's buffer is shared
    // read-only, as applications do with a file mapped once.
    const auto files = files_of_every_kind();
    for (size_t f = 0; f < files.size(); ++f) {
        const outcome lone = use_once(files[f], variants[1]);
        std::vector<int> same(4, 0);
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < same.size(); ++t) {
            workers.emplace_back([&, t] { same[t] = use_once(files[f], variants[1]) == lone ? 1 : 0; });
        }
        for (auto &w : workers) w.join();
        for (unsigned t = 0; t < same.size(); ++t) EXPECT_EQ(same[t], 1) << "file " << f << " thread " << t;
    }
}

}  // namespace
