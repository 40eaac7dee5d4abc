// The paramline plug-in's per-frame work on a 640 x 512 ramp: the
// count-to-temperature conversion with and without the emissivity step,
// the rendering (histogram, range walk, three inverse conversions with their
// linear table search, palette lookup) and the stretch.
#include <benchmark/benchmark.h>

#include <vector>

#include "gray_temperature.h"
#include "render.h"

namespace {

constexpr size_t pixels = 640 * 512;

std::vector<uint8_t> paramline() {
    std::vector<uint8_t> p(300, 0);
    p[0] = 0xAA;
    p[1] = 0x55;
    p[232] = 1;
    p[248] = 0x00;  // A0 = 8192
    p[249] = 0x20;
    p[260] = 0xE8;  // E = 1000
    p[261] = 0x03;
    return p;
}

std::vector<int16_t> ramp() {
    std::vector<int16_t> f(pixels);
    for (size_t i = 0; i < pixels; ++i) f[i] = static_cast<int16_t>(2000 + (i % 640) * 16);
    return f;
}

lumo::lumo_measure_param params(uint16_t e) {
    lumo::lumo_measure_param m;
    m.emissivity = e;
    m.humidity = 60;
    m.distance = 50;
    return m;
}

void BM_CountToCelsius(benchmark::State &state) {
    const auto p = paramline();
    const auto frame = ramp();
    std::vector<float> out(pixels);
    const auto m = params(static_cast<uint16_t>(state.range(0)));
    for (auto _ : state) {
        lumo::convertgray2temper(frame.data(), p.data(), p.size(), pixels, m, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_CountToCelsius)->Arg(100)->Arg(95);

void BM_Render(benchmark::State &state) {
    const auto p = paramline();
    const auto frame = ramp();
    std::vector<uint8_t> rgb(3 * pixels);
    lumo::render_settings s;
    s.palette = 2;
    s.isotherm = state.range(0) != 0;
    s.isotherm_low = 30.0f;
    s.isotherm_high = 80.0f;
    for (auto _ : state) {
        lumo::reported_range shown{};
        lumo::render(frame.data(), pixels, p.data(), p.size(), params(95), s, rgb.data(), shown);
        benchmark::DoNotOptimize(rgb.data());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_Render)->Arg(0)->Arg(1);

void BM_Stretch(benchmark::State &state) {
    const auto frame = ramp();
    std::vector<float> out(pixels);
    for (auto _ : state) {
        lumo::stretch(frame.data(), pixels, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_Stretch);

}  // namespace
