// The whole node chain on a 640 x 512 16-bit frame: RGB rendering in
// automatic and manual color-bar mode, with the isotherm, and the stretch.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "isp_types.h"

namespace {

// Both the synthetic frame and the item count use these dimensions.
constexpr uint16_t width = 640, height = 512;

// Makes a two-byte-per-pixel frame, low byte first, that rises along both axes. The last pixel, at
// x = 639 and y = 511, gets 7000 + 2556 + 1533 = 11089.
std::vector<uint8_t> gradient_raw() {
    std::vector<uint8_t> raw(size_t{width} * height * 2);
    for (size_t i = 0; i < size_t{width} * height; ++i) {
        // The largest count, 11089, stays inside the 6000 to 11992 span that table() covers.
        const uint16_t c = static_cast<uint16_t>(7000 + (i % width) * 4 + (i / width) * 3);
        raw[2 * i] = static_cast<uint8_t>(c & 0xFF);
        raw[2 * i + 1] = static_cast<uint8_t>(c >> 8);
    }
    return raw;
}

// A discrete table of one count every tenth of a degree.
std::vector<uint16_t> table() {
    std::vector<uint16_t> lut;
    // Steps of 8 from 6000 while below 12000 give 750 entries, the last of them 11992.
    for (uint16_t c = 6000; c < 12000; c += 8) lut.push_back(c);
    return lut;
}

// The frame and the table are built once before the loop, and input gets only the raw pointer. low
// and high receive the range that process reports; they are never read.
void run(benchmark::State &state, radx::image_processing settings, size_t bytes_per_pixel) {
    const auto raw = gradient_raw();
    const auto lut = table();
    radx::isp_input input;
    input.raw = raw.data();
    std::vector<uint8_t> out(size_t{width} * height * bytes_per_pixel);
    uint16_t low = 0, high = 0;
    for (auto _ : state) {
        const int32_t status = radx::ir_process_velto_generic::process(
            input, settings, lut.data(), static_cast<uint32_t>(lut.size()), out.data(), &low, &high);
        // A nonzero status marks the run as failed but does not break out of the loop.
        if (status != 0) state.SkipWithError("pipeline failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * width * height);
}

void BM_RenderAutomatic(benchmark::State &state) { run(state, radx::image_processing{}, 3); }

void BM_RenderManual(benchmark::State &state) {
    radx::image_processing s;
    s.colorbar_auto = 0;
    s.colorbar_low_ad = 7500;
    s.colorbar_high_ad = 9000;
    run(state, s, 3);
}

void BM_RenderIsotherm(benchmark::State &state) {
    radx::image_processing s;
    s.isotherm_enable = 1;
    s.isotherm_low_ad = 8000;
    s.isotherm_high_ad = 8500;
    run(state, s, 3);
}

// The output buffer gets four bytes a pixel to go with these output settings, where the RGB cases
// get three.
void BM_Stretch(benchmark::State &state) {
    radx::image_processing s;
    s.format_output = 4;
    s.pipe_type = 1;
    run(state, s, 4);
}

// The BENCHMARK macros register each function during static initialisation, all in milliseconds.
BENCHMARK(BM_RenderAutomatic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderManual)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderIsotherm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stretch)->Unit(benchmark::kMillisecond);

}  // namespace
