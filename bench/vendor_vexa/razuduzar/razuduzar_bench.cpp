// The per-pixel work of a measurement and a rendering on a 640 x 512 frame:
// the enhanced distance correction that measure runs once a pixel, and the
// pixel-format passes around it. There are no fast paths yet; these are the
// reference numbers a fast path would be compared with.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "duzevivize.h"
#include "razuduzar.h"

namespace {

constexpr int32_t width = 640, height = 512, pixels = width * height;

// An old-layout table whose tau falls with distance and temperature.
std::vector<unsigned char> correct_table() {
    std::vector<unsigned char> t(IRTEMP_CORRECT_TABLE_SIZE, 0);
    for (int r = 0; r < 56; ++r)
        for (int k = 0; k < 64; ++k) {
            const int v = 16384 - 20 * r - 40 * (k < 39 ? k : 39);
            t[256 + 2 * (r * 64 + k)] = static_cast<unsigned char>(v & 0xFF);
            t[256 + 2 * (r * 64 + k) + 1] = static_cast<unsigned char>(v >> 8);
        }
    return t;
}

// A scene from -20 to 150 degrees C.
std::vector<float> scene() {
    std::vector<float> t(pixels);
    for (int32_t i = 0; i < pixels; ++i) t[i] = -20.0f + 170.0f * static_cast<float>(i % width) / width;
    return t;
}

void BM_EnhanceDistanceTempCorrect(benchmark::State &state) {
    const auto table = correct_table();
    const auto temps = scene();
    const env_correct_param param{5.0f, 0.95f, 0.7f, 25.0f, 25.0f};
    float out = 0.0f;
    for (auto _ : state) {
        for (int32_t i = 0; i < pixels; ++i) {
            enhance_distance_temp_correct(&param, table.data(), IRTEMP_CORRECT_TABLE_SIZE, temps[i], &out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_EnhanceDistanceTempCorrect)->Unit(benchmark::kMillisecond);

void BM_Y16ToY14(benchmark::State &state) {
    std::vector<uint16_t> frame(pixels, 0x5A5A);
    for (auto _ : state) {
        y16_to_y14(frame.data(), pixels, frame.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_Y16ToY14);

void BM_Yuv444ToRgb(benchmark::State &state) {
    std::vector<uint8_t> yuv(3 * static_cast<size_t>(pixels));
    for (size_t i = 0; i < yuv.size(); ++i) yuv[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> rgb(yuv.size());
    for (auto _ : state) {
        yuv444_to_rgb(yuv.data(), pixels, rgb.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_Yuv444ToRgb);

void BM_Y14ToY8(benchmark::State &state) {
    std::vector<uint16_t> frame(pixels);
    for (int32_t i = 0; i < pixels; ++i) frame[i] = static_cast<uint16_t>(i & 0x3FFF);
    std::vector<uint8_t> y8(pixels);
    for (auto _ : state) {
        y14_to_y8(frame.data(), pixels, y8.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_Y14ToY8);

}  // namespace
