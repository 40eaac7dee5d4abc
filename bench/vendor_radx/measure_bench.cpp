// Per-pixel measurement of both native classes on a 640 x 512 sample
// frame, and the discrete-table build that every parameter change runs.
#include <benchmark/benchmark.h>

#include <vector>

#include "guide_call.h"
#include "ir_camera_qv40r.h"
#include "ir_camera_vql.h"
#include "measure_qv40r.h"
#include "rjpeg_parser.h"
#include "samples.h"

namespace {

// Opens the first native sample whose kind matches. A parse failure or any init error ends the
// search with null, so later samples of the same kind are never tried.
template <typename Camera>
std::unique_ptr<Camera> open_sample(const char *kind) {
    for (const auto &f : radx::samples::native_samples()) {
        if (f.kind != kind) continue;
        radx::ir_rjpeg_info info;
        if (radx::ir_parse_rjpeg_from_data(f.data.data(), static_cast<int32_t>(f.data.size()), info) != 0) break;
        // The parsed info is moved into the camera, which is then initialised before use.
        auto cam = std::make_unique<Camera>(std::move(info));
        cam->init_common_child();
        if (cam->init_error_count == 0) return cam;
        break;
    }
    return nullptr;
}

void class_d_measure(benchmark::State &state) {
    auto cam = open_sample<radx::ir_camera_qv40r>("class-d");
    if (!cam) return state.SkipWithError("no class-D sample");
    // One int16 per pixel, and the slot is told the size in bytes, out.size() * 2.
    std::vector<int16_t> out(cam->pixels());
    for (auto _ : state) {
        benchmark::DoNotOptimize(cam->measure(out.data(), static_cast<int32_t>(out.size() * 2)));
        // Makes the writes into out count as visible, so the measured work cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * cam->pixels());
}
BENCHMARK(class_d_measure)->Unit(benchmark::kMillisecond);

void class_g_measure(benchmark::State &state) {
    auto cam = open_sample<radx::ir_camera_vql>("class-g");
    if (!cam) return state.SkipWithError("no class-G sample");
    std::vector<int16_t> out(cam->pixels());
    for (auto _ : state) {
        benchmark::DoNotOptimize(cam->measure(out.data(), static_cast<int32_t>(out.size() * 2)));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * cam->pixels());
}
BENCHMARK(class_g_measure)->Unit(benchmark::kMillisecond);

// Opens the sample once and times only discrete_lut_refresh. Items here are table entries,
// lut_length per call, not pixels, so its rate is not read on the same scale as the measure
// benchmarks.
template <typename Camera>
void table_build(benchmark::State &state, const char *kind) {
    auto cam = open_sample<Camera>(kind);
    if (!cam) return state.SkipWithError("no sample");
    for (auto _ : state) benchmark::DoNotOptimize(cam->discrete_lut_refresh());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * cam->lut_length);
}
void class_d_table(benchmark::State &state) { table_build<radx::ir_camera_qv40r>(state, "class-d"); }
void class_g_table(benchmark::State &state) { table_build<radx::ir_camera_vql>(state, "class-g"); }
BENCHMARK(class_d_table)->Unit(benchmark::kMillisecond);
BENCHMARK(class_g_table)->Unit(benchmark::kMillisecond);

}  // namespace
