// The rendering stages the plug-in runs per image, on a 640 x 512 frame of
// plausible raw counts (kelvin x 16 around room temperature).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "zevaroravira.h"

namespace {

constexpr uint32_t width = 640, height = 512;
// Height goes in the upper 16 bits and width in the lower 16, so 640 x 512 packs to 0x02000280.
constexpr image_res res = (height << 16) | width;

// 20..45 degrees C as a gradient with a pseudo-random ripple.
std::vector<uint16_t> frame() {
    std::vector<uint16_t> img(width * height);
    // A fixed seed gives every run and every benchmark the same frame.
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // One linear congruential step per pixel; only its top three bits are used below.
            seed = seed * 1664525u + 1013904223u;
            // The gradient term runs from 0 at the top-left to 1150 * 400 / 1152 = 399 at the
            // bottom-right, and seed >> 29 adds 0..7, so values stay within 4690..5096.
            img[y * width + x] = static_cast<uint16_t>(4690 + (x + y) * 400 / (width + height) + (seed >> 29));
        }
    return img;
}

enhance_param adapter_params() {
    // Value-initialised, so every field not assigned below starts at zero.
    enhance_param p{};
    p.agc_param = {0.002f, 0.002f, 0.008f, 0.001f, 1000, 1.0f, 0.3f, {0, 0, 0}};
    p.dde_param = {{0.0f, 250.0f, 80.0f}, {0, 5, 40, 80}};
    return p;
}

void noise_reduction(benchmark::State &state) {
    const std::vector<uint16_t> src = frame();
    std::vector<uint16_t> dst(src.size());
    // Source and destination are separate buffers, so each iteration filters the same unchanged
    // input.
    for (auto _ : state) benchmark::DoNotOptimize(y14_image_spatial_noise_reduction(src.data(), res, dst.data()));
    state.SetItemsProcessed(state.iterations() * int64_t{width * height});
}
BENCHMARK(noise_reduction);

void enhance(benchmark::State &state) {
    const std::vector<uint16_t> src = frame();
    std::vector<uint16_t> dst(src.size());
    const enhance_param p = adapter_params();
    for (auto _ : state) benchmark::DoNotOptimize(y14_image_enhance(src.data(), res, &p, dst.data()));
    state.SetItemsProcessed(state.iterations() * int64_t{width * height});
}
BENCHMARK(enhance);

void yuv_lookup(benchmark::State &state) {
    const std::vector<uint16_t> src = frame();
    // Three output bytes per pixel, 3 * 327680 = 983040 in all.
    std::vector<uint8_t> yuv(3 * src.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(y14_map_to_yuv_pseudocolor(src.data(), width * height, 3, yuv.data()));
    state.SetItemsProcessed(state.iterations() * int64_t{width * height});
}
BENCHMARK(yuv_lookup);

}  // namespace
