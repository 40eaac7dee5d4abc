// The floor for any per-pixel conversion: one load from a 65536-entry
// float table indexed by the pixel's 16-bit count and one float stored,
// one pixel at a time as plain code does it. The other benchmarks' times
// are read against it ("fast / floor" in `make bench`); the plug-ins'
// lookups go below it only by gathering eight entries at a time.
//
// The counts are the sample writer's scene at 40 counts a degree around
// 8192, as a 14-bit sensor delivers them: the table entries a frame
// touches are spread over some 7000 entries, as in the plug-ins' frames,
// not over all 65536.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "scene.h"

namespace {

std::vector<uint16_t> scene_counts(uint32_t width, uint32_t height) {
    const std::vector<float> celsius = radx::samples::scene_celsius(width, height);
    std::vector<uint16_t> counts(celsius.size());
    for (size_t i = 0; i < celsius.size(); ++i) {
        const long c = std::lround(8192.0 + 40.0 * static_cast<double>(celsius[i]));
        counts[i] = static_cast<uint16_t>(c < 0 ? 0 : c > 65535 ? 65535 : c);
    }
    return counts;
}

// Kept out of line so that the loop is measured as a conversion would run
// it: through pointers the compiler knows nothing about.
__attribute__((noinline)) void gather(const float *table, const uint16_t *counts, float *out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = table[counts[i]];
}

void table_gather(benchmark::State &state, uint32_t width, uint32_t height) {
    std::vector<float> table(65536);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<float>(i) * 0.025f - 204.8f;
    const std::vector<uint16_t> counts = scene_counts(width, height);
    std::vector<float> out(counts.size());
    for (auto _ : state) {
        gather(table.data(), counts.data(), out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(counts.size()));
}

const bool registered = [] {
    for (const auto &[w, h] : {std::pair<uint32_t, uint32_t>{640, 512}, {1280, 1024}}) {
        const std::string name = "floor/gather/fast/" + std::to_string(w) + "x" + std::to_string(h);
        benchmark::RegisterBenchmark(name.c_str(), table_gather, w, h)->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
